/*
 * Builds the report's zip archive with minizip, which is loaded on first use. WriteArchive loads
 * the library, creates the file with private permissions and opens it with the zip writer. It then
 * adds the entries in order through addEntry, which reads each file, checks its size, takes its
 * time stamp, and writes it either plainly or encrypted depending on whether a password was given.
 * The first entry that fails stops the loop; the archive is always closed and is removed after any
 * failure, with error holding the first reason.
 */
#include "crash/delivery/archive.h"

#include "crash/ground/file_contents.h"
#include "crash/delivery/zip_crypto.h"
#include "crash/log/delivery_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <minizip/zip.h>
#include <optional>
#include <sys/stat.h>
#include <zlib.h>

// After the library's headers: its calls below open it when first needed.
#include "crash/delivery/lazy_minizip.h"

namespace {

// The entry's time is the file's modification time in local time, or the current time when stat
// fails. tm_mon stays zero-based as in struct tm, and 1900 is added to tm_year to give the full
// year.
zip_fileinfo entryInfo(const std::string& file) {
    zip_fileinfo info{};
    struct stat status {};
    std::time_t modified = stat(file.c_str(), &status) == 0 ? status.st_mtime : std::time(nullptr);
    std::tm local{};
    localtime_r(&modified, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// Bit 0 of the zip general-purpose flag marks an entry as encrypted.
constexpr int kEncryptedFlag = 1;

// Compressed and encrypted here, written raw by the zip writer: the packaged writer reads
// zlib's CRC table with the wrong element size on 64-bit systems and so writes entries that
// no password opens.
bool writeEncrypted(zipFile zip, const std::string& name, const zip_fileinfo& info,
                    const std::string& content, const std::string& password) {
    // The CRC is taken over the uncompressed content, which is what the entry's header records;
    // ZipEncrypt also receives it.
    const std::uint32_t crc = ZipCrc32(content);
    std::optional<std::string> compressed = RawDeflate(content);
    if (!compressed) return false;
    const std::string sealed = ZipEncrypt(*compressed, password, crc);
    // The raw argument 1 tells minizip the data is already deflated, so it writes the bytes as
    // given. zipCloseFileInZipRaw64 then has to supply the uncompressed size and the CRC, because
    // minizip never saw the original content.
    return zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, 0, kEncryptedFlag, 0) == ZIP_OK &&
           zipWriteInFileInZip(zip, sealed.data(), static_cast<unsigned>(sealed.size())) == ZIP_OK &&
           zipCloseFileInZipRaw64(zip, content.size(), crc) == ZIP_OK;
}

// Here raw is 0, so minizip deflates the content and computes the CRC and sizes itself.
bool writePlain(zipFile zip, const std::string& name, const zip_fileinfo& info, const std::string& content) {
    return zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, 0) == ZIP_OK &&
           zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK &&
           zipCloseFileInZip(zip) == ZIP_OK;
}

bool addEntry(zipFile zip, const TArchiveEntry& entry, const std::string& password, std::string& error) {
    const std::optional<std::string> content = ReadFileContents(entry.File);
    if (!content) {
        // The reason is whatever errno the failed read left behind.
        error = "Cannot read \"" + entry.File + "\": " + std::strerror(errno);
        return false;
    }
    // Entries stay below the 4 GB of the classic format: a report's files are far smaller.
    if (content->size() >= 0xFFFFFFFFu) {
        error = "Cannot add \"" + entry.Name + "\" to the archive: the file is too large.";
        return false;
    }
    const zip_fileinfo info = entryInfo(entry.File);
    // An empty password selects an unencrypted entry.
    if (!(password.empty() ? writePlain(zip, entry.Name, info, *content)
                           : writeEncrypted(zip, entry.Name, info, *content, password))) {
        error = "Cannot add \"" + entry.Name + "\" to the archive.";
        return false;
    }
    return true;
}

} // namespace

bool WriteArchive(const std::string& archive, const std::vector<TArchiveEntry>& entries,
                  const std::string& password, std::string& error) {
    std::string whyNot;
    // whyNot receives the loader's reason, so the error names both the archive and why the library
    // is unavailable.
    if (!LoadOptionalLibrary(EOptionalLibrary::Minizip, &whyNot)) {
        error = "Cannot create the archive \"" + archive + "\": " + whyNot;
        return false;
    }
    // Created private first: the zip writer then truncates the file and keeps its mode.
    if (!WritePrivateFile(archive, "", error)) return false;
    // APPEND_STATUS_CREATE starts a new archive in the file that was just created.
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        error = "Cannot create the archive \"" + archive + "\".";
        // Removes the empty private file created above.
        std::remove(archive.c_str());
        return false;
    }
    bool written = true;
    for (const TArchiveEntry& entry : entries)
        if (!(written = addEntry(zip, entry, password, error))) break;
    // zipClose writes the central directory. Its failure is reported only when every entry
    // succeeded, so an earlier, more specific error is not overwritten.
    if (zipClose(zip, nullptr) != ZIP_OK && written) {
        error = "Cannot write the archive \"" + archive + "\".";
        written = false;
    }
    // Removing the file on failure ensures that no partial archive is left to be sent.
    if (!written) std::remove(archive.c_str());
    return written;
}
