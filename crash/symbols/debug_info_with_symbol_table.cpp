/*
 * Resolves addresses from the module's full symbol table. The constructor loads all defined
 * function symbols of .symtab sorted by address, and Lookup finds the one whose address and size
 * cover the address. It fills only the demangled QualifiedName, so the resolver splits it.
 */
#include "crash/symbols/debug_info_source.h"
#include "crash/symbols/elf_file.h"
#include "crash/symbols/resolve.h"
#include "crash/symbols/sorted_ranges.h"

namespace {

// The full symbol table (.symtab): names of local functions too, but no file or line.
class TDebugInfoWithSymbolTable : public TDebugInfoSource {
public:
    explicit TDebugInfoWithSymbolTable(const std::string& path) : File_(path) {
        // Passing false keeps local symbols too; the names point into File_, which lives as long
        // as this object.
        Symbols_ = File_.FunctionSymbols(SHT_SYMTAB, false);
    }
    bool Empty() const { return Symbols_.empty(); }

    bool Lookup(std::uintptr_t fileAddress, TDebugAnswer& answer) const override {
        const TElfFile::TSymbol* symbol = FindContaining(
            Symbols_, fileAddress, [](const TElfFile::TSymbol& s) { return s.Address; },
            [](const TElfFile::TSymbol& s) { return s.Size; });
        if (symbol == nullptr) return false;
        answer.QualifiedName = DemangleSymbol(symbol->Name);
        return true;
    }

private:
    TElfFile File_;
    std::vector<TElfFile::TSymbol> Symbols_;
};

} // namespace

// Null when the file has no function symbols in .symtab.
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithSymbolTable(const std::string& path) {
    auto source = std::make_unique<TDebugInfoWithSymbolTable>(path);
    if (source->Empty()) return nullptr;
    return source;
}
