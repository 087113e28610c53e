/*
 * Turns a qualified name, demangled or not, into the class and procedure the report shows, and
 * demangles C++ symbol names. ScopesOf walks the name once, splitting at "::" at bracket depth
 * zero and stopping at the parameter list. SplitQualifiedName picks the last one or two scopes,
 * drops a leading scope that only repeats the unit's name, and cuts both texts to
 * kDadeviNameWidth.
 */
#include "crash/symbols/resolve.h"

#include <cstdlib>
#include <cxxabi.h>
#include <strings.h>
#include <vector>

namespace {

// Needs at no greater than text's size; substr clamps a short tail, so it compares unequal instead
// of reading past the end.
bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// Splits at "::" outside brackets and stops at the parameter list, so that
// "ns::Map<a::b>::operator()(int) const" gives "ns", "Map<a::b>", "operator()".
std::vector<std::string> ScopesOf(std::string_view name) {
    // Starts with one empty scope, so text before any "::" has a place to go.
    std::vector<std::string> scopes(1);
    int depth = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        if (depth == 0 && StartsWith(name, i, "operator")) {
            // The operator's own characters ("<", "()", "->") are no brackets.
            std::size_t end = i + 8;
            // The "()" of the call operator is taken as part of its name. The scan then stops at
            // the real parameter list: "operator()(int)" keeps "operator()".
            if (StartsWith(name, end, "()")) end += 2;
            while (end < name.size() && name[end] != '(')
                ++end;
            scopes.back().append(name.substr(i, end - i));
            i = end;
            continue;
        }
        const char c = name[i];
        // At depth zero, "(anonymous namespace)" is taken as a scope rather than as parameters.
        // Its brackets raise and lower the depth like any others, and the scope is erased
        // afterwards: "(anonymous namespace)::f(int)" ends as just "f".
        if (depth == 0 && c == '(' && !StartsWith(name, i, "(anonymous namespace)")) break;
        if (depth == 0 && StartsWith(name, i, "::")) {
            scopes.emplace_back();
            i += 2;
            continue;
        }
        if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
        // A stray closing bracket never drives the depth below zero.
        if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        scopes.back().push_back(c);
        ++i;
    }
    // The anonymous namespace is no class.
    std::erase_if(scopes, [](const std::string& scope) { return scope == "(anonymous namespace)"; });
    // At least one scope is always returned, so callers may index the last one.
    if (scopes.empty()) scopes.emplace_back();
    return scopes;
}

std::string Cut(std::string text) {
    if (text.size() > kDadeviNameWidth) text.resize(kDadeviNameWidth);
    return text;
}

} // namespace

TDadeviSplitName SplitQualifiedName(std::string_view qualifiedName, std::string_view unit) {
    std::vector<std::string> scopes = ScopesOf(qualifiedName);
    TDadeviSplitName split;
    const std::size_t count = scopes.size();
    split.Procedure = scopes[count - 1];
    if (count >= 3) {
        split.ClassName = scopes[count - 2];
    } else if (count == 2) {
        // "/src/Main.cpp" gives the stem "Main"; a name without a dot is kept whole.
        const std::size_t slash = unit.find_last_of('/');
        std::string_view stem = slash == std::string_view::npos ? unit : unit.substr(slash + 1);
        stem = stem.substr(0, stem.rfind('.'));
        const std::string& first = scopes[0];
        const bool isUnit = !stem.empty() && first.size() == stem.size() &&
                            strncasecmp(first.data(), stem.data(), stem.size()) == 0;
        if (!isUnit) split.ClassName = first;
    }
    if (!split.Procedure.empty() && split.Procedure[0] == '@') split.Procedure[0] = '_';
    split.ClassName = Cut(std::move(split.ClassName));
    split.Procedure = Cut(std::move(split.Procedure));
    return split;
}

std::string DemangleSymbol(const char* name) {
    if (name == nullptr) return {};
    // Only names starting with "_Z" are demangled. name[1] is read only after name[0] matched, so
    // an empty string is returned as it is.
    if (name[0] != '_' || name[1] != 'Z') return name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // On failure the mangled name is returned unchanged.
    if (status != 0 || demangled == nullptr) return name;
    std::string result(demangled);
    // __cxa_demangle allocates the buffer with malloc, so it is released with free once it has
    // been copied.
    std::free(demangled);
    return result;
}
