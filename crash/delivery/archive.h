#pragma once

// The archive that every delivery sends: "BugReport.zip" with the files of the report.
//   crash/delivery/archive.h: TArchiveEntry, WriteArchive.

#include <string>
#include <vector>

struct TArchiveEntry {
    std::string File; // the file on disk
    std::string Name; // the name inside the archive
};

// Writes the entries into a new private archive, compressed with deflate by zlib's zip
// writer; with a password every entry is encrypted with the traditional zip encryption.
// False with the reason in error; a half-written archive is removed.
bool WriteArchive(const std::string& archive, const std::vector<TArchiveEntry>& entries,
                  const std::string& password, std::string& error);
