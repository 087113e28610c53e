#pragma once

// Filing the report in a bug tracker (WebMode 4 Bugzilla, 5 FogBugz, 6 Mantis): one form
// client, and per tracker the fixed sequence of its pages.
//   crash/delivery/tracker_delivery.h: TTrackerResult, TTrackerSession, MakeTrackerDelivery,
//   TrackerTitle, TrackerSearchText, NumberAfter, RaiseOccurrence, MantisSteps, BugzillaSteps, FogBugzSteps.

#include "crash/delivery/delivery_method.h"
#include "crash/net/http_form_client.h"

#include <functional>
#include <optional>
#include <string>

enum TTrackerResult {
    trDone = 0,
    trBugClosed = 1,
    trUnknownError = 2,
    trLoginFailed = 3,
    trProjectFailed = 4,
    trSearchFailed = 5,
    trInsertFailed = 6,
    trModifyFailed = 7,
};

struct TTrackerSession {
    THTTPConnectionBase& Http;
    const TDadeviModuleOptions& Options;
    std::string Title;            // "[v1.0.0.0 - 1]: EAccessViolation (1A2B)"
    std::string SearchText;       // "EAccessViolation (1A2B)"
    std::string ExceptionMessage; // the new bug's description
    std::string ArchiveName;      // empty when there is no archive
    std::string ArchiveContent;
    std::function<void(std::size_t text)> Status;
};

std::unique_ptr<TDeliveryMethod> MakeTrackerDelivery(int webMode);

std::string TrackerTitle(std::string_view version, std::string_view exceptionClass,
                         std::string_view reportId);
std::string TrackerSearchText(std::string_view exceptionClass, std::string_view reportId);
// The digits right after the first place of the marker on the page (the first listed bug).
std::string NumberAfter(std::string_view page, std::string_view marker);
// The title with its occurrence number (after " - ", up to "]") raised by one; nullopt when
// it is 9999 already (the bug is then left as it is). A title without a number is kept.
std::optional<std::string> RaiseOccurrence(const std::string& title);

TTrackerResult MantisSteps(TTrackerSession& session);
TTrackerResult BugzillaSteps(TTrackerSession& session);
TTrackerResult FogBugzSteps(TTrackerSession& session);
