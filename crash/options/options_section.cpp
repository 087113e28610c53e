/*
 * Reads and writes a named section of a 64-bit ELF program file that holds the stored options, and
 * loads those options into an options object. Reading seeks only to the ELF header, the section
 * header table, the section-name table and the wanted section. Writing loads the whole file,
 * appends the options bytes (for a first write also an enlarged copy of the name table), and
 * writes a fresh section header table after them. It then replaces the file through a temporary
 * file renamed over it, keeping the permission bits. Every bounds problem found in the file raises
 * std::runtime_error.
 */
#include "crash/options/options_section.h"

#include "crash/options/options_text.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T> T readAt(const std::string& file, std::uint64_t offset) {
    // Written as a subtraction so a huge offset cannot overflow the sum: in a 64-byte file, offset
    // 60 with an 8-byte T fails because only 4 bytes remain. memcpy avoids unaligned reads.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        throw std::runtime_error("truncated ELF file");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The whole-file view used by the writer; the constructor checks the magic, the 64-bit class, the
// header entry size and that the name table index is in range.
struct ElfView {
    Elf64_Ehdr Header;
    std::vector<Elf64_Shdr> Sections;
    std::string Names; // contents of the section-name string table

    explicit ElfView(const std::string& file) {
        Header = readAt<Elf64_Ehdr>(file, 0);
        if (std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 || Header.e_ident[EI_CLASS] != ELFCLASS64)
            throw std::runtime_error("not a 64-bit ELF file");
        if (Header.e_shentsize != sizeof(Elf64_Shdr) || Header.e_shnum == 0 ||
            Header.e_shstrndx >= Header.e_shnum)
            throw std::runtime_error("ELF file without usable section headers");
        for (unsigned i = 0; i < Header.e_shnum; ++i)
            Sections.push_back(readAt<Elf64_Shdr>(file, Header.e_shoff + i * sizeof(Elf64_Shdr)));
        const Elf64_Shdr& names = Sections[Header.e_shstrndx];
        if (names.sh_offset > file.size() || file.size() - names.sh_offset < names.sh_size)
            throw std::runtime_error("truncated ELF file");
        Names = file.substr(names.sh_offset, names.sh_size);
    }

    std::string NameOf(const Elf64_Shdr& section) const {
        // A name offset past the table gives an empty name instead of reading outside it; a name
        // runs to the next NUL.
        return section.sh_name < Names.size() ? std::string(Names.c_str() + section.sh_name) : std::string();
    }

    // Index of the first section with this name, or -1 when none has it.
    int Find(const char* name) const {
        for (std::size_t i = 0; i < Sections.size(); ++i)
            if (NameOf(Sections[i]) == name) return static_cast<int>(i);
        return -1;
    }
};

// Pads with zero bytes: a 1003-byte file grows to 1008 for alignment 8.
void appendAligned(std::string& file, std::size_t alignment) {
    while (file.size() % alignment != 0)
        file.push_back('\0');
}

} // namespace

std::optional<std::string> ReadOptionsSection(const std::string& path) {
    // Only the headers, the name table and the section are read: start-up must not read a
    // program file full of debug information.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    // Every range is checked against the file size before it is read, with the same overflow-free
    // test as readAt.
    auto readRange = [&](std::uint64_t offset, std::uint64_t size) {
        if (offset > fileSize || fileSize - offset < size) throw std::runtime_error("truncated ELF file");
        std::string bytes(size, '\0');
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
            throw std::runtime_error("cannot read " + path);
        return bytes;
    };
    // A file shorter than the ELF header yields only the bytes that exist, and readAt then reports
    // it as truncated.
    const auto header =
        readAt<Elf64_Ehdr>(readRange(0, std::min<std::uint64_t>(fileSize, sizeof(Elf64_Ehdr))), 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file");
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum)
        throw std::runtime_error("ELF file without usable section headers");
    // The count is widened to 64 bits before the multiplication.
    const std::string table = readRange(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr));
    const auto names = readAt<Elf64_Shdr>(table, header.e_shstrndx * sizeof(Elf64_Shdr));
    const std::string nameBytes = readRange(names.sh_offset, names.sh_size);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const auto section = readAt<Elf64_Shdr>(table, i * sizeof(Elf64_Shdr));
        // Returns the first section with the name; nullopt when none has it, which
        // LoadModuleOptions treats as all defaults.
        if (section.sh_name < nameBytes.size() &&
            std::strcmp(nameBytes.c_str() + section.sh_name, kDadeviOptionsSection) == 0)
            return readRange(section.sh_offset, section.sh_size);
    }
    return std::nullopt;
}

void WriteOptionsSection(const std::string& path, const std::string& bytes) {
    std::string file = readFile(path);
    ElfView elf(file);
    const std::uint64_t headersEnd = elf.Header.e_shoff + elf.Sections.size() * sizeof(Elf64_Shdr);

    // What comes before the section header table stays; the table itself (normally the last
    // thing in the file) is written anew after the options. Our own section, when it is the
    // last data before the table, is cut off rather than left behind as dead bytes.
    std::uint64_t keep = headersEnd == file.size() ? elf.Header.e_shoff : file.size();
    // Finds an options section left by an earlier write, so it is replaced rather than added
    // again.
    int index = elf.Find(kDadeviOptionsSection);
    if (index >= 0) {
        const Elf64_Shdr& old = elf.Sections[index];
        std::uint64_t lastEnd = 0;
        for (const Elf64_Shdr& other : elf.Sections)
            if (&other != &old && other.sh_type != SHT_NOBITS)
                lastEnd = std::max<std::uint64_t>(lastEnd, other.sh_offset + other.sh_size);
        // The old section is cut off only when no other section's file data ends after its start
        // and it begins within the kept bytes: sections ending at 5000, options at 5000 and the
        // table after them give keep = 5000. Otherwise its bytes stay and only its header points
        // at the new copy. SHT_NOBITS sections hold no file bytes and are ignored.
        if (old.sh_offset >= lastEnd && old.sh_offset <= keep) keep = old.sh_offset;
    }
    // Drops the old header table when it ended the file, and the old options when they qualified
    // above.
    file.resize(keep);

    if (index < 0) {
        // A new name goes into a copy of the name table placed at the end of the file.
        Elf64_Shdr& names = elf.Sections[elf.Header.e_shstrndx];
        // The new name goes at the old table's end, so its offset is the old size. The old table's
        // bytes stay in place and only its header is moved to the new copy.
        const std::uint32_t nameOffset = static_cast<std::uint32_t>(elf.Names.size());
        elf.Names.append(kDadeviOptionsSection).push_back('\0');
        names.sh_offset = file.size();
        names.sh_size = elf.Names.size();
        file += elf.Names;
        Elf64_Shdr added{};
        added.sh_name = nameOffset;
        added.sh_type = SHT_PROGBITS;
        added.sh_addralign = 1;
        elf.Sections.push_back(added);
        index = static_cast<int>(elf.Sections.size() - 1);
    }
    Elf64_Shdr& section = elf.Sections[index];
    // The options follow the kept bytes, or the new name table, directly, since the section's
    // alignment is 1.
    section.sh_offset = file.size();
    section.sh_size = bytes.size();
    section.sh_flags = 0; // not loaded: the reporter reads it from the file
    file += bytes;

    // The header table is aligned to 8 and written from the updated headers; then the ELF header
    // at the file's start is overwritten with the new table offset and count.
    appendAligned(file, 8);
    elf.Header.e_shoff = file.size();
    elf.Header.e_shnum = static_cast<Elf64_Half>(elf.Sections.size());
    for (const Elf64_Shdr& header : elf.Sections)
        file.append(reinterpret_cast<const char*>(&header), sizeof header);
    std::memcpy(file.data(), &elf.Header, sizeof elf.Header);

    struct stat status {};
    // The mode is read first so the replacement keeps the original permission bits, such as the
    // executable bit.
    if (stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot read the mode of " + path);
    // Writing a sibling file and renaming it over the original leaves the program file untouched
    // when a write fails; on any failure the temporary file is removed.
    const std::string temporary = path + ".options-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!out.flush()) {
            unlink(temporary.c_str());
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    if (chmod(temporary.c_str(), status.st_mode & 07777) != 0 ||
        rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw std::runtime_error("cannot replace " + path);
    }
}

TDadeviModuleOptions LoadModuleOptions(const std::string& path, std::vector<std::string>* problems) {
    // Without the section the defaults are returned and problems is left as it was. Otherwise the
    // stored text is applied over the defaults, and its problem list is handed back when problems
    // is given.
    TDadeviModuleOptions options;
    const std::optional<std::string> stored = ReadOptionsSection(path);
    if (!stored) return options;
    std::vector<std::string> found = ReadOptionsText(*stored, options);
    if (problems) *problems = std::move(found);
    return options;
}
