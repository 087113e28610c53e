/*
 * Builds an external-fault exception, copying its message into the fixed buffer, cut short and
 * always terminated.
 */
#include "crash/dispatch/exception_classes.h"

#include <cstring>

EExternal::EExternal(int signal, int code, std::uintptr_t faultAddress, const char* message)
    : Signal(signal), Code(code), FaultAddress(faultAddress) {
    std::strncpy(Message_, message, sizeof Message_ - 1);
    Message_[sizeof Message_ - 1] = '\0';
}
