/*
 * Drives one libcurl easy handle through a browser-like form conversation with one site. Open
 * fixes the site's base address and the handle's options once. Each request then runs Next, then
 * the Add, Copy and Choose calls that fill Fields_ (the Copy calls read Page_, the answer to the
 * previous Post), then Post, which encodes the fields by kind, performs the transfer and replaces
 * Page_ and EffectiveUrl_ with the answer. PageName, PageIs and PageContains inspect that last
 * answer, and Post reports Missing_ as its reason when there is no handle.
 */
#include "crash/net/http_form_client.h"

#include "crash/net/socket_client.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>

// After the library's headers: its calls below open it when first needed.
#include "crash/net/lazy_curl.h"

namespace {

// Base time-out after SocketTimeout adjusts it: it limits the connect in Open, and four times it
// caps each whole transfer in Post.
constexpr std::chrono::milliseconds kTrackerTimeout(30000);
// Used when a proxy host is given with port 0.
constexpr int kDefaultProxyPort = 8080;

// Write callback: it appends each chunk to the std::string given as WRITEDATA and returns the full
// byte count, because curl aborts the transfer on any smaller count.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* page) {
    static_cast<std::string*>(page)->append(data, size * count);
    return size * count;
}

// Progress callback given &Cancelled. A nonzero return makes curl abort the running transfer, and
// an empty std::function counts as not cancelled.
int cancelCheck(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& asked = *static_cast<const std::function<bool()>*>(cancelled);
    return asked && asked() ? 1 : 0;
}

// Percent-encodes with the handle and copies curl's buffer before curl_free releases it; a null
// result from curl_easy_escape becomes an empty string.
std::string urlEncoded(CURL* curl, std::string_view text) {
    char* encoded = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string out = encoded ? encoded : "";
    curl_free(encoded);
    return out;
}

} // namespace

THTTPConnectionBase::THTTPConnectionBase() {
    // Without curl every request fails with the loader's reason (see Post).
    if (!LoadOptionalLibrary(EOptionalLibrary::Curl, &Missing_)) return;
    // curl_global_init must run once per process before handles are used; call_once keeps
    // constructors on several threads from repeating it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Curl_ = curl_easy_init();
}

THTTPConnectionBase::~THTTPConnectionBase() {
    if (Curl_) curl_easy_cleanup(static_cast<CURL*>(Curl_));
}

void THTTPConnectionBase::Open(const std::string& url, const std::string& proxyHost, int proxyPort,
                               const std::string& proxyUser, const std::string& proxyPassword) {
    Base_ = url;
    if (!Base_.empty() && Base_.back() != '/') Base_ += '/';
    CURL* curl = static_cast<CURL*>(Curl_);
    if (!curl) return;
    // The login lives in the session's cookies.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "DadeviLog");
    // Keeps curl from using signals for its time-outs, which matters when several threads make
    // requests.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const auto timeout = SocketTimeout(kTrackerTimeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // A non-empty SSL_CERT_FILE replaces the default certificate authority bundle.
    if (const char* authorities = std::getenv("SSL_CERT_FILE"); authorities && *authorities)
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities);
    if (!proxyHost.empty()) {
        // Host "proxy" with port 0 gives "proxy:8080".
        const int port = proxyPort == 0 ? kDefaultProxyPort : proxyPort;
        curl_easy_setopt(curl, CURLOPT_PROXY, (proxyHost + ":" + std::to_string(port)).c_str());
        // Credentials are set when either the user or the password is non-empty.
        if (!proxyUser.empty() || !proxyPassword.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
        }
    }
}

void THTTPConnectionBase::Next(std::string_view page, TRequestKind kind) {
    // The page is appended as given, query included, e.g. "view_all_set.php?f=3".
    PageUrl_ = Base_ + std::string(page);
    Kind_ = kind;
    Fields_.clear();
}

void THTTPConnectionBase::AddField(std::string_view name, std::string_view value) {
    Fields_.push_back({std::string(name), std::string(value), "", false});
}

void THTTPConnectionBase::AddFile(std::string_view name, std::string_view fileName, std::string content) {
    Fields_.push_back({std::string(name), std::move(content), std::string(fileName), true});
}

void THTTPConnectionBase::CopyInput(std::string_view name) {
    if (auto value = Page_.InputValue(name)) AddField(name, *value);
}

void THTTPConnectionBase::CopyTextArea(std::string_view name) {
    if (auto value = Page_.TextAreaValue(name)) AddField(name, *value);
}

void THTTPConnectionBase::CopySelected(std::string_view name) {
    if (auto value = Page_.SelectedOption(name)) AddField(name, *value);
}

// The first kind found wins: an input, then a list's selected option, then a text area.
void THTTPConnectionBase::CopyFromPage(std::string_view name) {
    if (auto value = Page_.InputValue(name)) return AddField(name, *value);
    if (auto value = Page_.SelectedOption(name)) return AddField(name, *value);
    CopyTextArea(name);
}

bool THTTPConnectionBase::ChooseOption(std::string_view listName, std::string_view text,
                                       std::string_view fieldName) {
    const std::optional<std::string> value = Page_.OptionWithText(listName, text);
    if (!value) return false;
    // An empty fieldName posts the value under the list's own name.
    AddField(fieldName.empty() ? listName : fieldName, *value);
    return true;
}

bool THTTPConnectionBase::Post() {
    CURL* curl = static_cast<CURL*>(Curl_);
    // Cleared first so a successful Post leaves Error() empty.
    Error_.clear();
    if (!curl) {
        Error_ = !Missing_.empty() ? Missing_ : curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    std::string query;
    // File fields never enter the query; they travel only as multipart parts.
    for (const TField& field : Fields_)
        if (!field.IsFile)
            query += (query.empty() ? "" : "&") + urlEncoded(curl, field.Name) + "=" +
                     urlEncoded(curl, field.Value);
    std::string url = PageUrl_;
    curl_mime* mime = nullptr;
    // The handle keeps the method of the previous request, so each Post first resets to GET before
    // rkPostForm or rkPostMultipart overrides it.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (Kind_ == rkGet) {
        // "a.php?f=3" with query "x=1" becomes "a.php?f=3&x=1".
        if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    } else if (Kind_ == rkPostForm) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // COPYPOSTFIELDS makes curl keep its own copy, so the local query may die before the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, query.c_str());
    } else {
        // Every field becomes a part, plain ones too; only file parts get a file name and the
        // octet-stream type.
        mime = curl_mime_init(curl);
        for (const TField& field : Fields_) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, field.Name.c_str());
            curl_mime_data(part, field.Value.data(), field.Value.size());
            if (field.IsFile) {
                curl_mime_filename(part, field.FileName.c_str());
                curl_mime_type(part, "application/octet-stream");
            }
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    }
    std::string page;
    // Zeroed so an empty buffer after the transfer means curl wrote no message.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Each request within the time-out, all of them within the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    const auto timeout = SocketTimeout(kTrackerTimeout).count() * 4;
    // Clamped to at least 1 ms because 0 means no limit to curl: with a 30000 ms time-out the cap
    // is 120000 ms, a deadline 5000 ms away gives 5000, and a passed deadline gives 1.
    curl_easy_setopt(
        curl, CURLOPT_TIMEOUT_MS,
        static_cast<long>(std::max<std::int64_t>(1, std::min<std::int64_t>(timeout, left.count()))));
    // curl calls the progress callback only while NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &cancelCheck);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &Cancelled);
    const CURLcode result = curl_easy_perform(curl);
    // The mime structure and the error buffer are detached before they are freed or leave scope,
    // so the next request finds no dangling pointers in the handle.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (mime) curl_mime_free(mime);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // The address after redirects, or the requested one when curl gives none.
    EffectiveUrl_ = effective ? effective : url;
    // Replaced even on failure, so Copy calls after a failed Post read whatever partial answer
    // came, possibly an empty one.
    Page_ = TFormPage(std::move(page));
    Fields_.clear();
    if (result != CURLE_OK) {
        // curl's detailed message is preferred over the generic text for the code.
        Error_ = error[0] != '\0' ? error : curl_easy_strerror(result);
        return false;
    }
    return true;
}

std::string THTTPConnectionBase::PageName() const {
    std::string path = EffectiveUrl_.substr(0, EffectiveUrl_.find_first_of("?#"));
    return path.substr(path.rfind('/') + 1);
}

bool THTTPConnectionBase::PageIs(std::string_view name) const {
    const std::string page = PageName();
    // Equal sizes plus containment make a case-insensitive equality test.
    if (page.size() != name.size()) return false;
    return ContainsWithoutCase(page, name);
}

bool THTTPConnectionBase::PageContains(std::string_view text) const {
    return ContainsWithoutCase(Page_.Html(), text);
}
