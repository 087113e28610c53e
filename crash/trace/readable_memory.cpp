#include "crash/trace/readable_memory.h"

#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

bool ReadMemory(std::uintptr_t address, void* buffer, std::size_t length) {
    if (length == 0) return true;
    if (address == 0 || address + length < address) return false;
    // The kernel copies from our own address space and answers EFAULT where a plain read
    // would raise SIGSEGV.
    iovec local{buffer, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    const long copied = syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
    return copied == static_cast<long>(length);
}
