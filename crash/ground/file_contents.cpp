/*
 * Reads a file to its end in 64 KiB reads rather than by its size; ReadFileContents opens the name
 * and lets ReadOpenFile do the reading.
 */
#include "crash/ground/file_contents.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> ReadOpenFile(int descriptor) {
    std::string content;
    char buffer[65536];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
        if (count > 0) content.append(buffer, static_cast<std::size_t>(count));
    if (count < 0) return std::nullopt;
    return content;
}

std::optional<std::string> ReadFileContents(const std::string& name) {
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::string> content = ReadOpenFile(descriptor);
    // Saved so that close cannot overwrite the errno of the failed read that the caller is
    // promised.
    const int reason = errno;
    close(descriptor);
    errno = reason;
    return content;
}
