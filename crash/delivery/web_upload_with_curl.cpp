/*
 * Sends the report through libcurl, either as one multipart HTTP(S) POST of the custom web fields
 * and attachment files, or as one FTP(S) upload per attachment. Both methods first turn the
 * settings' URL into a TTarget, with a nonzero port and nonempty credentials from the settings
 * overriding the URL's. They then configure a TCurl handle through setCommon and run it, with
 * TUploadSource feeding the body in pieces and TIdleWatch aborting on silence, deadline or cancel.
 * TResponseLines collects the header lines, whose status text or last FTP line becomes the failure
 * message. Only an HTTP 200 counts as success, and FTP stops at the first failed file.
 */
#include "crash/delivery/web_upload.h"

#include "crash/ground/file_contents.h"
#include "crash/delivery/report_archive.h"
#include "crash/net/base64.h"
#include "crash/net/socket_client.h"
#include "crash/report/report_format.h"

#include <algorithm>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>
#include <random>

// After the library's headers: its calls below open it when first needed.
#include "crash/net/lazy_curl.h"

namespace {

// This is the largest piece TUploadSource::Read hands curl per call, so progress moves at least
// every 1024 bytes.
constexpr std::size_t kChunk = 1024;
constexpr std::chrono::milliseconds kWebTimeout(30000);

void initialiseCurl() {
    // std::call_once runs the global init a single time, even when deliveries start on several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The request body handed to curl in chunks, with the progress after each.
struct TUploadSource {
    std::string_view Data;
    std::size_t Sent = 0;
    TDeliveryProgress* Progress = nullptr;

    // Copies the smallest of curl's buffer, kChunk and what is left; returning 0 tells curl the
    // body has ended. A 2500-byte body goes out as 1024, 1024 and 452 bytes, with progress 40, 81
    // and 100.
    static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* source) {
        auto& self = *static_cast<TUploadSource*>(source);
        const std::size_t chunk = std::min({size * count, kChunk, self.Data.size() - self.Sent});
        std::copy_n(self.Data.data() + self.Sent, chunk, buffer);
        self.Sent += chunk;
        // The empty check keeps the percentage from dividing by zero; an empty body just returns 0
        // at once.
        if (self.Progress && !self.Data.empty())
            self.Progress->SetPosition(static_cast<int>(self.Sent * 100 / self.Data.size()));
        return chunk;
    }
};

// The status line of the last response (after a proxy's own, a redirect's) and the last
// line an FTP server said.
struct TResponseLines {
    std::string StatusText;
    std::string LastLine;

    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* lines) {
        auto& self = *static_cast<TResponseLines*>(lines);
        // curl passes one header line per call, ending in CRLF. The blank line that closes a
        // header block is skipped, so LastLine keeps the last real line.
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.empty()) return size * count;
        self.LastLine = line;
        if (line.starts_with("HTTP/")) {
            // "HTTP/1.1 404 Not Found": the text after the code.
            const std::size_t code = line.find(' ');
            // A status line without a second space, such as "HTTP/2 200", leaves StatusText empty.
            const std::size_t text = code == std::string::npos ? code : line.find(' ', code + 1);
            self.StatusText = text == std::string::npos ? std::string() : line.substr(text + 1);
        }
        return size * count;
    }
};

// Response bodies are read and dropped; returning the full size keeps curl from treating the write
// as failed.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Owns one easy handle and its header list and frees each once; copying is deleted so neither can
// be freed twice. Handle is null when curl_easy_init fails, which each Send checks before use.
struct TCurl {
    TCurl() : Handle(curl_easy_init()) {}
    ~TCurl() {
        if (Headers) curl_slist_free_all(Headers);
        if (Handle) curl_easy_cleanup(Handle);
    }
    TCurl(const TCurl&) = delete;
    TCurl& operator=(const TCurl&) = delete;
    // The list must outlive curl_easy_perform, because CURLOPT_HTTPHEADER keeps only the pointer.
    void AddHeader(const std::string& header) { Headers = curl_slist_append(Headers, header.c_str()); }

    CURL* Handle;
    curl_slist* Headers = nullptr;
    // curl fills this on failure; starting zeroed lets curlText tell whether curl wrote anything.
    char Error[CURL_ERROR_SIZE] = {};
};

// "HTTP error code: 404 (Not Found)"
std::string errorText(const char* protocol, long code, const std::string& text) {
    return std::string(protocol) + " error code: " + std::to_string(code) +
           (text.empty() ? "" : " (" + text + ")");
}

// The target with the settings' port, user and password in place of the URL's own.
struct TTarget {
    std::string Scheme;
    std::string Url; // scheme, host, port and path, without the user
    std::string Host;
    std::string Path;
    std::string User;
    std::string Password;
};

// The scheme a URL was written with ("https" of "https://host/"), empty without one.
std::string schemeOf(const std::string& url) {
    const std::size_t end = url.find("://");
    if (end == std::string::npos) return {};
    std::string scheme = url.substr(0, end);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return scheme;
}

// The scheme the URL was written with decides (an "https://" URL never goes in clear); the
// method's own applies to a URL without one.
std::optional<TTarget> targetOf(const TDadeviModuleOptions& options, const char* scheme) {
    CURLU* url = curl_url();
    std::optional<TTarget> target;
    const std::string written = schemeOf(options.WebUrl);
    const std::string full = written.empty() ? scheme + std::string("://") + options.WebUrl : options.WebUrl;
    // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so the FTP method can refuse a wrong one
    // with its own error. A parse failure returns nullopt.
    if (curl_url_set(url, CURLUPART_URL, full.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        if (options.WebPort != 0)
            curl_url_set(url, CURLUPART_PORT, std::to_string(options.WebPort).c_str(), 0);
        auto part = [&](CURLUPart which, unsigned int flags = 0) {
            char* value = nullptr;
            std::string text;
            if (curl_url_get(url, which, &value, flags) == CURLUE_OK && value) text = value;
            curl_free(value);
            return text;
        };
        target = TTarget{};
        // "user:p%40ss@" in a URL is the password "p@ss".
        target->User = options.WebUser.empty() ? part(CURLUPART_USER, CURLU_URLDECODE) : options.WebUser;
        target->Password =
            options.WebPassword.empty() ? part(CURLUPART_PASSWORD, CURLU_URLDECODE) : options.WebPassword;
        target->Scheme = part(CURLUPART_SCHEME);
        // The credentials are cleared before Url is read, so they never travel inside the URL
        // string.
        curl_url_set(url, CURLUPART_USER, nullptr, 0);
        curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
        target->Url = part(CURLUPART_URL);
        target->Host = part(CURLUPART_HOST);
        target->Path = part(CURLUPART_PATH);
    }
    curl_url_cleanup(url);
    return target;
}

// The proxy of the settings, which local names (without a dot) bypass; without one, curl
// follows the system's proxy variables.
void setProxy(TCurl& curl, const TDadeviModuleOptions& options, const std::string& host) {
    if (options.ProxyHost.empty()) return;
    curl_easy_setopt(curl.Handle, CURLOPT_PROXY,
                     (options.ProxyHost + ":" + std::to_string(options.ProxyPort)).c_str());
    if (host.find('.') == std::string::npos) curl_easy_setopt(curl.Handle, CURLOPT_NOPROXY, host.c_str());
    // Proxy credentials are set when either one is given, so a user with an empty password is
    // still sent.
    if (!options.ProxyUser.empty() || !options.ProxyPassword.empty()) {
        curl_easy_setopt(curl.Handle, CURLOPT_PROXYUSERNAME, options.ProxyUser.c_str());
        curl_easy_setopt(curl.Handle, CURLOPT_PROXYPASSWORD, options.ProxyPassword.c_str());
    }
}

// A server that accepts and then stays silent ends the transfer once nothing moved for the
// time-out; so does the user's cancel in the progress window.
struct TIdleWatch {
    std::chrono::milliseconds Timeout = SocketTimeout(kWebTimeout);
    const TDeliveryProgress* Progress = nullptr;
    // The end of the whole transfer, however the server trickles.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    // -1 matches no byte total, so the first callback always records its start time.
    curl_off_t Moved = -1;
    std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
    bool TimedOut = false;

    // curl calls this periodically with byte totals, and Since moves whenever their sum changes. A
    // nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK.
    static int Check(void* watch, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
        auto& self = *static_cast<TIdleWatch*>(watch);
        const auto now = std::chrono::steady_clock::now();
        if (received + sent != self.Moved) {
            self.Moved = received + sent;
            self.Since = now;
        }
        // TimedOut separates a time-out from the user's cancel, a distinction idleAware relies on.
        self.TimedOut = now - self.Since > self.Timeout || now >= self.Deadline;
        return self.TimedOut || (self.Progress && self.Progress->Cancelled()) ? 1 : 0;
    }
};

void setCommon(TCurl& curl, TResponseLines& lines, TIdleWatch& idle, const char* protocols) {
    curl_easy_setopt(curl.Handle, CURLOPT_NOSIGNAL, 1L);
    // Only the method's own protocols: no "file://" nor a redirect to one.
    curl_easy_setopt(curl.Handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl.Handle, CURLOPT_ERRORBUFFER, curl.Error);
    curl_easy_setopt(curl.Handle, CURLOPT_HEADERFUNCTION, &TResponseLines::Header);
    curl_easy_setopt(curl.Handle, CURLOPT_HEADERDATA, &lines);
    curl_easy_setopt(curl.Handle, CURLOPT_WRITEFUNCTION, &discard);
    // Connecting may take the idle limit, but never past the deadline and never under 1 ms. With
    // 30000 ms allowed and 5000 ms left it gets 5000; with the deadline already gone it gets 1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle.Deadline -
                                                                            std::chrono::steady_clock::now());
    curl_easy_setopt(curl.Handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(
                         1, std::min<std::int64_t>(idle.Timeout.count(), left.count()))));
    // Progress callbacks must be switched on, or TIdleWatch::Check is never called.
    curl_easy_setopt(curl.Handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.Handle, CURLOPT_XFERINFOFUNCTION, &TIdleWatch::Check);
    curl_easy_setopt(curl.Handle, CURLOPT_XFERINFODATA, &idle);
    // A certificate authority of the user's own (a company's) in the usual variable.
    if (const char* authorities = std::getenv("SSL_CERT_FILE"); authorities && *authorities)
        curl_easy_setopt(curl.Handle, CURLOPT_CAINFO, authorities);
}

CURLcode idleAware(CURLcode result, const TIdleWatch& idle) {
    // An abort caused by the idle watch becomes a time-out error; one caused by the user's cancel
    // stays an abort.
    return result == CURLE_ABORTED_BY_CALLBACK && idle.TimedOut ? CURLE_OPERATION_TIMEDOUT : result;
}

std::string curlText(const TCurl& curl, CURLcode result) {
    // After idleAware's rewrite the error buffer would still describe the callback abort, so a
    // time-out uses curl's generic text instead.
    return result != CURLE_OPERATION_TIMEDOUT && curl.Error[0] != '\0' ? curl.Error
                                                                       : curl_easy_strerror(result);
}

// Dashes followed by three random groups of four upper-case hex digits, twelve digits in all.
std::string randomBoundary() {
    std::random_device random;
    char digits[16];
    std::string boundary = "---------------------------";
    for (int i = 0; i < 3; ++i) {
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(random() & 0xFFFF));
        boundary += digits;
    }
    return boundary;
}

// Custom field lines split at the first "=": "a=b=c" gives name "a" and value "b=c". A line
// without "=" becomes a name with an empty value.
std::vector<TWebField> webFields(TDeliveryJob& job) {
    std::vector<std::string> lines;
    TEventDelivery events{job.Record, job.RunInRaisingThread};
    DeliverCustomWebFieldsRequest(events, lines);
    std::vector<TWebField> fields;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        fields.push_back(
            {line.substr(0, equals), equals == std::string::npos ? "" : line.substr(equals + 1)});
    }
    return fields;
}

// Files that cannot be read are skipped without error, and each file sent is renamed by
// AttachmentName.
std::vector<TWebFile> filesToSend(const TDeliveryJob& job) {
    std::vector<TWebFile> files;
    for (const std::string& file : job.FilesToSend)
        if (std::optional<std::string> content = ReadFileContents(file))
            files.push_back(
                {AttachmentName(FileNameOf(file), job.Settings, job.ComputerName, job.ExceptionTime),
                 std::move(*content)});
    return files;
}

class THttpUpload : public TDeliveryMethod {
public:
    explicit THttpUpload(bool secure) : Secure_(secure) {}
    TDadeviActionCode Before() const override { return atSendingWeb; }
    TDadeviActionCode After() const override { return atSentWeb; }

    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        // The scheme actually parsed decides between HTTP and HTTPS. The constructor's choice
        // applies only to a URL without a scheme, and to the label when parsing fails.
        const std::optional<TTarget> target = targetOf(job.Options, Secure_ ? "https" : "http");
        const bool secure = target ? target->Scheme == "https" : Secure_;
        const char* protocol = secure ? "HTTPS" : "HTTP";
        const TDadeviLogErrorCode code = secure ? eeWebHTTPSError : eeWebHTTPError;
        const auto failure = [&](long number, const std::string& text) {
            return TDeliveryFailure{code,
                                    "[" + std::string(protocol) + "] " + errorText(protocol, number, text)};
        };
        std::string whyNot;
        if (!LoadOptionalLibrary(EOptionalLibrary::Curl, &whyNot)) return failure(CURLE_FAILED_INIT, whyNot);
        initialiseCurl();
        if (!target) return failure(CURLE_URL_MALFORMAT, curl_easy_strerror(CURLE_URL_MALFORMAT));
        const std::string boundary = randomBoundary();
        const std::string body = MultipartBody(boundary, webFields(job), filesToSend(job));

        TCurl curl;
        TResponseLines lines;
        TIdleWatch idle{.Progress = job.Progress.get(), .Deadline = job.Deadline};
        if (!curl.Handle) return failure(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
        setCommon(curl, lines, idle, "http,https");
        curl_easy_setopt(curl.Handle, CURLOPT_URL, target->Url.c_str());
        curl_easy_setopt(curl.Handle, CURLOPT_POST, 1L);
        // source, lines, idle and curl.Headers are all reached by curl through pointers, so they
        // must live until curl_easy_perform returns.
        TUploadSource source{body, 0, job.Progress.get()};
        curl_easy_setopt(curl.Handle, CURLOPT_READFUNCTION, &TUploadSource::Read);
        curl_easy_setopt(curl.Handle, CURLOPT_READDATA, &source);
        curl_easy_setopt(curl.Handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl.Handle, CURLOPT_USERAGENT, "DadeviLog");
        // Redirects are not followed, so a 3xx reply fails as a non-200 status.
        curl_easy_setopt(curl.Handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl.AddHeader("Content-Type: multipart/form-data; boundary=" + boundary);
        curl.AddHeader("Cache-Control: no-cache");
        curl.AddHeader("Pragma: no-cache");
        // An empty Expect header stops curl from waiting for a 100-continue reply before sending
        // the body.
        curl.AddHeader("Expect:");
        // Basic credentials are sent as a ready-made header whenever a user or a password is
        // known.
        if (!target->User.empty() || !target->Password.empty())
            curl.AddHeader("Authorization: Basic " + Base64Encode(target->User + ":" + target->Password));
        curl_easy_setopt(curl.Handle, CURLOPT_HTTPHEADER, curl.Headers);
        setProxy(curl, job.Options, target->Host);

        const CURLcode result = idleAware(curl_easy_perform(curl.Handle), idle);
        if (result != CURLE_OK) return failure(result, curlText(curl, result));
        long status = 0;
        curl_easy_getinfo(curl.Handle, CURLINFO_RESPONSE_CODE, &status);
        // Only 200 is success; a 201 or a 302 fails with its status line's text, such as "Found".
        if (status != 200) return failure(status, lines.StatusText);
        return std::nullopt;
    }

private:
    bool Secure_;
};

class TFtpUpload : public TDeliveryMethod {
public:
    TDadeviActionCode Before() const override { return atSendingWeb; }
    TDadeviActionCode After() const override { return atSentWeb; }

    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        const auto failure = [](long number, const std::string& text) {
            return TDeliveryFailure{eeWebFTPError, "[FTP] " + errorText("FTP", number, text)};
        };
        std::string whyNot;
        if (!LoadOptionalLibrary(EOptionalLibrary::Curl, &whyNot)) return failure(CURLE_FAILED_INIT, whyNot);
        initialiseCurl();
        const std::optional<TTarget> target = targetOf(job.Options, "ftp");
        if (target && target->Scheme != "ftp" && target->Scheme != "ftps")
            return failure(CURLE_UNSUPPORTED_PROTOCOL, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
        if (!target) return failure(CURLE_URL_MALFORMAT, curl_easy_strerror(CURLE_URL_MALFORMAT));
        std::string folder = target->Url;
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        // Each file gets its own handle. The first failure stops the loop and leaves files already
        // uploaded in place; an empty file list succeeds with nothing sent.
        for (const TWebFile& file : filesToSend(job)) {
            TCurl curl;
            TResponseLines lines;
            TIdleWatch idle{.Progress = job.Progress.get(), .Deadline = job.Deadline};
            if (!curl.Handle) return failure(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
            setCommon(curl, lines, idle, "ftp,ftps");
            // Reports sent to one folder never replace each other.
            const std::string unique = NameOfItsOwn(file.Name);
            char* name = curl_easy_escape(curl.Handle, unique.c_str(), static_cast<int>(unique.size()));
            const std::string url = folder + "/" + (name ? name : "");
            curl_free(name);
            curl_easy_setopt(curl.Handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl.Handle, CURLOPT_USERNAME,
                             target->User.empty() ? "anonymous" : target->User.c_str());
            curl_easy_setopt(curl.Handle, CURLOPT_PASSWORD, target->Password.c_str());
            curl_easy_setopt(curl.Handle, CURLOPT_FTP_USE_EPSV, 0L); // passive mode: PASV
            curl_easy_setopt(curl.Handle, CURLOPT_UPLOAD, 1L);
            TUploadSource source{file.Content, 0, job.Progress.get()};
            curl_easy_setopt(curl.Handle, CURLOPT_READFUNCTION, &TUploadSource::Read);
            curl_easy_setopt(curl.Handle, CURLOPT_READDATA, &source);
            curl_easy_setopt(curl.Handle, CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(file.Content.size()));
            setProxy(curl, job.Options, target->Host);
            const CURLcode result = idleAware(curl_easy_perform(curl.Handle), idle);
            if (result != CURLE_OK) {
                long status = 0;
                // For FTP this is the last reply code the server sent, and 0 when it never
                // answered.
                curl_easy_getinfo(curl.Handle, CURLINFO_RESPONSE_CODE, &status);
                // The server's last response says why; without one, curl's own text.
                if (status != 0 && !lines.LastLine.empty()) return failure(status, lines.LastLine);
                return failure(result, curlText(curl, result));
            }
        }
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<TDeliveryMethod> MakeHttpUpload(bool secure) {
    return std::make_unique<THttpUpload>(secure);
}

std::unique_ptr<TDeliveryMethod> MakeFtpUpload() {
    return std::make_unique<TFtpUpload>();
}

std::string MultipartBody(const std::string& boundary, const std::vector<TWebField>& fields,
                          const std::vector<TWebFile>& files) {
    std::string body;
    for (const TWebField& field : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.Name + "\";\r\n\r\n" +
                field.Value + "\r\n";
    // Files are numbered from 0, so two files become dl_upload_file_0 and dl_upload_file_1. With
    // no fields and no files, only the closing boundary is written.
    for (std::size_t i = 0; i < files.size(); ++i)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"dl_upload_file_" +
                std::to_string(i) + "\"; filename=\"" + files[i].Name +
                "\";\r\nContent-Type: application/octet-stream\r\n\r\n" + files[i].Content + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}
