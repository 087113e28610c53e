#include "crash/log/delivery_files.h"

#include "crash/log/atomic_file.h"
#include "crash/log/log_file_name.h"
#include "crash/report/report_format.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (name.back() != '/') name += '/';
    return name;
}

TDadeviDeliveryFiles DeliveryFileNames(std::string_view logFileName) {
    std::string folder = TemporaryFolder();
    const std::string logName = FileNameOf(logFileName);
    // A log kept in the temporary folder itself would be the log copy, and deleting the
    // delivery files would delete the log: the files then go to a folder of their own.
    std::error_code error;
    const auto copy = std::filesystem::weakly_canonical(folder + logName, error);
    if (!error && copy == std::filesystem::weakly_canonical(std::string(logFileName), error)) {
        folder += "DadeviDelivery/";
        std::filesystem::create_directories(folder, error);
    }
    return {folder + logName, folder + "Screenshot.png", folder + "LastHTMLPage.html",
            folder + ChangeFileExtension(logName, ".xml"), folder + "BugReport.zip"};
}

std::string AttachmentName(std::string_view fileName, const TDadeviReportSettings& settings,
                           std::string_view computerName, std::time_t exceptionTime) {
    const std::string stem = ChangeFileExtension(fileName, "");
    const std::string extension = std::string(fileName.substr(stem.size()));
    std::string name = stem;
    if (settings.SendFlag(sfComputerInAttachmentNames)) name += "__" + SafeFileNamePart(computerName);
    if (settings.SendFlag(sfTimeInAttachmentNames)) {
        std::tm local{};
        char stamp[32] = {};
        if (localtime_r(&exceptionTime, &local) != nullptr)
            std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
        name += std::string("__") + stamp;
    }
    return name + extension;
}

bool WriteLogCopy(const std::string& fileName, std::string_view text, bool wholeLog) {
    std::string content(text);
    if (!wholeLog) content += "\r\n\r\n\r\n";
    std::string ignored;
    return WriteFileAtomically(fileName, content, ignored);
}

void DeleteDeliveryFiles(const TDadeviDeliveryFiles& files) {
    for (const std::string* name :
         {&files.LogCopy, &files.Screenshot, &files.LastHtmlPage, &files.XmlCopy, &files.Archive})
        std::remove(name->c_str());
}
