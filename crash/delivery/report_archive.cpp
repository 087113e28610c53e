#include "crash/delivery/report_archive.h"

#include "crash/delivery/archive.h"
#include "crash/report/report_format.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

bool isFile(const std::string& name) {
    struct stat status {};
    return !name.empty() && stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<std::string> filesOfTheArchive(const TDeliveryJob& job, bool withoutLogCopy) {
    std::vector<std::string> files = SplitList(job.Options.ExtraFiles, ";");
    if (!withoutLogCopy) files.push_back(job.Files.LogCopy);
    if (job.AttachScreenshot && job.Settings.SendFlag(sfSendScreenshot))
        files.push_back(job.Files.Screenshot);
    if (isFile(job.Files.LastHtmlPage)) files.push_back(job.Files.LastHtmlPage);
    if (job.Settings.SendFlag(sfSendXmlCopy)) files.push_back(job.Files.XmlCopy);
    return files;
}

} // namespace

std::vector<std::string> SplitList(std::string_view list, std::string_view separators) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(separators, start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        start = end + 1;
    }
    return items;
}

std::string BuildReportArchive(TDeliveryJob& job, bool withoutLogCopy) {
    job.FilesToSend.clear();
    std::vector<std::string> files = filesOfTheArchive(job, withoutLogCopy);
    TEventDelivery events{job.Record, job.RunInRaisingThread};
    DeliverAttachedFilesRequest(events, files);
    std::vector<TArchiveEntry> entries;
    for (const std::string& file : files)
        if (isFile(file))
            entries.push_back(
                {file, AttachmentName(FileNameOf(file), job.Settings, job.ComputerName, job.ExceptionTime)});
    std::remove(job.Files.Archive.c_str());
    if (entries.empty() || job.Files.Archive.empty()) return {};
    std::string error;
    if (!WriteArchive(job.Files.Archive, entries, job.Options.ArchivePassword, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    job.FilesToSend = {job.Files.Archive};
    return job.Files.Archive;
}
