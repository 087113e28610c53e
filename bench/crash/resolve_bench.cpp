// Resolves 1,000 code addresses of this program with the crash reporter's resolver and with
// `eu-addr2line -f -C` on the same addresses, both warm (files cached, the resolver's module
// already loaded), and prints the ratio. Usage: resolve_bench [rounds]
#include "crash/symbols/elf_file.h"
#include "crash/symbols/resolve.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Reads the /proc/self/exe link. readlink adds no terminator, so the string takes exactly the
// length it returned, and a failed call (-1) gives an empty path.
std::string ProgramPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// 1,000 addresses spread over the program's functions, each inside a function's body as a
// call-stack address would be.
std::vector<std::uintptr_t> PickFileAddresses(const std::string& program) {
    // The addresses come from the program file's own symbol table, so they are link-time
    // addresses. eu-addr2line takes them as they are, and the resolver gets them only after main
    // adds the load bias.
    TElfFile file(program);
    std::vector<TElfFile::TSymbol> functions = file.FunctionSymbols(SHT_SYMTAB, false);
    std::erase_if(functions, [](const TElfFile::TSymbol& s) { return s.Size < 16; });
    std::vector<std::uintptr_t> addresses;
    // Steps through the functions with a stride of 7919 modulo their count and stops at 1,000. If
    // no function is left after the size filter, the list stays empty, which main reports as a
    // failure.
    for (std::size_t i = 0; addresses.size() < 1000 && !functions.empty(); ++i) {
        const TElfFile::TSymbol& function = functions[(i * 7919) % functions.size()];
        // Each full pass over the functions moves the offset: passes 0, 1 and 2 land a quarter, a
        // half and three quarters into the body, then the cycle repeats. A 40-byte function at
        // 0x1000 gives 0x100a, 0x1014 and 0x101e.
        const std::size_t round = i / functions.size();
        addresses.push_back(function.Address + (function.Size * (1 + (round % 3))) / 4);
    }
    return addresses;
}

double Seconds(TClock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double TimeAddr2line(const std::string& program, const std::vector<std::uintptr_t>& addresses,
                     std::vector<std::string>& output) {
    std::ostringstream command;
    // Every address goes on the one command line in hex, so a single process resolves the whole
    // list.
    command << "eu-addr2line -f -C -e '" << program << "'";
    for (std::uintptr_t address : addresses)
        command << " 0x" << std::hex << address;
    // The timing spans the process start, reading all output and pclose, so the tool's start-up is
    // counted.
    const TClock::time_point start = TClock::now();
    FILE* pipe = popen(command.str().c_str(), "r");
    if (pipe == nullptr) return -1;
    output.clear();
    char line[8192];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        output.emplace_back(line);
    const int status = pclose(pipe);
    const double seconds = Seconds(TClock::now() - start);
    return status == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to 5 rounds. A count of 0 or a non-number (atoi gives 0) still runs one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string program = ProgramPath();
    const std::vector<std::uintptr_t> fileAddresses = PickFileAddresses(program);
    TDadeviModulesList modules;
    // The module holding ProgramPath is this program itself, and its LoadBias turns file addresses
    // into the run-time addresses the resolver expects.
    const auto module = modules.FindByAddress(reinterpret_cast<std::uintptr_t>(&ProgramPath));
    if (!module || fileAddresses.size() != 1000) {
        std::fprintf(stderr, "resolve_bench: could not pick 1,000 addresses of %s\n", program.c_str());
        return 1;
    }
    TDadeviStackList entries(fileAddresses.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].Address = fileAddresses[i] + module->LoadBias;

    const TClock::time_point coldStart = TClock::now();
    ResolveEntries(modules, entries); // warms up: unit indexes built
    const double cold = Seconds(TClock::now() - coldStart);
    std::vector<std::string> lines;
    TimeAddr2line(program, fileAddresses, lines); // warm: files in the page cache

    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const TClock::time_point start = TClock::now();
        ResolveEntries(modules, entries);
        ours = std::min(ours, Seconds(TClock::now() - start));
        const double seconds = TimeAddr2line(program, fileAddresses, lines);
        if (seconds < 0) {
            std::fprintf(stderr, "resolve_bench: eu-addr2line failed\n");
            return 1;
        }
        theirs = std::min(theirs, seconds);
    }

    // The same answers: eu-addr2line prints the function, then "file:line", per address.
    std::size_t sameLine = 0, withLine = 0;
    for (std::size_t i = 0; i < entries.size() && 2 * i + 1 < lines.size(); ++i) {
        // "file:line:column", or "file:line", or "??:0".
        const std::string& place = lines[2 * i + 1];
        std::size_t colon = place.rfind(':');
        if (colon != std::string::npos && colon > 0 && place.rfind(':', colon - 1) != std::string::npos)
            colon = place.rfind(':', colon - 1);
        const int line = colon == std::string::npos ? 0 : std::atoi(place.c_str() + colon + 1);
        if (line > 0) ++withLine;
        if (line > 0 && line == entries[i].Line) ++sameLine;
        // Setting RESOLVE_BENCH_SHOW prints each disagreeing address with both answers. The tool's
        // lines keep their newlines from fgets, so the format adds none.
        if (std::getenv("RESOLVE_BENCH_SHOW") != nullptr && line != entries[i].Line)
            std::printf("%#lx %s:%d %s::%s | %s %s", static_cast<unsigned long>(fileAddresses[i]),
                        entries[i].Unit.c_str(), entries[i].Line, entries[i].ClassName.c_str(),
                        entries[i].Procedure.c_str(), lines[2 * i].c_str(), place.c_str());
    }

    // The ratio is their time over ours: 2 ms against 30 ms prints 15.0x, so any value above 1
    // means the resolver was faster.
    std::printf(
        "resolve 1000 addresses (best of %d): dadevi %.3f ms, eu-addr2line -f -C %.3f ms, ratio %.1fx\n",
        rounds, ours * 1e3, theirs * 1e3, theirs / ours);
    std::printf("first resolve of the same addresses (indexes built): %.3f ms\n", cold * 1e3);
    std::printf("same line as eu-addr2line: %zu of %zu addresses it resolves to a line\n", sameLine,
                withLine);
    return 0;
}
