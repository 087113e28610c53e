/*
 * Wraps a libelf handle over a module file or an in-memory image, and reads from it section
 * presence, the GNU build id, the soname, the debug link and function symbols. Both constructors
 * set the libelf version once per process and keep the handle only for an ELF file. Every reader
 * checks for a null handle first and then returns an empty result. ForEachSection walks the
 * section headers in file order and stops when the visitor returns false. The soname and symbol
 * readers stop after the first section of the type they want.
 */
#include "crash/symbols/elf_file.h"

#include <algorithm>
#include <cstring>
#include <elfutils/libdwelf.h>
#include <fcntl.h>
#include <unistd.h>

// After the library's headers: its calls below open it when first needed.
#include "crash/symbols/lazy_libdw.h"

namespace {

// Sections of one type, in file order.
template <typename Visit> void ForEachSection(Elf* elf, Visit visit) {
    Elf_Scn* section = nullptr;
    while ((section = elf_nextscn(elf, section)) != nullptr) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr) continue;
        if (!visit(section, header)) return;
    }
}

} // namespace

TElfFile::TElfFile(const std::string& path) {
    // A function-local static calls elf_version only once; if that fails, no file is ever opened.
    static const bool versionSet = elf_version(EV_CURRENT) != EV_NONE;
    if (!versionSet) return;
    Fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd_ < 0) return;
    // Non-ELF content, such as an archive, is released, so Elf_ stays null and IsOpen reports
    // false.
    Elf_ = elf_begin(Fd_, ELF_C_READ_MMAP, nullptr);
    if (Elf_ != nullptr && elf_kind(Elf_) != ELF_K_ELF) {
        elf_end(Elf_);
        Elf_ = nullptr;
    }
}

TElfFile::TElfFile(const void* image, std::size_t size) {
    static const bool versionSet = elf_version(EV_CURRENT) != EV_NONE;
    if (!versionSet || image == nullptr) return;
    // Only read: libelf takes the image as it is, in the machine's own byte order.
    Elf_ = elf_memory(static_cast<char*>(const_cast<void*>(image)), size);
    if (Elf_ != nullptr && elf_kind(Elf_) != ELF_K_ELF) {
        elf_end(Elf_);
        Elf_ = nullptr;
    }
}

// The handle is ended before the descriptor is closed, because libelf reads the file through it.
TElfFile::~TElfFile() {
    if (Elf_ != nullptr) elf_end(Elf_);
    if (Fd_ >= 0) close(Fd_);
}

bool TElfFile::HasSection(const char* name) const {
    std::size_t names = 0;
    if (Elf_ == nullptr || elf_getshdrstrndx(Elf_, &names) != 0) return false;
    bool found = false;
    ForEachSection(Elf_, [&](Elf_Scn*, const GElf_Shdr& header) {
        const char* sectionName = elf_strptr(Elf_, names, header.sh_name);
        // A matching section of type SHT_NOBITS has no bytes in the file and counts as absent. The
        // walk stops at the first match that has content.
        found = sectionName != nullptr && std::strcmp(sectionName, name) == 0 && header.sh_type != SHT_NOBITS;
        return !found;
    });
    return found;
}

std::string TElfFile::BuildId() const {
    const void* bytes = nullptr;
    // dwelf_elf_gnu_build_id returns the note's length, or a value of 0 or less when there is
    // none; with no note the loop does not run and the string stays empty.
    const ssize_t size = Elf_ == nullptr ? -1 : dwelf_elf_gnu_build_id(Elf_, &bytes);
    std::string hex;
    // Each byte gives two lowercase digits, high nibble first: byte 0x4f gives "4f".
    for (ssize_t i = 0; i < size; ++i) {
        static const char digits[] = "0123456789abcdef";
        const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::string TElfFile::Soname() const {
    std::string soname;
    if (Elf_ == nullptr) return soname;
    ForEachSection(Elf_, [&](Elf_Scn* section, const GElf_Shdr& header) {
        if (header.sh_type != SHT_DYNAMIC) return true;
        Elf_Data* data = elf_getdata(section, nullptr);
        // An entry size of 0 gives no entries instead of a division by zero.
        const std::size_t count = header.sh_entsize == 0 ? 0 : header.sh_size / header.sh_entsize;
        for (std::size_t i = 0; data != nullptr && i < count; ++i) {
            GElf_Dyn entry;
            if (gelf_getdyn(data, static_cast<int>(i), &entry) == nullptr) break;
            if (entry.d_tag != DT_SONAME) continue;
            // The dynamic section's sh_link names its string table.
            const char* name = elf_strptr(Elf_, header.sh_link, entry.d_un.d_val);
            if (name != nullptr) soname = name;
        }
        // Only the first dynamic section is read.
        return false;
    });
    return soname;
}

std::string TElfFile::DebugLink() const {
    GElf_Word crc = 0;
    const char* name = Elf_ == nullptr ? nullptr : dwelf_elf_gnu_debuglink(Elf_, &crc);
    return name == nullptr ? std::string() : std::string(name);
}

std::vector<TElfFile::TSymbol> TElfFile::FunctionSymbols(unsigned sectionType, bool exportedOnly) const {
    std::vector<TSymbol> symbols;
    if (Elf_ == nullptr) return symbols;
    ForEachSection(Elf_, [&](Elf_Scn* section, const GElf_Shdr& header) {
        if (header.sh_type != sectionType) return true;
        Elf_Data* data = elf_getdata(section, nullptr);
        // An entry size of 0 gives no entries; the vector is reserved for every entry, even though
        // filtering drops some.
        const std::size_t count = header.sh_entsize == 0 ? 0 : header.sh_size / header.sh_entsize;
        symbols.reserve(count);
        for (std::size_t i = 0; data != nullptr && i < count; ++i) {
            GElf_Sym symbol;
            if (gelf_getsym(data, static_cast<int>(i), &symbol) == nullptr) break;
            const int type = GELF_ST_TYPE(symbol.st_info);
            const int binding = GELF_ST_BIND(symbol.st_info);
            // Keeps functions and indirect functions that are defined and have a nonzero address.
            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF ||
                symbol.st_value == 0)
                continue;
            // With exportedOnly, a symbol must be global or weak and have default visibility.
            if (exportedOnly && ((binding != STB_GLOBAL && binding != STB_WEAK) ||
                                 GELF_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT))
                continue;
            // The name points into libelf's string data, so it is valid only while this file is
            // open.
            const char* name = elf_strptr(Elf_, header.sh_link, symbol.st_name);
            if (name == nullptr || *name == '\0') continue;
            symbols.push_back({symbol.st_value, symbol.st_size, name});
        }
        return false;
    });
    // The stable sort keeps file order among aliases, so std::unique keeps the alias read first.
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const TSymbol& a, const TSymbol& b) { return a.Address < b.Address; });
    // Aliases share an address; the first one found stands for all.
    symbols.erase(std::unique(symbols.begin(), symbols.end(),
                              [](const TSymbol& a, const TSymbol& b) { return a.Address == b.Address; }),
                  symbols.end());
    return symbols;
}
