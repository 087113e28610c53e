// Bugzilla: log in on the bug entry page, search the product's bugs, then file a new bug and
// attach the archive, or raise the occurrence number of the one found.
#include "crash/delivery/delivery_texts.h"
#include "crash/delivery/tracker_delivery.h"

namespace {

// Opens the product's bug entry form, posts a new bug that takes the form's defaults plus the
// title and exception message, then attaches the archive. A failure before the entry form appears
// gives trProjectFailed; any later failure gives trInsertFailed.
TTrackerResult fileNewBug(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    http.Next("enter_bug.cgi", rkGet);
    http.AddField("product", session.Options.TrackerProject);
    // Without a form posting to post_bug.cgi on the page, no bug can be entered, so this counts as
    // a project failure.
    if (!http.Post() || !http.PageContains("action=\"post_bug.cgi\"")) return trProjectFailed;
    http.Next("post_bug.cgi", rkPostForm);
    // The lists and fields are copied from the entry page just fetched. Only the assignee, title,
    // comment and form name are set here.
    http.CopyInput("product");
    for (const char* list :
         {"version", "component", "rep_platform", "op_sys", "priority", "bug_severity", "target_milestone"})
        http.CopySelected(list);
    http.CopyFromPage("bug_status");
    http.AddField("assigned_to", session.Options.TrackerAssignee);
    for (const char* field : {"qa_contact", "cc", "estimated_time", "deadline", "bug_file_loc"})
        http.CopyInput(field);
    http.AddField("short_desc", session.Title);
    http.AddField("comment", session.ExceptionMessage);
    for (const char* field : {"keywords", "dependson", "blocked"})
        http.CopyInput(field);
    http.AddField("form_name", "enter_bug");
    // Success needs both the post_bug.cgi page and a link to the new bug, because the next step
    // may read the bug number from that link.
    if (!http.Post() || !http.PageIs("post_bug.cgi") || !http.PageContains("show_bug.cgi?id="))
        return trInsertFailed;
    const std::string bug =
        http.Page().InputValue("id").value_or(NumberAfter(http.Page().Html(), "show_bug.cgi?id="));
    http.Next("attachment.cgi", rkPostMultipart);
    http.AddField("bugid", bug);
    http.AddField("action", "insert");
    http.AddField("description", "FILE");
    http.AddField("contenttypemethod", "list");
    http.AddField("contenttypeselection", "application/octet-stream");
    http.AddField("contenttypeentry", "");
    for (const char* flag : {"flag_type-1", "flag_type-2", "flag_type-3", "flag_type-4"})
        http.AddField(flag, "X");
    http.AddField("comment", "");
    // Without an archive name, the attachment form is still posted, just with no file.
    if (!session.ArchiveName.empty()) http.AddFile("data", session.ArchiveName, session.ArchiveContent);
    if (!http.Post() || !http.PageIs("attachment.cgi")) return trInsertFailed;
    return trDone;
}

// Opens the found bug and, unless it is closed, posts it back with the occurrence count in its
// title raised by one, carrying over the bug's other fields.
TTrackerResult raiseFoundBug(TTrackerSession& session, const std::string& bug) {
    THTTPConnectionBase& http = session.Http;
    session.Status(delivery_text::Modifying);
    http.Next("show_bug.cgi", rkGet);
    http.AddField("id", bug);
    if (!http.Post() || !http.PageContains("name=\"form_name\"")) return trModifyFailed;
    // A reopen choice on the page means the bug is closed. It is left as it is and reported as
    // trBugClosed.
    if (http.PageContains("value=\"reopen\"")) return trBugClosed;
    const std::optional<std::string> title =
        RaiseOccurrence(http.Page().InputValue("short_desc").value_or(session.Title));
    if (!title) return trDone;
    http.Next("process_bug.cgi", rkPostForm);
    http.AddField("short_desc", *title);
    for (const char* field : {"delta_ts", "longdesclength", "id", "alias"})
        http.CopyInput(field);
    for (const char* list : {"product", "component", "rep_platform", "op_sys", "version", "priority",
                             "bug_severity", "target_milestone"})
        http.CopySelected(list);
    for (const char* field : {"newcc", "cc", "qa_contact", "bug_file_loc", "status_whiteboard", "keywords"})
        http.CopyFromPage(field);
    http.AddField("flag_type-6", "X");
    for (const char* field : {"requestee_type-6", "dependson", "blocked"})
        http.CopyInput(field);
    // The remaining fields are copied from the page, so the post changes only the title.
    http.CopyTextArea("comment");
    http.AddField("knob", "none");
    http.CopySelected("resolution");
    for (const char* field : {"dup_id", "assigned_to", "form_name"})
        http.CopyInput(field);
    if (!http.Post() || !http.PageIs("process_bug.cgi") || !http.PageContains("show_bug.cgi?id="))
        return trModifyFailed;
    return trDone;
}

} // namespace

// Logs in, searches the product's bugs of every status for the search text, then either files a
// new bug or raises the count of the first bug the results link to.
TTrackerResult BugzillaSteps(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    const TDadeviModuleOptions& options = session.Options;
    session.Status(delivery_text::Login);
    http.Next("enter_bug.cgi", rkPostForm);
    http.AddField("project", options.TrackerProject);
    http.AddField("Bugzilla_login", options.TrackerUser);
    http.AddField("Bugzilla_password", options.TrackerPassword);
    // Landing on enter_bug.cgi with a relogin link means the login was refused.
    if (!http.Post() || (http.PageIs("enter_bug.cgi") && http.PageContains("relogin.cgi")))
        return trLoginFailed;

    session.Status(delivery_text::Searching);
    http.Next("buglist.cgi", rkGet);
    http.AddField("query_format", "specific");
    http.AddField("order", "relevance desc");
    http.AddField("bug_status", "__all__");
    http.AddField("product", options.TrackerProject);
    http.AddField("content", session.SearchText);
    // A link to query.cgi marks a result page, even an empty one. Without it, the search itself
    // failed.
    if (!http.Post() || !http.PageContains("href=\"query.cgi?")) return trSearchFailed;

    // Results are ordered by relevance, so the first bug link is the closest match. No link means
    // no match, and a new bug is filed.
    const std::string bug = NumberAfter(http.Page().Html(), "show_bug.cgi?id=");
    return bug.empty() ? fileNewBug(session) : raiseFoundBug(session, bug);
}
