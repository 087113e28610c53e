#pragma once

// The form client the tracker deliveries drive: it opens pages of one site, fills forms from
// the last page it read, and posts them as a browser would (cookies kept, 302 followed with
// GET).
//   crash/net/http_form_client.h: THTTPConnectionBase, TRequestKind.

#include "crash/net/form_page.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum TRequestKind { rkGet, rkPostForm, rkPostMultipart };

class THTTPConnectionBase {
public:
    THTTPConnectionBase();
    ~THTTPConnectionBase();
    THTTPConnectionBase(const THTTPConnectionBase&) = delete;
    THTTPConnectionBase& operator=(const THTTPConnectionBase&) = delete;

    // The site's address (its pages are relative to it), through a proxy when the host is
    // set (a port of 0 meaning 8080).
    void Open(const std::string& url, const std::string& proxyHost = "", int proxyPort = 0,
              const std::string& proxyUser = "", const std::string& proxyPassword = "");

    // The next request: a page of the site ("login.php", "view_all_set.php?f=3") and its kind;
    // clears the fields.
    void Next(std::string_view page, TRequestKind kind);
    void AddField(std::string_view name, std::string_view value);
    void AddFile(std::string_view name, std::string_view fileName, std::string content);
    // Fields copied from the last page read: an input's value, a text area's text, the
    // selected option of a list; nothing is added when the page has no such control.
    void CopyInput(std::string_view name);
    void CopyTextArea(std::string_view name);
    void CopySelected(std::string_view name);
    // The page's control of that name, whichever kind it is: an input, a list, a text area.
    void CopyFromPage(std::string_view name);
    // The field set to the value of the list's option with that visible text; false when the
    // last page has no such option.
    bool ChooseOption(std::string_view listName, std::string_view text, std::string_view fieldName = {});

    // Sends the request; false with the reason in Error() when no answer came.
    bool Post();

    // The last part of the answer's address, without its query.
    std::string PageName() const;
    bool PageIs(std::string_view name) const;
    bool PageContains(std::string_view text) const;
    const TFormPage& Page() const { return Page_; }
    const std::string& Error() const { return Error_; }

    // The end of the whole conversation, however slowly the site answers, and the user's
    // cancel, asked while a request waits.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> Cancelled;

private:
    struct TField {
        std::string Name;
        std::string Value;
        std::string FileName; // set for a file
        bool IsFile = false;
    };

    void* Curl_;
    std::string Base_;
    std::string PageUrl_;
    TRequestKind Kind_ = rkGet;
    std::vector<TField> Fields_;
    TFormPage Page_{""};
    std::string EffectiveUrl_;
    std::string Error_;
    std::string Missing_; // why curl could not be opened, when it could not
};
