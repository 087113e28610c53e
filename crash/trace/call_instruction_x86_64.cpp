#include "crash/trace/call_instruction_x86_64.h"
#include "crash/trace/readable_memory.h"

#include <cstring>

namespace {

// The longest call r/m64: two prefixes, REX, FF, ModRM, SIB and a 4-byte displacement.
constexpr int kLongestCall = 10;

std::int32_t Int32At(const std::uint8_t* bytes) {
    std::int32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool IsPrefix(std::uint8_t byte) {
    return byte == 0x3E || byte == 0xF2 || byte == 0x2E || byte == 0x64 || byte == 0x65;
}

// Whether the length bytes at 'bytes' are exactly one call r/m64 (FF /2) without prefixes.
// ripDisplacement receives the offset of a RIP-relative displacement, else -1.
bool IsIndirectCall(const std::uint8_t* bytes, int length, int& ripDisplacement) {
    ripDisplacement = -1;
    if (length < 2 || bytes[0] != 0xFF) return false;
    const std::uint8_t modrm = bytes[1];
    if (((modrm >> 3) & 7) != 2) return false;
    const int mod = modrm >> 6, rm = modrm & 7;
    int i = 2;
    if (mod != 3) {
        if (rm == 4) {
            if (i >= length) return false;
            const std::uint8_t sib = bytes[i++];
            if (mod == 0 && (sib & 7) == 5) i += 4;
        } else if (mod == 0 && rm == 5) {
            ripDisplacement = i;
            i += 4;
        }
        if (mod == 1) i += 1;
        if (mod == 2) i += 4;
    }
    return i == length;
}

} // namespace

bool FindCallBefore(const TDadeviCodeMap& code, std::uintptr_t returnAddress, TCallSite& site) {
    const TDadeviAddressRange* range = code.Find(returnAddress - 1);
    if (range == nullptr) return false;
    const std::uintptr_t room = returnAddress - range->Begin;
    const int available = room < kLongestCall ? static_cast<int>(room) : kLongestCall;
    if (available < 2) return false;
    // before[kLongestCall - n] is the byte n bytes before the return address.
    std::uint8_t before[kLongestCall];
    if (!ReadMemory(returnAddress - available, before + kLongestCall - available, available)) return false;
    const std::uint8_t* end = before + kLongestCall;

    if (available >= 5 && end[-5] == 0xE8) {
        site.Address = returnAddress - 5;
        site.RelativeTarget = returnAddress + Int32At(end - 4);
        return true;
    }
    // The shortest form first, as the forms are listed from the shortest.
    for (int length = 2; length <= available; ++length) {
        int ripDisplacement = -1;
        if (!IsIndirectCall(end - length, length, ripDisplacement)) continue;
        if (ripDisplacement >= 0) {
            // call [rip + disp32] counts only when the pointer it reads is there.
            const std::uintptr_t slot = returnAddress + Int32At(end - length + ripDisplacement);
            std::uint64_t pointer;
            if (!ReadMemory(slot, &pointer, sizeof pointer)) continue;
        }
        // A REX byte (call r8 to r15) and notrack, bnd or segment prefixes belong to the call.
        if (length < available && (end[-length - 1] & 0xF0) == 0x40) ++length;
        for (int prefixes = 0; prefixes < 2 && length < available && IsPrefix(end[-length - 1]); ++prefixes)
            ++length;
        site.Address = returnAddress - length;
        site.RelativeTarget = 0;
        return true;
    }
    return false;
}

std::uintptr_t FollowCallTarget(const TDadeviCodeMap& code, std::uintptr_t target) {
    for (int hop = 0; hop < 8; ++hop) {
        const TDadeviAddressRange* range = code.Find(target);
        if (range == nullptr) return 0;
        std::uint8_t bytes[16];
        const std::size_t count = range->End - target < sizeof bytes ? range->End - target : sizeof bytes;
        if (!ReadMemory(target, bytes, count)) return 0;
        std::size_t i = 0;
        if (count >= 4 && bytes[0] == 0xF3 && bytes[1] == 0x0F && bytes[2] == 0x1E && bytes[3] == 0xFA)
            i = 4;                              // endbr64
        if (i < count && bytes[i] == 0xF2) ++i; // bnd
        if (i + 6 <= count && bytes[i] == 0xFF && bytes[i + 1] == 0x25) {
            // An import stub: jmp [rip + disp32] through the module's offset table.
            const std::uintptr_t slot = target + i + 6 + Int32At(bytes + i + 2);
            std::uint64_t next;
            if (!ReadMemory(slot, &next, sizeof next)) return 0;
            target = next;
            continue;
        }
        if (i + 5 <= count && bytes[i] == 0xE9) {
            target = target + i + 5 + Int32At(bytes + i + 1);
            continue;
        }
        return bytes[0] == 0xE8 ? 0 : target;
    }
    return 0;
}
