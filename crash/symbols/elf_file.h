#pragma once

// A module file opened with libelf, and what the resolver reads from it besides DWARF.

#include <cstdint>
#include <gelf.h>
#include <string>
#include <vector>

class TElfFile {
public:
    explicit TElfFile(const std::string& path);
    // An image already in memory (the vDSO); it must stay mapped while the file is open.
    TElfFile(const void* image, std::size_t size);
    ~TElfFile();
    TElfFile(const TElfFile&) = delete;
    TElfFile& operator=(const TElfFile&) = delete;

    Elf* Handle() const { return Elf_; }
    bool IsOpen() const { return Elf_ != nullptr; }
    bool HasSection(const char* name) const;
    std::string BuildId() const;   // hexadecimal, empty when absent
    std::string Soname() const;    // DT_SONAME, empty when absent
    std::string DebugLink() const; // the .gnu_debuglink file name, empty when absent

    struct TSymbol {
        std::uintptr_t Address = 0; // as in the file
        std::uintptr_t Size = 0;
        const char* Name = nullptr; // mangled, valid while the file is open
    };
    // Defined function symbols of .symtab or .dynsym (SHT_SYMTAB or SHT_DYNSYM), sorted by
    // address; with exportedOnly, global and weak ones only.
    std::vector<TSymbol> FunctionSymbols(unsigned sectionType, bool exportedOnly) const;

private:
    int Fd_ = -1;
    Elf* Elf_ = nullptr;
};
