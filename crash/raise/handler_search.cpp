/*
 * Predicts, before the real unwind, whether an exception will be caught, by repeating the
 * unwinder's search phase. SearchHandlers drives _Unwind_Backtrace with visitFrame, which passes
 * over frames until the raising one. For each later frame, personalityOf finds the personality
 * routine through the FDE lookup, the CIE parse and readEncoded, and the routine is asked as in
 * the search phase. Catching frames are counted in the shared Walk. A terminate boundary stops the
 * walk, and Handled is derived once it ends.
 */
#include "crash/raise/handler_search.h"

#include "crash/dispatch/cxx_exception_header.h"

#include <cstring>

extern "C" {
// Filled in by _Unwind_Find_FDE; these are the bases of the text-, data- and function-relative
// pointer encodings.
struct DwarfBases {
    void* tbase;
    void* dbase;
    void* func;
};
// libgcc's look-up of the frame description entry that covers an address.
const void* _Unwind_Find_FDE(void* pc, DwarfBases* bases);
}

namespace {

using Personality = _Unwind_Reason_Code (*)(int, _Unwind_Action, _Unwind_Exception_Class, _Unwind_Exception*,
                                            _Unwind_Context*);

// Unsigned LEB128: seven bits per byte, lowest group first, continuing while the top bit is set.
// The bytes 0xE5 0x8E 0x26 give 101 + (14 << 7) + (38 << 14) = 624485.
std::uint64_t readUleb(const unsigned char*& p) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    unsigned char byte;
    do {
        byte = *p++;
        value |= std::uint64_t(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    return value;
}

// As readUleb, then bit 6 of the last byte is the sign and fills the bits above it. The single
// byte 0x7f gives 0x7f | -128 = -1.
std::int64_t readSleb(const unsigned char*& p) {
    std::int64_t value = 0;
    unsigned shift = 0;
    unsigned char byte;
    do {
        byte = *p++;
        value |= std::int64_t(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) value |= -(std::int64_t(1) << shift);
    return value;
}

// memcpy allows an unaligned read, since fields in frame data need not be aligned.
template <typename T> T readRaw(const unsigned char*& p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

// A pointer in one of the DW_EH_PE encodings of the exception-handling frame data.
bool readEncoded(unsigned char encoding, const unsigned char*& p, const DwarfBases& bases,
                 std::uintptr_t& value) {
    if (encoding == 0xff) return false; // omitted
    // The field's own address, taken before p advances, is the base of the pc-relative case.
    const std::uintptr_t field = reinterpret_cast<std::uintptr_t>(p);
    // The low four bits choose the stored format, bits 4 to 6 what it is relative to, and bit 7
    // that the result is the address of the real pointer.
    switch (encoding & 0x0f) {
    case 0x00:
        value = readRaw<std::uintptr_t>(p);
        break;
    case 0x01:
        value = readUleb(p);
        break;
    case 0x02:
        value = readRaw<std::uint16_t>(p);
        break;
    case 0x03:
        value = readRaw<std::uint32_t>(p);
        break;
    case 0x04:
        value = readRaw<std::uint64_t>(p);
        break;
    case 0x09:
        value = static_cast<std::uintptr_t>(readSleb(p));
        break;
    case 0x0a:
        value = static_cast<std::uintptr_t>(readRaw<std::int16_t>(p));
        break;
    case 0x0b:
        value = static_cast<std::uintptr_t>(readRaw<std::int32_t>(p));
        break;
    case 0x0c:
        value = static_cast<std::uintptr_t>(readRaw<std::int64_t>(p));
        break;
    default:
        return false;
    }
    switch (encoding & 0x70) {
    case 0x00:
        break;
    case 0x10:
        value += field;
        break;
    case 0x20:
        value += reinterpret_cast<std::uintptr_t>(bases.tbase);
        break;
    case 0x30:
        value += reinterpret_cast<std::uintptr_t>(bases.dbase);
        break;
    case 0x40:
        value += reinterpret_cast<std::uintptr_t>(bases.func);
        break;
    default:
        return false;
    }
    if (encoding & 0x80) value = *reinterpret_cast<const std::uintptr_t*>(value);
    return true;
}

// The personality routine named in the common information entry of the frame at pc.
Personality personalityOf(std::uintptr_t pc) {
    DwarfBases bases{};
    const auto* fde =
        static_cast<const unsigned char*>(_Unwind_Find_FDE(reinterpret_cast<void*>(pc), &bases));
    if (!fde) return nullptr;
    // The FDE's second word is the distance from that word back to its CIE.
    std::int32_t cieOffset;
    std::memcpy(&cieOffset, fde + 4, sizeof cieOffset);
    const unsigned char* cie = fde + 4 - cieOffset;
    const unsigned char* p = cie + 8; // length and CIE id
    const unsigned char version = *p++;
    const char* augmentation = reinterpret_cast<const char*>(p);
    p += std::strlen(augmentation) + 1;
    // The old "eh" augmentation is followed by a pointer-sized field, which is skipped.
    if (augmentation[0] == 'e' && augmentation[1] == 'h') {
        p += sizeof(void*);
        augmentation += 2;
    }
    readUleb(p); // code alignment
    readSleb(p); // data alignment
    // Version 1 stores the return address register in one byte; later versions use ULEB128.
    if (version == 1)
        ++p;
    else
        readUleb(p); // return address register
    // Without 'z' there is no augmentation data, so there is no personality to read.
    if (*augmentation != 'z') return nullptr;
    readUleb(p); // augmentation data length
    // Letters consume their data in order, so those before 'P' must be skipped correctly. R and L
    // take one byte, S and B none. An unknown letter ends the search, since its length is unknown.
    for (const char* a = augmentation + 1; *a; ++a) {
        switch (*a) {
        case 'R':
        case 'L':
            ++p;
            break;
        case 'P': {
            const unsigned char encoding = *p++;
            std::uintptr_t routine = 0;
            if (!readEncoded(encoding, p, bases, routine)) return nullptr;
            return reinterpret_cast<Personality>(routine);
        }
        case 'S':
        case 'B':
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Shared by all callbacks of one backtrace; Search.Found also marks that the raising frame has
// been reached.
struct Walk {
    _Unwind_Exception* Exception;
    std::uintptr_t RaisingFrame;
    std::uintptr_t ThreadStartRoutine;
    THandlerSearch Search;
};

_Unwind_Reason_Code visitFrame(_Unwind_Context* context, void* argument) {
    Walk& walk = *static_cast<Walk*>(argument);
    int beforeInstruction = 0;
    const std::uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!walk.Search.Found) {
        if (ip != walk.RaisingFrame) return _URC_NO_REASON;
        walk.Search.Found = true;
    }
    if (ip == 0) return _URC_END_OF_STACK;
    // When the IP is a return address, ip - 1 lies inside the call. This finds the caller's FDE
    // even when the call ends its function's range.
    const Personality personality = personalityOf(beforeInstruction ? ip : ip - 1);
    if (!personality) return _URC_NO_REASON;
    // Anything but _URC_HANDLER_FOUND means this frame neither catches nor stops the exception.
    const _Unwind_Reason_Code code =
        personality(1, _UA_SEARCH_PHASE, walk.Exception->exception_class, walk.Exception, context);
    if (code != _URC_HANDLER_FOUND) return _URC_NO_REASON;
    // The C++ personality leaves its findings in the exception header: a positive switch
    // value is a catch clause; zero or below means std::terminate (noexcept, or a violated
    // throw() clause), beyond which nothing catches.
    if (cxx_abi::HeaderOf(walk.Exception)->handlerSwitchValue <= 0) return _URC_END_OF_STACK;
    TRaiseClassification& result = walk.Search.Result;
    // Only the first catching frame decides TopOfThread: it is set when that frame's function
    // starts at the framework thread's start routine.
    if (++result.CatchingFrames == 1 && walk.ThreadStartRoutine != 0)
        result.TopOfThread = _Unwind_GetRegionStart(context) == walk.ThreadStartRoutine;
    return _URC_NO_REASON;
}

} // namespace

// A single catch in the start routine gives CatchingFrames 1, TopOfThread true and Handled false.
// If the raising frame is never met, CatchingFrames stays 0 and Handled stays false.
THandlerSearch SearchHandlers(_Unwind_Exception* exception, std::uintptr_t raisingFrame,
                              std::uintptr_t threadStartRoutine) {
    Walk walk{exception, raisingFrame, threadStartRoutine, {}};
    _Unwind_Backtrace(visitFrame, &walk);
    walk.Search.Result.Handled = walk.Search.Result.CatchingFrames > 0 && !walk.Search.Result.TopOfThread;
    return walk.Search;
}
