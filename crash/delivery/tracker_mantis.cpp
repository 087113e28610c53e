// Mantis: log in, select the project, search for the report, then report a new bug with the
// archive or raise the occurrence number of the one found.
#include "crash/delivery/delivery_texts.h"
#include "crash/delivery/tracker_delivery.h"

namespace {

// Loads the advanced report page, which must offer a file input, then posts its form as multipart.
// Either step failing gives trInsertFailed.
TTrackerResult reportNewBug(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    http.Next("bug_report_advanced_page.php", rkGet);
    if (!http.Post() || !http.PageContains("name=\"file\" type=\"file\"")) return trInsertFailed;
    http.Next("bug_report.php", rkPostMultipart);
    http.CopyInput("m_id");
    http.CopyInput("project_id");
    // The results of these two choices are not checked, unlike the project choice in MantisSteps.
    http.ChooseOption("handler_id", session.Options.TrackerAssignee);
    http.ChooseOption("category", session.Options.TrackerCategory);
    http.AddField("reproducibility", "10");
    http.CopySelected("severity");
    http.CopySelected("priority");
    for (const char* field : {"platform", "os", "os_build", "build"})
        http.CopyInput(field);
    http.AddField("summary", session.Title);
    http.AddField("description", session.ExceptionMessage);
    http.AddField("steps_to_reproduce", "");
    http.AddField("additional_info", "");
    http.AddField("view_state", "10");
    http.CopyInput("report_stay");
    if (!session.ArchiveName.empty()) http.AddFile("file", session.ArchiveName, session.ArchiveContent);
    // Success means staying on bug_report.php with a link to a bug's view page.
    if (!http.Post() || !http.PageIs("bug_report.php") || !http.PageContains("href=\"view.php?id="))
        return trInsertFailed;
    return trDone;
}

// Loads the bug's update page and stops on a closed status. Otherwise it posts the update form
// with the summary's occurrence number raised.
TTrackerResult raiseFoundBug(TTrackerSession& session, const std::string& bug) {
    THTTPConnectionBase& http = session.Http;
    session.Status(delivery_text::Modifying);
    http.Next("bug_update_page.php", rkGet);
    http.AddField("bug_id", bug);
    if (!http.Post() || !http.PageContains("name=\"severity\"")) return trModifyFailed;
    const TFormPage& page = http.Page();
    // The status is read from its selection list, else from an input of that name, else it is
    // empty, which does not count as closed.
    const std::string status = page.SelectedOption("status").value_or(page.InputValue("status").value_or(""));
    // These two status values end the attempt as trBugClosed and leave the bug unchanged.
    if (status == "80" || status == "90") return trBugClosed;
    const std::optional<std::string> summary =
        RaiseOccurrence(page.InputValue("summary").value_or(session.Title));
    // A summary already at 9999 is left as it is, and the delivery counts as done.
    if (!summary) return trDone;
    http.Next("bug_update.php", rkPostForm);
    http.AddField("bug_id", bug);
    http.AddField("summary", *summary);
    // Copied from the page before the next request replaces it.
    for (const char* field :
         {"update_mode", "category", "severity", "reproducibility", "reporter_id", "view_state", "handler_id",
          "priority", "resolution", "description", "additional_information", "bugnote_text"})
        http.CopyFromPage(field);
    if (!http.Post() || !http.PageIs("bug_update.php") || !http.PageContains("href=\"view.php?id="))
        return trModifyFailed;
    return trDone;
}

} // namespace

// Log in, select the project, search, then report or raise. Each stage maps its failure to its own
// result code and stops there.
TTrackerResult MantisSteps(TTrackerSession& session) {
    THTTPConnectionBase& http = session.Http;
    const TDadeviModuleOptions& options = session.Options;
    session.Status(delivery_text::Login);
    http.Next("login.php", rkPostForm);
    // The return target makes a good login land on the project selection page, whose project_id
    // list is the proof of success.
    http.AddField("return", "login_select_proj_page.php");
    http.AddField("username", options.TrackerUser);
    http.AddField("password", options.TrackerPassword);
    if (!http.Post() || !http.PageIs("login_select_proj_page.php") ||
        !http.PageContains("name=\"project_id\""))
        return trLoginFailed;

    session.Status(delivery_text::SelectProject);
    http.Next("set_project.php", rkPostForm);
    // A project name missing from the list fails before anything is posted.
    if (!http.ChooseOption("project_id", options.TrackerProject)) return trProjectFailed;
    // The project must appear as option text on my_view_page.php, after ">" or a space: "App"
    // matches ">App</option>" or " App</option>".
    if (!http.Post() || !http.PageIs("my_view_page.php") ||
        !(http.PageContains(">" + options.TrackerProject + "</option>") ||
          http.PageContains(" " + options.TrackerProject + "</option>")))
        return trProjectFailed;

    session.Status(delivery_text::Searching);
    http.Next("view_all_set.php?f=3", rkPostForm);
    http.AddField("type", "1");
    http.AddField("page_number", "1");
    http.AddField("view_type", "simple");
    http.AddField("search", session.SearchText);
    // The result page counts as a search page only if it offers a filter reset, as a button or as
    // the "[Reset Filter]" text.
    if (!http.Post() || !http.PageIs("view_all_bug_page.php") ||
        !(http.PageContains("name=\"reset_query_button\"") || http.PageContains("[Reset Filter]")))
        return trSearchFailed;

    // The first update link on the result page names the bug to raise; if there is none, a new
    // report is filed.
    const std::string bug = NumberAfter(http.Page().Html(), "bug_update_page.php?bug_id=");
    return bug.empty() ? reportNewBug(session) : raiseFoundBug(session, bug);
}
