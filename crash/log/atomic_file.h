#pragma once

// Replacing a file so that it is always either the old or the new one, whatever happens
// during the write (a crash, a kill, a full disk).
//   crash/log/atomic_file.h: WriteFileAtomically, WriteWhole.

#include <string>
#include <string_view>

// Writes the content to a temporary file beside the target, flushes it to the disk and
// renames it over the target; creates the folder when missing. False with the reason in
// error when anything failed, and then the target is as it was.
bool WriteFileAtomically(const std::string& fileName, std::string_view content, std::string& error);

// Writes all of the content to an open file, again where a write was interrupted. False
// with errno set when a write failed.
bool WriteWhole(int file, std::string_view content);
