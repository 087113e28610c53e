/*
 * Fills items 1.2 and 1.4 from /proc/self: the executable's file name comes from the exe link, and
 * the parameters come from the NUL-separated cmdline with the first argument dropped.
 */
#include "crash/report/report_format.h"
#include "crash/report/system_items.h"

#include <unistd.h>

std::string QuoteParameters(const std::vector<std::string>& parameters) {
    std::string text;
    for (const std::string& parameter : parameters) {
        if (!text.empty()) text += ' ';
        text += "\"" + parameter + "\"";
    }
    return text;
}

void CollectProgramItems(TDadeviGeneralValues& values) {
    char path[4096];
    // readlink does not terminate the buffer, so the returned length bounds the view; on a result
    // of -1 or 0 the item is left empty.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    values[giNameDescription] = length > 0 ? FileNameOf(std::string_view(path, length)) : "";

    const std::string commandLine = ReadTextFile("/proc/self/cmdline");
    std::vector<std::string> parameters;
    // A trailing NUL ends the loop without adding an empty parameter: "a\0b\0" gives "a" and then
    // "b", and at 4 reaches the size; an empty argument in the middle, as in "a\0\0b", is kept as
    // an empty parameter.
    for (std::size_t at = 0; at < commandLine.size();) {
        const std::size_t end = commandLine.find('\0', at);
        parameters.push_back(commandLine.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (!parameters.empty()) parameters.erase(parameters.begin()); // the program itself
    values[giParameters] = QuoteParameters(parameters);
}
