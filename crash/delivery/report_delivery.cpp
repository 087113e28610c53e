#include "crash/delivery/report_delivery.h"

#include "crash/delivery/delivery_method.h"
#include "crash/delivery/delivery_texts.h"
#include "crash/delivery/report_archive.h"
#include "crash/log/log_file.h"
#include "crash/log/xml_copy.h"
#include "crash/net/socket_client.h"
#include "crash/report/report_format.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

// A handler that asks for another try every time would hold the delivery for ever.
constexpr int kMaxTries = 10;
// Enough for a large archive on a slow line; a server that trickles is cut off by then.
constexpr std::chrono::milliseconds kDeliveryTimeLimit(120'000);
// A large archive on a slow line gets more time: a second for each 32 KiB it sends.
constexpr std::uintmax_t kSlowestLineBytesPerSecond = 32 * 1024;

// The time of one try: the limit, and more for what it has to send.
std::chrono::milliseconds timeFor(const TDeliveryJob& job) {
    std::uintmax_t bytes = job.Options.ReportInBody ? job.TextToSend.size() : 0;
    std::error_code error;
    for (const std::string& file : job.FilesToSend)
        if (const std::uintmax_t size = fs::file_size(file, error); !error) bytes += size;
    return DeliveryTimeLimit() + std::chrono::milliseconds(bytes * 1000 / kSlowestLineBytesPerSecond);
}

void writeXmlCopy(const TDeliveryJob& job) {
    std::string error;
    if (job.Settings.SendFlag(sfSendWholeLog)) {
        TLogFile log;
        if (log.Open(job.LogFileName)) WriteXmlCopy(log, job.Files.XmlCopy, job.Settings);
        return;
    }
    WritePrivateFile(job.Files.XmlCopy, ReportsToXml({job.ReportText}, job.Settings), error);
}

void writeDeliveryFiles(const TDeliveryJob& job) {
    WriteLogCopy(job.Files.LogCopy, job.TextToSend, job.Settings.SendFlag(sfSendWholeLog));
    if (job.Settings.SendFlag(sfSendXmlCopy)) writeXmlCopy(job);
}

// Runs one method with its events: a veto skips it (which is no failure), a failure is
// recorded and tried again while a handler of the error event asks for it.
bool runMethod(TDeliveryJob& job, TDeliveryMethod& method) {
    TEventDelivery events{job.Record, job.RunInRaisingThread};
    if (!DeliverActionNotify(events, method.Before())) return true;
    bool sent = false;
    for (int tries = 1;; ++tries) {
        job.Deadline = std::chrono::steady_clock::now() + timeFor(job);
        if (job.DeadlineSet) job.DeadlineSet(job.Deadline);
        if (method.ShowsProgress()) job.Progress->Show();
        std::optional<TDeliveryFailure> failure = method.Send(job);
        // Recorded while the window is open: it shows the failure once it has closed.
        if (failure && !failure->Recorded)
            RecordFailure(failure->Code, job.ExceptionAddress, failure->Message);
        job.Progress->Close();
        if (job.DeadlineSet) job.DeadlineSet({});
        if (!failure) {
            sent = true;
            break;
        }
        if (!DeliverErrorNotify(events, method.After()) || tries == kMaxTries) break;
    }
    DeliverActionNotify(events, method.After());
    return sent;
}

} // namespace

std::chrono::milliseconds DeliveryTimeLimit() {
    return TimeFromEnvironment("DADEVI_DELIVERY_TIME_LIMIT_MS", kDeliveryTimeLimit);
}

bool DeliverJob(TDeliveryJob& job) {
    job.FilesToSend.clear();
    writeDeliveryFiles(job);
    bool delivered = true;
    std::unique_ptr<TDeliveryMethod> mail = MailMethodOf(job.Options.MailMode);
    std::unique_ptr<TDeliveryMethod> web = WebMethodOf(job.Options.WebMode);
    if (mail) {
        BuildReportArchive(job, job.Options.ReportInBody);
        delivered = runMethod(job, *mail) && delivered;
    }
    if (web) {
        // The e-mail's archive lacks the log copy when the report went in the body.
        if (!mail || job.Options.ReportInBody) BuildReportArchive(job, false);
        delivered = runMethod(job, *web) && delivered;
    }
    if (!delivered) {
        if (job.Options.ThreadFlag(tfClipboardOnFailedDelivery) && job.CopyToClipboard)
            job.CopyToClipboard(job.ReportText);
        if (job.Options.ThreadFlag(tfKeepFailedArchive)) KeepFailedArchive(job);
    }
    if (job.Settings.SendFlag(sfShowResultBox) && job.ShowResultBox)
        job.ShowResultBox(
            std::string(job.Text(delivery_text::ReportCaption)),
            std::string(job.Text(delivered ? delivery_text::SentSuccessfully : delivery_text::SendingFailed)),
            delivered);
    DeleteDeliveryFiles(job.Files);
    return delivered;
}

void KeepFailedArchive(const TDeliveryJob& job) {
    std::error_code error;
    if (job.Files.Archive.empty() || !fs::is_regular_file(job.Files.Archive, error)) return;
    const fs::path folder = fs::path(job.LogFileName).parent_path();
    // A name of its own: an earlier kept archive is never replaced.
    const std::string name =
        AttachmentName(FileNameOf(job.Files.Archive), job.Settings, job.ComputerName, job.ExceptionTime);
    const fs::path kept = folder / NameOfItsOwn(name);
    fs::rename(job.Files.Archive, kept, error);
    if (error) {
        // Another file system: copied, then the temporary one goes with the other files.
        fs::copy_file(job.Files.Archive, kept, error);
        if (error) return;
    }
    // Only the archives kept here count (the archive's name with its suffixes and marks;
    // earlier versions kept them without the mark), never the user's own ".zip" files.
    const std::string stem = fs::path(FileNameOf(job.Files.Archive)).stem().string();
    const std::regex own(stem + "([._-].*)?\\.zip", std::regex::icase);
    std::vector<std::pair<fs::file_time_type, fs::path>> archives;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (entry.path() == kept || !std::regex_match(file, own) || !entry.is_regular_file(error)) continue;
        archives.emplace_back(entry.last_write_time(error), entry.path());
    }
    // Oldest first; the one just kept stays whatever its time says.
    std::sort(archives.begin(), archives.end());
    for (std::size_t i = 0; i + kKeptArchives - 1 < archives.size(); ++i)
        fs::remove(archives[i].second, error);
}
