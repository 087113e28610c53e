/*
 * Delivers a report to a web bug tracker. Each tracker is a steps function run against one HTTP
 * session, and TTrackerDelivery wraps it as a delivery method. Send opens the connection, ties its
 * deadline and cancel check to the job, and fills a TTrackerSession with the title, the search
 * text and the first file to send. It then turns the steps' result into either success or a
 * failure with a text. The title and search text built here, along with NumberAfter and
 * RaiseOccurrence, let the steps find an earlier bug and raise its count.
 */
#include "crash/delivery/tracker_delivery.h"

#include "crash/delivery/delivery_texts.h"
#include "crash/ground/file_contents.h"
#include "crash/report/report_format.h"

namespace {

// The highest occurrence count. A title already at this count gets nullopt from RaiseOccurrence.
constexpr int kMaxOccurrence = 9999;

// The text of each result that records a failure.
std::size_t resultText(TTrackerResult result) {
    switch (result) {
    case trLoginFailed:
        return 148;
    case trProjectFailed:
        return 150;
    case trSearchFailed:
        return 149;
    case trInsertFailed:
        return 151;
    case trModifyFailed:
        return 152;
    default:
        // trDone and trBugClosed never reach this, because Send returns before asking for a text.
        return delivery_text::UnknownError;
    }
}

class TTrackerDelivery : public TDeliveryMethod {
public:
    using TSteps = TTrackerResult (*)(TTrackerSession&);
    explicit TTrackerDelivery(TSteps steps) : Steps_(steps) {}
    TDadeviActionCode Before() const override { return atSendingWeb; }
    TDadeviActionCode After() const override { return atSentWeb; }

    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        THTTPConnectionBase http;
        const TDadeviModuleOptions& options = job.Options;
        http.Open(options.WebUrl, options.ProxyHost, options.ProxyPort, options.ProxyUser,
                  options.ProxyPassword);
        http.Deadline = job.Deadline;
        // Lets a cancel in the progress window stop the steps. The lambda holds job by reference,
        // which stays valid because the connection lives only inside Send.
        http.Cancelled = [&job] { return job.Progress->Cancelled(); };
        TTrackerSession session{.Http = http,
                                .Options = options,
                                .Title = TrackerTitle(job.ProgramVersion, job.ExceptionClass, job.ReportId),
                                .SearchText = TrackerSearchText(job.ExceptionClass, job.ReportId),
                                .ExceptionMessage = job.ExceptionMessage,
                                .ArchiveName = {},
                                .ArchiveContent = {},
                                .Status = {}};
        // Only the first file to send is attached, and BuildReportArchive leaves at most the
        // archive there. An unreadable file gives empty content under the archive's name.
        if (!job.FilesToSend.empty()) {
            session.ArchiveName = AttachmentName(FileNameOf(job.FilesToSend.front()), job.Settings,
                                                 job.ComputerName, job.ExceptionTime);
            session.ArchiveContent = ReadFileContents(job.FilesToSend.front()).value_or("");
        }
        // Each step's text id is looked up in the job's texts and shown as the progress window's
        // status.
        session.Status = [&job](std::size_t text) { job.Progress->SetStatus(std::string(job.Text(text))); };
        const TTrackerResult result = Steps_(session);
        if (result == trDone) return std::nullopt;
        // A closed bug is not a failure. The progress window is closed first, and the result box
        // is shown only when that window had been open.
        if (result == trBugClosed) {
            const bool progressOpen = job.Progress->IsOpen();
            job.Progress->Close();
            if (progressOpen && job.ShowResultBox)
                job.ShowResultBox(std::string(job.Text(delivery_text::ReportCaption)),
                                  std::string(job.Text(delivery_text::BugClosed)), false);
            return std::nullopt;
        }
        std::string message = std::string(job.Text(resultText(result)));
        // The connection's own error, when there is one, is added after the result's text.
        if (!http.Error().empty()) message += " " + http.Error();
        return TDeliveryFailure{eeWebTrakerError, message};
    }

private:
    TSteps Steps_;
};

} // namespace

// Web modes 4, 5 and 6 select the three trackers' steps. Any other mode gives nullptr, meaning no
// tracker method.
std::unique_ptr<TDeliveryMethod> MakeTrackerDelivery(int webMode) {
    switch (webMode) {
    case 4:
        return std::make_unique<TTrackerDelivery>(&BugzillaSteps);
    case 5:
        return std::make_unique<TTrackerDelivery>(&FogBugzSteps);
    case 6:
        return std::make_unique<TTrackerDelivery>(&MantisSteps);
    default:
        return nullptr;
    }
}

std::string TrackerTitle(std::string_view version, std::string_view exceptionClass,
                         std::string_view reportId) {
    // Example: "2.1", "EAccessViolation", "R7" gives "[v2.1 - 1]: EAccessViolation (R7)". The 1 is
    // the occurrence count that RaiseOccurrence raises later.
    return "[v" + std::string(version) + " - 1]: " + TrackerSearchText(exceptionClass, reportId);
}

std::string TrackerSearchText(std::string_view exceptionClass, std::string_view reportId) {
    return std::string(exceptionClass) + " (" + std::string(reportId) + ")";
}

// Only the first marker counts. The result is empty when the marker is missing or no digit follows
// it; for example, "show_bug.cgi?id=42\"" gives "42".
std::string NumberAfter(std::string_view page, std::string_view marker) {
    const std::size_t found = page.find(marker);
    if (found == std::string_view::npos) return {};
    const std::size_t start = found + marker.size();
    std::size_t end = start;
    while (end < page.size() && page[end] >= '0' && page[end] <= '9')
        ++end;
    return std::string(page.substr(start, end - start));
}

// Example: "[v2.1 - 3]: X (R7)" gives "[v2.1 - 4]: X (R7)".
std::optional<std::string> RaiseOccurrence(const std::string& title) {
    const std::size_t dash = title.find(" - ");
    const std::size_t close = dash == std::string::npos ? dash : title.find(']', dash);
    // A title without " - " followed later by ']' is returned unchanged, so the caller still posts
    // it with the same title.
    if (close == std::string::npos) return title;
    const std::string digits = title.substr(dash + 3, close - dash - 3);
    // Allowing at most nine digits keeps std::stoi within the int range.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return title;
    const int occurrence = std::stoi(digits);
    // At the highest count, nullopt tells the caller to leave the bug unchanged.
    if (occurrence >= kMaxOccurrence) return std::nullopt;
    return title.substr(0, dash + 3) + std::to_string(occurrence + 1) + title.substr(close);
}
