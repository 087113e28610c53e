/*
 * Reads a GNU ld map file into function start addresses, each tied to the end of its input section
 * and to the object file that section came from. Read scans line by line, and any line that does
 * not start with a space ends the current section context. An input section line sets the section
 * bounds; for a text section it also records the object file as a unit and, for per-function
 * sections, a symbol named after the section. An address-and-name line inside a text section adds
 * a symbol. Lookup takes the nearest symbol at or before the address and accepts it only below
 * that symbol's section end.
 */
#include "crash/symbols/debug_info_source.h"
#include "crash/symbols/resolve.h"
#include "crash/symbols/sorted_ranges.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// A linker map file beside the module (GNU ld's -Map). It names the global functions of
// each input section and the object file they came from, which stands for the unit.
class TDebugInfoWithMapFile : public TDebugInfoSource {
public:
    explicit TDebugInfoWithMapFile(std::istream& in) { Read(in); }
    bool Empty() const { return Symbols_.empty(); }

    bool Lookup(std::uintptr_t fileAddress, TDebugAnswer& answer) const override {
        // Every symbol is given size 0, so the match is then checked against the section end
        // instead.
        const TSymbol* symbol = FindContaining(
            Symbols_, fileAddress, [](const TSymbol& s) { return s.Address; },
            [](const TSymbol&) { return 0; });
        if (symbol == nullptr || fileAddress >= symbol->SectionEnd) return false;
        answer.Unit = Units_[symbol->Unit];
        answer.QualifiedName = symbol->Name;
        return true;
    }

private:
    struct TSymbol {
        std::uintptr_t Address = 0;
        std::uintptr_t SectionEnd = 0;
        std::size_t Unit = 0;
        std::string Name;
    };

    // Accepts only tokens that start with "0x" and parse as hexadecimal in full; a stray
    // character, or a value too large (stoull throws), gives false.
    static bool ParseHex(const std::string& token, std::uintptr_t& value) {
        if (token.rfind("0x", 0) != 0) return false;
        try {
            std::size_t used = 0;
            value = std::stoull(token, &used, 16);
            return used == token.size();
        } catch (...) {
            return false;
        }
    }

    // "dir/stack_scan.cpp.o" gives "stack_scan.cpp"; an archive member "libx.a(y.o)" gives "y".
    static std::string UnitOf(std::string object) {
        // An archive member is first taken from inside its parentheses; then the folder and the
        // ".o" are dropped.
        const std::size_t open = object.rfind('(');
        if (open != std::string::npos && object.back() == ')')
            object = object.substr(open + 1, object.size() - open - 2);
        const std::size_t slash = object.rfind('/');
        if (slash != std::string::npos) object.erase(0, slash + 1);
        // The size check keeps a name that is only ".o".
        if (object.size() > 2 && object.compare(object.size() - 2, 2, ".o") == 0)
            object.resize(object.size() - 2);
        return object;
    }

    void Read(std::istream& in) {
        std::string line, pendingSection;
        bool inText = false;
        std::uintptr_t sectionBegin = 0, sectionEnd = 0;
        while (std::getline(in, line)) {
            // Input sections and symbols are on indented lines; an empty or unindented line ends
            // the current section.
            if (line.empty() || line[0] != ' ') {
                inText = false; // an output section or a heading
                pendingSection.clear();
                continue;
            }
            std::istringstream words(line);
            std::vector<std::string> tokens;
            for (std::string token; words >> token;)
                tokens.push_back(token);
            if (tokens.empty()) continue;
            // A long input section name stands alone; its address, size and object follow.
            if (tokens.size() == 1 && tokens[0][0] == '.') {
                pendingSection = tokens[0];
                continue;
            }
            if (!pendingSection.empty()) {
                // Put back in front, the continuation line reads as one whole section line: name,
                // address, size, object.
                tokens.insert(tokens.begin(), pendingSection);
                pendingSection.clear();
            }
            std::uintptr_t address = 0, size = 0;
            // A section line needs a name, an address, a size and an object file; shorter lines
            // are not taken as sections.
            if (tokens[0][0] == '.' && tokens.size() >= 4 && ParseHex(tokens[1], address) &&
                ParseHex(tokens[2], size)) {
                inText = tokens[0] == ".text" || tokens[0].rfind(".text.", 0) == 0;
                sectionBegin = address;
                sectionEnd = address + size;
                // Sections that are not text, or that are empty, still set the bounds, but inText
                // being false keeps their symbol lines out.
                if (!inText || size == 0) continue;
                Units_.push_back(UnitOf(tokens[3]));
                // With one section per function the section names it even when no symbol line does.
                if (tokens[0].size() > 6 && tokens[0] != ".text.unlikely" && tokens[0] != ".text.startup")
                    Symbols_.push_back(
                        {address, sectionEnd, Units_.size() - 1, DemangleSymbol(tokens[0].c_str() + 6)});
                continue;
            }
            // The range check keeps only symbol addresses inside the current text section; there
            // must be at least one unit to tie the symbol to.
            if (inText && tokens.size() >= 2 && ParseHex(tokens[0], address) && address >= sectionBegin &&
                address < sectionEnd && !Units_.empty()) {
                // The name is taken from the raw line, starting at its first occurrence, so a name
                // with spaces keeps them.
                std::string name = line.substr(line.find(tokens[1]));
                Symbols_.push_back({address, sectionEnd, Units_.size() - 1, DemangleSymbol(name.c_str())});
            }
        }
        // A symbol line wins over its section's own name at the same address.
        std::stable_sort(Symbols_.begin(), Symbols_.end(),
                         [](const TSymbol& a, const TSymbol& b) { return a.Address < b.Address; });
        // The stable sort keeps file order at equal addresses, and this pass keeps the last entry
        // for each address. A symbol line, read after its section line, therefore replaces the
        // section's name.
        std::vector<TSymbol> kept;
        for (TSymbol& symbol : Symbols_) {
            if (!kept.empty() && kept.back().Address == symbol.Address)
                kept.back() = std::move(symbol);
            else
                kept.push_back(std::move(symbol));
        }
        Symbols_ = std::move(kept);
    }

    std::vector<std::string> Units_;
    std::vector<TSymbol> Symbols_;
};

} // namespace

// Null when the file cannot be opened or yields no symbol.
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithMapFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    auto source = std::make_unique<TDebugInfoWithMapFile>(in);
    if (source->Empty()) return nullptr;
    return source;
}
