#pragma once

// The libraries only a report or a delivery needs (debug information, the disassembler, TLS,
// HTTP, ZIP) are opened when first needed instead of being linked: linked, every start of the
// program would load and relocate some thirty libraries for a fault that usually never comes.
// A file that calls into one of them includes its lazy header (crash/symbols/lazy_libdw.h and
// the like) after the library's own, which turns each call into a call through a pointer
// looked up on first use. Before a feature's first call it asks LoadOptionalLibrary; when the
// library is missing the feature is left out and says why.
//   crash/ground/optional_library.h: EOptionalLibrary, LoadOptionalLibrary,
//   OptionalLibrarySymbol, DADEVI_OPTIONAL.

#include <string>
#include <type_traits>

enum class EOptionalLibrary { Dw, Capstone, Curl, Ssl, Minizip };

// Opens the library once; later calls answer at once. False when it cannot be opened, with
// the loader's reason in whyNot ("libcurl.so.4: cannot open shared object file: ...").
bool LoadOptionalLibrary(EOptionalLibrary library, std::string* whyNot = nullptr);

// The function's address, or nullptr when the library or the function is missing.
void* OptionalLibrarySymbol(EOptionalLibrary library, const char* name);

namespace optional_library_detail {

// Stands in for a function that could not be found: it answers zero (a null pointer, 0, an
// empty value), which every first call of a feature (curl_easy_init, SSL_CTX_new, elf_begin,
// zipOpen64, ...) already takes as a failure. Features ask LoadOptionalLibrary first, so this
// is only the floor under a mistake, never the way a missing library is reported.
template <typename F> struct TMissing;
template <typename R, typename... A> struct TMissing<R (*)(A...)> {
    static R Call(A...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};
template <typename R, typename... A> struct TMissing<R (*)(A..., ...)> {
    static R Call(A..., ...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

template <typename F> F Resolve(EOptionalLibrary library, const char* name) {
    void* found = OptionalLibrarySymbol(library, name);
    return found != nullptr ? reinterpret_cast<F>(found) : &TMissing<F>::Call;
}

} // namespace optional_library_detail

// The function `name` of the library, looked up once per place it is called from. The
// declaration comes from the library's own header, so the call is checked as if it were linked.
#define DADEVI_OPTIONAL(library, name)                                                                       \
    ([]() {                                                                                                  \
        static const auto function =                                                                         \
            ::optional_library_detail::Resolve<decltype(&::name)>(EOptionalLibrary::library, #name);         \
        return function;                                                                                     \
    }())
