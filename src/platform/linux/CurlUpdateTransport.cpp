/*
 * Fetches the update information file and downloads the release with libcurl. Every request is
 * built by NewRequest, which sets the shared options: no-cache headers, certificate checks, at
 * most five redirects and those to https only, a connection time limit, and no proxy for a
 * loopback host. IsAllowedAddress gates both entry points: https is allowed to any host, http only
 * to a loopback host. FetchUpdateInfo keeps at most kMaxUpdateInfoBytes through WriteInfo and
 * parses them. DownloadUpdate streams the release into a new file in a private temporary folder
 * through WriteDownload, which caps the size at the announced one and reports progress. After the
 * transfer it checks the length, and any failure removes the folder.
 */
#include "platform/linux/CurlUpdateTransport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/update/UpdateSettings.h"

namespace vantrel::linux_platform {
namespace {

constexpr const char* kAgent = "AutoUpdate";

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
// The function-local static runs curl_global_init once, and C++ makes that first run thread-safe.
// The constructor calls this, so it happens before any easy handle is made.
void EnsureCurl() { static CurlGlobal global; }

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Returns an empty string when the part is absent, for example the host of an address that has
// none.
std::string PartOf(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

// Options every request shares: the agent, no cached copy, the address rules, time limits.
std::unique_ptr<CURL, EasyDeleter> NewRequest(const std::string& address, curl_slist* headers,
                                              std::chrono::milliseconds connect, char* errorBuffer) {
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // The first request may use http, but redirects are limited to https, so a redirect can never
    // lead to plain http.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    // Without this option curl may use signals for its time limits, which a program with several
    // threads cannot allow.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An HTTP status of 400 or more becomes a transfer error, so an error page is never parsed or
    // saved.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // A server on this machine is reached directly, never through a configured proxy.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // The host is taken from the parsed address, so only a loopback host bypasses the proxy.
    if (url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        IsLoopbackHost(PartOf(url.get(), CURLUPART_HOST)))
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    return curl;
}

std::unique_ptr<curl_slist, SlistDeleter> NoCacheHeaders() {
    curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    return std::unique_ptr<curl_slist, SlistDeleter>(list);
}

std::string CurlError(CURLcode code, const char* buffer) {
    // curl fills the error buffer with a detailed message when it has one; the generic text for
    // the code is the fallback.
    return buffer[0] ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

struct InfoSink {
    std::string bytes;
    bool full = false;
};

// Keeps at most the room left. Suppose 10 bytes of room remain. A 15-byte chunk appends 10 bytes
// and returns 0, which stops the transfer with CURLE_WRITE_ERROR. A chunk of exactly 10 bytes
// returns 10, so the transfer goes on, and the next non-empty chunk stops it.
size_t WriteInfo(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<InfoSink*>(user);
    size_t n = size * count;
    size_t room = kMaxUpdateInfoBytes - sink->bytes.size();
    sink->bytes.append(data, std::min(n, room));
    if (n >= room) {
        sink->full = true;
        return n == room ? n : 0;  // enough read: stop the transfer
    }
    return n;
}

struct DownloadSink {
    int fd = -1;
    int64_t expected = 0;
    int64_t done = 0;
    // Read again from curl on every chunk and passed to the progress callback.
    int64_t total = 0;  // Content-Length, 0 when the server gave none
    bool tooLong = false;
    bool writeFailed = false;
    bool stopped = false;
    const DownloadProgress* progress = nullptr;
    CURL* curl = nullptr;
};

size_t WriteDownload(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<DownloadSink*>(user);
    size_t n = size * count;
    // The size check comes before any write. With 1000 bytes expected, 900 done and a 200-byte
    // chunk, nothing is written and the transfer stops.
    if (sink->done + static_cast<int64_t>(n) > sink->expected) {
        sink->tooLong = true;  // more than announced is never what the release is
        return 0;
    }
    size_t written = 0;
    // write may take only part of the chunk, so the loop continues until every byte is written.
    while (written < n) {
        ssize_t w = ::write(sink->fd, data + written, n - written);
        if (w < 0) {
            if (errno == EINTR) continue;
            sink->writeFailed = true;
            return 0;
        }
        written += static_cast<size_t>(w);
    }
    sink->done += static_cast<int64_t>(n);
    curl_off_t length = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    sink->total = length > 0 ? static_cast<int64_t>(length) : 0;
    // A progress callback that returns false stops the transfer, and the reason is kept in
    // stopped.
    if (sink->progress && *sink->progress && !(*sink->progress)(sink->total, sink->done)) {
        sink->stopped = true;
        return 0;
    }
    return n;
}

// A folder only this user can enter, so nobody else can swap the file between the checks.
std::string PrivateDownloadFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-update-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder with mode 0700. An
    // empty TMPDIR falls back to /tmp.
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

CurlUpdateTransport::CurlUpdateTransport() : CurlUpdateTransport(Limits{}) {}
CurlUpdateTransport::CurlUpdateTransport(Limits limits) : limits_(limits) { EnsureCurl(); }

// why is optional; when it is given, it receives the reason for a refusal.
bool CurlUpdateTransport::IsAllowedAddress(const std::string& address, std::string* why) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        if (why) *why = "not an address: " + address;
        return false;
    }
    std::string scheme = PartOf(url.get(), CURLUPART_SCHEME);
    std::string host = PartOf(url.get(), CURLUPART_HOST);
    if (scheme == "https" && !host.empty()) return true;
    if (scheme == "http" && IsLoopbackHost(host)) return true;
    if (why) *why = "only https:// addresses are used (http:// only on this machine): " + address;
    return false;
}

bool CurlUpdateTransport::FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) {
    if (!IsAllowedAddress(address, &error)) return false;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    auto headers = NoCacheHeaders();
    auto curl = NewRequest(address, headers.get(), limits_.connect, errorBuffer);
    if (!curl) {
        error = "cannot start a transfer";
        return false;
    }
    InfoSink sink;
    // The information file has a limit on total time; the download instead uses a stall limit, so
    // a long download is not cut off.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.information.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteInfo);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl.get());
    // A write error that WriteInfo caused because the buffer was full counts as success, and the
    // first kMaxUpdateInfoBytes are parsed.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.full)) {
        error = CurlError(code, errorBuffer);
        return false;
    }
    std::optional<UpdateInfo> parsed = ParseUpdateInfo(sink.bytes);
    if (!parsed) {
        error = "the information file is not in the expected format";
        return false;
    }
    info = *parsed;
    return true;
}

bool CurlUpdateTransport::DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress,
                                         std::filesystem::path& path, std::string& error) {
    // info.name is the release's address. It must pass the same address rule as the information
    // file.
    if (!IsAllowedAddress(info.name, &error)) return false;
    std::string folder = PrivateDownloadFolder();
    if (folder.empty()) {
        error = std::string("cannot make a download folder: ") + std::strerror(errno);
        return false;
    }
    std::string file = folder + "/" + DownloadFileNameFor(info.name);
    DownloadSink sink;
    // O_EXCL makes sure the file is new. Mode 0600 leaves it readable by this user only.
    sink.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Closes the file if it is still open and removes the whole folder, so no partial download is
    // left behind.
    auto fail = [&](const std::string& why) {
        if (sink.fd >= 0) ::close(sink.fd);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        error = why;
        return false;
    };
    if (sink.fd < 0) return fail(std::string("cannot create the download file: ") + std::strerror(errno));

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    auto headers = NoCacheHeaders();
    auto curl = NewRequest(info.name, headers.get(), limits_.connect, errorBuffer);
    if (!curl) return fail("cannot start a transfer");
    sink.expected = info.size;
    sink.progress = &progress;
    sink.curl = curl.get();
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteDownload);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer is aborted when it runs below 1 byte per second for limits_.stalled.count(),
    // which curl takes as seconds.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stalled.count()));
    CURLcode code = curl_easy_perform(curl.get());
    // The sink's flags are checked before the curl code, because each of them also ends the
    // transfer with a write error and their messages are more specific.
    if (sink.tooLong) return fail("the server sent more than the announced size");
    if (sink.writeFailed) return fail(std::string("cannot write the download file: ") + std::strerror(errno));
    if (sink.stopped) return fail("the download was stopped");
    if (code != CURLE_OK) return fail(CurlError(code, errorBuffer));
    curl_off_t length = -1;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    int64_t contentLength = length > 0 ? static_cast<int64_t>(length) : 0;
    // fsync makes sure the file is on disk before success is reported. fd is then set to -1 so
    // that fail does not close it a second time.
    if (::fsync(sink.fd) != 0) return fail(std::string("cannot write the download file: ") + std::strerror(errno));
    ::close(sink.fd);
    sink.fd = -1;
    // A server that sends no Content-Length counts as announcing 0 bytes. For a 5000-byte release
    // that fails with "announced 0 bytes".
    if (contentLength != info.size)
        return fail("the server announced " + std::to_string(contentLength) + " bytes, the release has " +
                    std::to_string(info.size));
    // Catches a transfer that ended early even though curl reported success.
    if (sink.done != info.size) return fail("the download ended after " + std::to_string(sink.done) + " bytes");
    path = file;
    return true;
}

}  // namespace vantrel::linux_platform
