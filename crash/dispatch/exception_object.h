#pragma once

// What the reporter knows of one exception object: its dynamic type, the object itself,
// the demangled class name and the message.
//   crash/dispatch/exception_object.h: TDadeviExceptionObject, DescribeException,
//   ClassMatches, CurrentCaughtException.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

struct TDadeviExceptionObject {
    const std::type_info* Type = nullptr;
    // The thrown object; alive while the exception is being reported.
    void* Object = nullptr;
    std::string ClassName;
    std::string Message;

    // The object as T when its class is T or derives from it, else null.
    template <typename T> T* As() const {
        void* adjusted = Object;
        if (!Type || !Object || !typeid(T).__do_catch(Type, &adjusted, 1)) return nullptr;
        return static_cast<T*>(adjusted);
    }
    bool Empty() const { return Type == nullptr; }
};

// Class name (demangled) and message (what() for a std::exception, else empty).
TDadeviExceptionObject DescribeException(const std::type_info* type, void* object);

// The demangled name of a type.
std::string ClassNameOf(const std::type_info& type);

// True when the class named className is the type itself or one of its base classes,
// walked through the ABI's type information (single, multiple and virtual bases).
bool ClassMatches(const std::type_info& type, std::string_view className);

// The exception being handled by the innermost catch clause (or by the terminate
// handler) of the calling thread; empty when none.
TDadeviExceptionObject CurrentCaughtException();
