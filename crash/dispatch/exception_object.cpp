/*
 * Turns a thrown object and its runtime type into a described exception: the demangled class name,
 * plus what() when the object is a std::exception. ClassMatches climbs the Itanium ABI type
 * information through the base classes, comparing demangled names. CurrentCaughtException reads
 * the calling thread's list of caught exceptions from the C++ runtime and describes its head.
 */
#include "crash/dispatch/exception_object.h"

#include "crash/dispatch/cxx_exception_header.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails (status nonzero), the mangled name from type_info is returned as it
    // is.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

bool ClassMatches(const std::type_info& type, std::string_view className) {
    if (ClassNameOf(type) == className) return true;
    // A class with one public, non-virtual base at offset zero has exactly one base to follow.
    if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return ClassMatches(*single->__base_type, className);
    // Any other inheritance records its bases in an array, and each one is tried in turn.
    if (auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned i = 0; i < multiple->__base_count; ++i)
            if (ClassMatches(*multiple->__base_info[i].__base_type, className)) return true;
    }
    return false;
}

TDadeviExceptionObject DescribeException(const std::type_info* type, void* object) {
    TDadeviExceptionObject described;
    // A null type gives an object that reports Empty().
    if (!type) return described;
    described.Type = type;
    described.Object = object;
    described.ClassName = ClassNameOf(*type);
    if (const std::exception* standard = described.As<std::exception>()) described.Message = standard->what();
    return described;
}

TDadeviExceptionObject CurrentCaughtException() {
    // The head of this list is the innermost caught exception; a null head means nothing is being
    // handled.
    cxx_abi::ExceptionHeader* header = __cxa_get_globals()->caughtExceptions;
    if (!header) return {};
    const cxx_abi::Thrown thrown = cxx_abi::CxxExceptionOf(&header->unwindHeader);
    return DescribeException(thrown.Type, thrown.Object);
}
