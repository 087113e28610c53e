// FogBugz: log on, search also among closed cases, then open a new case with the archive or
// raise the occurrence number of the one found.
#include "crash/delivery/delivery_texts.h"
#include "crash/delivery/tracker_delivery.h"

namespace {

// Inputs that openNewCase and raiseFoundCase both copy unchanged from the loaded case form into
// their submit, so new and raised cases post the same hidden state.
constexpr const char* kCaseFields[] = {"command",          "dtTimeStamp",       "ixBug",
                                       "ixBugEventLatest", "ixPersonLastOwner", "ixDiscussTopic",
                                       "ixScreenshot",     "sOriginalTitle"};

// The case number of the first listed case.
std::string caseNumber(const std::string& page) {
    // The full edit link is tried first and any "ixBug=" on the page is the fallback. If both give
    // nothing, FogBugzSteps returns trModifyFailed.
    std::string number = NumberAfter(page, "default.asp?pg=pgEditBug&amp;command=edit&amp;ixBug=");
    return number.empty() ? NumberAfter(page, "ixBug=") : number;
}

// Two requests. The GET loads the new-case form, and the Copy calls below take their values from
// that page, so the multipart submit must follow it directly. Either request failing gives
// trInsertFailed.
TTrackerResult openNewCase(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    const TDadeviModuleOptions& options = session.Options;
    http.Next("default.asp", rkGet);
    http.AddField("command", "new");
    http.AddField("pg", "pgEditBug");
    if (!http.Post() || !http.PageIs("default.asp")) return trInsertFailed;
    http.Next("default.asp?pre=preSubmitBug", rkPostMultipart);
    for (const char* field : kCaseFields)
        http.CopyInput(field);
    http.AddField("sTitle", session.Title);
    http.AddField("sEvent", session.ExceptionMessage);
    http.ChooseOption("ixProject", options.TrackerProject);
    // The area option is named after project and category: project "App" and category "Crashes"
    // give "App: Crashes".
    http.ChooseOption("ixArea", options.TrackerProject + ": " + options.TrackerCategory);
    // With no assignee set, or one that is not among the options, the page's preselected person is
    // sent instead.
    if (options.TrackerAssignee.empty() || !http.ChooseOption("ixPersonAssignedTo", options.TrackerAssignee))
        http.CopySelected("ixPersonAssignedTo");
    http.CopySelected("ixCategory");
    http.CopySelected("ixFixFor");
    http.AddField("ixPriority", "1");
    http.CopyInput("sDueDate");
    http.CopyInput("sDueTime");
    http.AddField("hrsCurrEstNew", "");
    http.CopyInput("hrsElapsedNew");
    if (!session.ArchiveName.empty()) http.AddFile("File1", session.ArchiveName, session.ArchiveContent);
    // The insert counts only when the returned default.asp page contains a resolve link.
    if (!http.Post() || !http.PageIs("default.asp") || !http.PageContains("command=resolve"))
        return trInsertFailed;
    return trDone;
}

TTrackerResult raiseFoundCase(TTrackerSession& session, const std::string& bug) {
    THTTPConnectionBase& http = session.Http;
    session.Status(delivery_text::Modifying);
    http.Next("default.asp", rkGet);
    http.AddField("pg", "pgEditBug");
    http.AddField("command", "edit");
    http.AddField("ixBug", bug);
    if (!http.Post() || !http.PageContains("name=\"OK\"")) return trModifyFailed;
    const std::optional<std::string> title =
        RaiseOccurrence(http.Page().InputValue("sTitle").value_or(session.Title));
    // At 9999 the case is left untouched, and the delivery still counts as done.
    if (!title) return trDone;
    http.Next("default.asp?pre=preSubmitBug", rkPostMultipart);
    http.AddField("sTitle", *title);
    for (const char* field : kCaseFields)
        http.CopyInput(field);
    http.CopyFromPage("sEvent");
    for (const char* list :
         {"ixProject", "ixArea", "ixPersonAssignedTo", "ixCategory", "ixFixFor", "ixPriority"})
        http.CopySelected(list);
    for (const char* field : {"sDueDate", "sDueTime", "hrsCurrEstNew", "hrsElapsedNew"})
        http.CopyInput(field);
    if (!http.Post()) return trModifyFailed;
    // This is checked before the resolve link: a response offering the release-notes page gives
    // trBugClosed.
    if (http.PageContains("default.asp?pg=pgEditReleaseNotes")) return trBugClosed;
    return http.PageContains("command=resolve") ? trDone : trModifyFailed;
}

} // namespace

// Log on, search, then open a new case or raise the first one found. Each stage that fails returns
// its own result code and ends the sequence.
TTrackerResult FogBugzSteps(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    const TDadeviModuleOptions& options = session.Options;
    session.Status(delivery_text::Login);
    http.Next("default.asp", rkPostForm);
    http.AddField("pre", "preLogon");
    http.AddField("sPerson", options.TrackerUser);
    http.AddField("sPassword", options.TrackerPassword);
    http.AddField("fRememberPassword", "0");
    if (!options.TrackerExtraId.empty()) http.AddField("ID", options.TrackerExtraId);
    // A log-off link on the returned page is the proof of a session; without it the logon counts
    // as failed.
    if (!http.Post() || !http.PageIs("default.asp") || !http.PageContains("pre=preLogOff"))
        return trLoginFailed;

    session.Status(delivery_text::Searching);
    http.Next("default.asp", rkGet);
    http.AddField("pre", "preSearch");
    http.AddField("pg", "pgList");
    http.AddField("pgBack", "pgSearch");
    http.AddField("search", "1");
    // Closed cases are searched too, so a match among them is raised, and may end as trBugClosed,
    // instead of being filed again.
    http.AddField("bAlsoSearchClosedBugs", "ON");
    http.AddField("searchFor", session.SearchText);
    if (!http.Post() || !http.PageContains("searchFor=")) return trSearchFailed;

    // A match shows an edit link or an event link in the result list; neither means there is no
    // case yet.
    const bool found =
        http.PageContains("default.asp?pg=pgeditbug") || http.PageContains("default.asp?pgx=EV&amp;ixBug=");
    if (!found) return openNewCase(session);
    const std::string bug = caseNumber(http.Page().Html());
    return bug.empty() ? trModifyFailed : raiseFoundCase(session, bug);
}
