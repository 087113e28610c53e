#pragma once

// The temporary files that accompany a delivery, all in the system's temporary folder.
//   crash/log/delivery_files.h: TDadeviDeliveryFiles, DeliveryFileNames, AttachmentName,
//   WriteLogCopy, DeleteDeliveryFiles, TemporaryFolder.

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

// $TMPDIR, else "/tmp"; with a trailing "/".
std::string TemporaryFolder();

TDadeviDeliveryFiles DeliveryFileNames(std::string_view logFileName);

// The name a file is sent under: "__" and the computer name (SendFlags member 9) and "__"
// and the exception time as "yyyymmddhhnnss" (member 8) before the extension.
std::string AttachmentName(std::string_view fileName, const TDadeviReportSettings& settings,
                           std::string_view computerName, std::time_t exceptionTime);

// The log copy holds the text to send followed by three line ends, unless the text is the
// whole log already. A file that cannot be written is skipped: false.
bool WriteLogCopy(const std::string& fileName, std::string_view text, bool wholeLog);

// Deletes every temporary file of a delivery that exists.
void DeleteDeliveryFiles(const TDadeviDeliveryFiles& files);
