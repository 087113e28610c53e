#pragma once

// The bytes of a whole file: a report's file to send, a log, a file under /proc (which says it
// is empty and is not, so it is read to its end, never by its size).
//   crash/ground/file_contents.h: ReadFileContents, ReadOpenFile.

#include <optional>
#include <string>

// The whole file; nullopt with errno set when it cannot be read (a folder, no access).
std::optional<std::string> ReadFileContents(const std::string& name);

// The rest of a file already open, read to its end; nullopt with errno set on a read error.
std::optional<std::string> ReadOpenFile(int descriptor);
