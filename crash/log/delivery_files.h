#pragma once

// The temporary files that accompany a delivery, all in a temporary folder of the user's own.
//   crash/log/delivery_files.h: TDadeviDeliveryFiles, DeliveryFileNames, AttachmentName,
//   WriteLogCopy, WritePrivateFile, DeleteDeliveryFiles, TemporaryFolder.
// They hold user names, addresses and memory: nobody else may read them, nor plant a file
// or a link under their names.

#include "crash/report/report_settings.h"

#include <ctime>
#include <string>
#include <string_view>

struct TDadeviDeliveryFiles {
    std::string LogCopy;      // the log file's name: the text to send
    std::string Screenshot;   // "Screenshot.png"
    std::string LastHtmlPage; // "LastHTMLPage.html"
    std::string XmlCopy;      // the log file's name with ".xml"
    std::string Archive;      // "BugReport.zip"
};

// "DadeviLog-<user id>" under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, with a trailing
// "/": a real folder of this user with no access for anyone else (mode 0700). When that name
// is taken by something else (another user's folder, a link, a file), a folder with a
// name nobody can guess takes its place. Empty when no such folder can be made.
std::string TemporaryFolder();

// All empty when there is no temporary folder.
TDadeviDeliveryFiles DeliveryFileNames(std::string_view logFileName);

// The name a file is sent under: "__" and the computer name (SendFlags member 9) and "__"
// and the exception time as "yyyymmddhhnnss" (member 8) before the extension.
std::string AttachmentName(std::string_view fileName, const TDadeviReportSettings& settings,
                           std::string_view computerName, std::time_t exceptionTime);

// The log copy holds the text to send followed by three line ends, unless the text is the
// whole log already. A file that cannot be written is skipped: false.
bool WriteLogCopy(const std::string& fileName, std::string_view text, bool wholeLog);

// Writes a new file that only this user can read (mode 0600), created exclusively and never
// through a link: whatever stood under the name before (an earlier run's file, a link) is
// removed first, and a link's target is never touched. False with the reason in error.
bool WritePrivateFile(const std::string& fileName, std::string_view content, std::string& error);

// Deletes every temporary file of a delivery that exists. The folder stays: another
// delivery of this user may be about to write into it.
void DeleteDeliveryFiles(const TDadeviDeliveryFiles& files);
