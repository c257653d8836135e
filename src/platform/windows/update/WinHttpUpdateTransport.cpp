/*
 * Fetches the update information and the release download over WinHTTP. For each hop, Get opens a
 * session, a connection and a request, and follows 301, 302, 303, 307 and 308 redirects itself. It
 * leaves the answered request open in a Response. FetchUpdateInfo reads a capped body from it and
 * parses it. DownloadUpdate first checks the announced Content-Length against the release size,
 * then streams into a file inside a folder from PrivateDownloadFolder, and removes that folder on
 * any failure.
 */
#include "platform/windows/update/WinHttpUpdateTransport.h"

#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>
#include <winhttp.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/update/UpdateSettings.h"
#include "platform/windows/WideText.h"

namespace vantrel::windows_platform {
namespace {

constexpr const wchar_t* kAgent = L"AutoUpdate";
// Get runs hops 0 to 5, the first request plus up to five redirects; a sixth redirect ends in "too
// many redirects".
constexpr int kMaxRedirects = 5;

// Owns one WinHTTP handle and closes it when destroyed or when another is moved in; copying is
// deleted so that each handle is closed once.
struct Internet {
    HINTERNET handle = nullptr;
    Internet() = default;
    explicit Internet(HINTERNET h) : handle(h) {}
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    Internet& operator=(Internet&& other) noexcept {
        // Closing first means that assigning a new hop's handle never leaks the last hop's handle.
        Close();
        handle = other.handle;
        other.handle = nullptr;
        return *this;
    }
    ~Internet() { Close(); }
    void Close() {
        if (handle) ::WinHttpCloseHandle(handle);
        handle = nullptr;
    }
};

// WinHTTP's own codes have no text in the system's message table.
std::string WinHttpErrorText(DWORD code) {
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // what Wine's WinHTTP reports instead
        return "the operation timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "cannot connect to the server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name cannot be resolved";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset or ended";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate is not valid";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "the operation was cancelled";
    default: break;
    }
    // Codes in WinHTTP's range that are not named above are shown by number; the rest are system
    // codes.
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) return "WinHTTP error " + std::to_string(code);
    return SystemErrorText(code);
}

struct Address {
    bool https = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and query
};

std::optional<Address> Crack(const std::string& address) {
    std::wstring wide = Widen(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A nonzero length with a null pointer makes WinHttpCrackUrl point each field into the wide
    // string, so the pieces are copied out below with their lengths.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        parts.dwUserNameLength = static_cast<DWORD>(-1);
    if (wide.empty() || !::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    if (parts.dwUserNameLength > 0) return std::nullopt;  // "http://127.0.0.1@elsewhere/" names another host
    Address out;
    out.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (parts.lpszHostName) out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.port = parts.nPort;
    if (parts.lpszUrlPath) out.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.object.empty()) out.object = L"/";
    if (out.host.empty()) return std::nullopt;
    return out;
}

bool IsLoopback(const Address& a) { return IsLoopbackHost(Narrow(a.host)); }

std::optional<std::wstring> Header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    // The first call only asks for the size in bytes; a missing header fails with an error other
    // than ERROR_INSUFFICIENT_BUFFER and gives none.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    // The size is in bytes, so 10 bytes give 5 characters, plus one for the terminator that the
    // second call writes.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                               WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    // On success the returned byte count leaves out the terminator, so the resize drops it.
    value.resize(size / sizeof(wchar_t));
    return value;
}

// The Content-Length, 0 when the server gave none (or one that is not a number).
int64_t ContentLength(HINTERNET request) {
    std::optional<std::wstring> text = Header(request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (!text || text->empty()) return 0;
    int64_t value = 0;
    for (wchar_t c : *text) {
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + (c - L'0');
        // Stopping past 2^40 keeps value * 10 far below the int64_t limit; such a length, like any
        // non-digit, reads as 0.
        if (value > (int64_t{1} << 40)) return 0;
    }
    return value;
}

// An answered GET after following redirects (to https:// only). The request is kept open for
// reading its body.
struct Response {
    // Members are destroyed in reverse order, so the request closes before its connection and the
    // connection before its session.
    Internet session;
    Internet connection;
    Internet request;
};

bool Get(const std::string& address, DWORD connectMs, DWORD transferMs, Response& out, std::string& error) {
    std::string current = address;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        std::optional<Address> a = Crack(current);
        if (!a) {
            error = "not an address: " + current;
            return false;
        }
        if (!a->https && !(hop == 0 && IsLoopback(*a))) {
            error = "only https:// addresses are used (http:// only on this machine): " + current;
            return false;
        }
        // A server on this machine is reached directly, never through a configured proxy; others
        // through the user's proxy settings (Windows 8.1 and later), else WinHTTP's own.
        if (IsLoopback(*a)) {
            // Each hop replaces the session, connection and request of the hop before it.
            out.session = Internet(::WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                                 WINHTTP_NO_PROXY_BYPASS, 0));
        } else {
            out.session = Internet(::WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                                 WINHTTP_NO_PROXY_BYPASS, 0));
            if (!out.session.handle)
                out.session = Internet(::WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                                     WINHTTP_NO_PROXY_BYPASS, 0));
        }
        if (!out.session.handle) {
            error = "cannot start WinHTTP: " + WinHttpErrorText(::GetLastError());
            return false;
        }
        ::WinHttpSetTimeouts(out.session.handle, static_cast<int>(connectMs), static_cast<int>(connectMs),
                             static_cast<int>(transferMs), static_cast<int>(transferMs));
        out.connection = Internet(::WinHttpConnect(out.session.handle, a->host.c_str(), a->port, 0));
        if (!out.connection.handle) {
            error = WinHttpErrorText(::GetLastError());
            return false;
        }
        out.request = Internet(::WinHttpOpenRequest(out.connection.handle, L"GET", a->object.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                    WINHTTP_FLAG_REFRESH | (a->https ? WINHTTP_FLAG_SECURE : 0)));
        if (!out.request.handle) {
            error = WinHttpErrorText(::GetLastError());
            return false;
        }
        // Redirects are looked at here, so that none leads to plain http://.
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        ::WinHttpSetOption(out.request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        // The wait for the answer's headers is not one of WinHttpSetTimeouts' (90 s on Windows,
        // none under Wine).
        ::WinHttpSetOption(out.request.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &transferMs, sizeof transferMs);
        const wchar_t* headers = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
        // A header length of -1 tells WinHTTP that the header text is null-terminated.
        if (!::WinHttpSendRequest(out.request.handle, headers, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                  0) ||
            !::WinHttpReceiveResponse(out.request.handle, nullptr)) {
            error = WinHttpErrorText(::GetLastError());
            return false;
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        // WINHTTP_QUERY_FLAG_NUMBER returns the status as a DWORD, not as text.
        if (!::WinHttpQueryHeaders(out.request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
            error = WinHttpErrorText(::GetLastError());
            return false;
        }
        // The Location must be a full address, since the next hop cracks and checks it just like
        // the first.
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            std::optional<std::wstring> location = Header(out.request.handle, WINHTTP_QUERY_LOCATION);
            if (!location) {
                error = "a redirect without a location";
                return false;
            }
            current = Narrow(*location);
            continue;
        }
        // Any other status outside 2xx, such as 304 or 404, is an error carrying its number.
        if (status < 200 || status > 299) {
            error = "the server answered " + std::to_string(status);
            return false;
        }
        return true;
    }
    error = "too many redirects";
    return false;
}

std::string LastErrorText() { return WinHttpErrorText(::GetLastError()); }

// A new folder below %TMP% whose only access rule names this user (and which inherits none), so
// nobody else can read or swap the file between the download and its checks.
std::optional<std::filesystem::path> PrivateDownloadFolder(std::string& error) {
    // The user's SID from the process token becomes the only account in the folder's access rule.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error = "cannot read this user's identity: " + SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    // When 256 bytes are too few, GetTokenInformation reports the size it needs and the query is
    // repeated once with that size.
    std::vector<unsigned char> buffer(256);
    DWORD size = 0;
    bool known = ::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
    if (!known && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        known = ::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
    }
    ::CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!known || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        error = "cannot read this user's identity: " + SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    // D:P makes the DACL protected, so no rule comes from %TMP%; A;OICI;FA grants that SID full
    // file access and passes the rule on to files and folders made inside.
    std::wstring rules = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                               &attributes.lpSecurityDescriptor, nullptr)) {
        error = "cannot describe the download folder's access: " + SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW returns 0 on failure, and a value above MAX_PATH when the path did not fit; in
    // both cases no folder is tried.
    DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::optional<std::filesystem::path> made;
    // Up to eight random names are tried; only a name that already exists leads to another try,
    // and any other failure ends the loop.
    for (int attempt = 0; length > 0 && length <= MAX_PATH && attempt < 8 && !made; ++attempt) {
        unsigned char random[8] = {};
        ::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        std::wstring name = L"vantrel-update-";
        for (unsigned char b : random) {
            // Each of the eight random bytes becomes two lowercase hex digits, so 16 digits follow
            // the prefix.
            name += L"0123456789abcdef"[b >> 4];
            name += L"0123456789abcdef"[b & 15];
        }
        std::filesystem::path folder = std::filesystem::path(temp) / name;
        if (::CreateDirectoryW(folder.c_str(), &attributes)) made = folder;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // Read before LocalFree, so the code is still the one from the last folder or temp-path call.
    DWORD code = ::GetLastError();
    ::LocalFree(attributes.lpSecurityDescriptor);
    if (!made) error = "cannot make a download folder below %TMP%: " + SystemErrorText(code);
    return made;
}

}  // namespace

WinHttpUpdateTransport::WinHttpUpdateTransport() : WinHttpUpdateTransport(Limits{}) {}
WinHttpUpdateTransport::WinHttpUpdateTransport(Limits limits) : limits_(limits) {}

bool WinHttpUpdateTransport::IsAllowedAddress(const std::string& address, std::string* why) {
    std::optional<Address> a = Crack(address);
    if (a && (a->https || IsLoopback(*a))) return true;
    if (why)
        *why = a ? "only https:// addresses are used (http:// only on this machine): " + address
                 : "not an address: " + address;
    return false;
}

bool WinHttpUpdateTransport::FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) {
    if (!IsAllowedAddress(address, &error)) return false;
    Response response;
    if (!Get(address, static_cast<DWORD>(limits_.connect.count()), static_cast<DWORD>(limits_.information.count()),
             response, error))
        return false;
    std::string bytes;
    char buffer[1024];
    // Reading stops when WinHTTP gives zero bytes or the cap is reached; anything past the cap
    // stays unread. With 100 bytes of room left, a read asks for 100, not 1024.
    while (bytes.size() < kMaxUpdateInfoBytes) {
        DWORD want = static_cast<DWORD>(std::min(sizeof buffer, kMaxUpdateInfoBytes - bytes.size()));
        DWORD got = 0;
        if (!::WinHttpReadData(response.request.handle, buffer, want, &got)) {
            error = LastErrorText();
            return false;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    std::optional<UpdateInfo> parsed = ParseUpdateInfo(bytes);
    if (!parsed) {
        error = "the information file is not in the expected format";
        return false;
    }
    info = *parsed;
    return true;
}

bool WinHttpUpdateTransport::DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress,
                                            std::filesystem::path& path, std::string& error) {
    // info.name serves as the download address.
    if (!IsAllowedAddress(info.name, &error)) return false;
    std::optional<std::filesystem::path> folder = PrivateDownloadFolder(error);
    if (!folder) return false;
    // CREATE_NEW fails rather than reuse a file that is already there.
    const std::filesystem::path file = *folder / DownloadFileNameFor(info.name);
    HANDLE out = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    // Each failure from here on closes the file and removes the whole private folder, so no
    // partial download is left.
    auto fail = [&](const std::string& why) {
        if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
        error = why;
        return false;
    };
    if (out == INVALID_HANDLE_VALUE)
        return fail("cannot create the download file: " + SystemErrorText(::GetLastError()));

    Response response;
    std::string why;
    // This becomes the receive timeout for each read, so a slow download may run long in total as
    // long as bytes keep coming; 30 s gives 30000.
    const DWORD stalledMs = static_cast<DWORD>(std::chrono::milliseconds(limits_.stalled).count());
    if (!Get(info.name, static_cast<DWORD>(limits_.connect.count()), stalledMs, response, why)) return fail(why);
    // A missing or non-numeric length reads as 0, which fails the check below unless the release
    // is 0 bytes.
    const int64_t contentLength = ContentLength(response.request.handle);
    // Known before a byte is read: the file would fail the same check at its end.
    if (contentLength != info.size)
        return fail("the server announced " + std::to_string(contentLength) + " bytes, the release has " +
                    std::to_string(info.size));
    int64_t done = 0;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        DWORD got = 0;
        if (!::WinHttpReadData(response.request.handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got))
            return fail(LastErrorText());
        if (got == 0) break;
        // Checked before writing, so no byte past info.size reaches the file.
        if (done + static_cast<int64_t>(got) > info.size) return fail("the server sent more than the announced size");
        DWORD written = 0;
        if (!::WriteFile(out, buffer.data(), got, &written, nullptr) || written != got)
            return fail("cannot write the download file: " + SystemErrorText(::GetLastError()));
        done += got;
        // progress gets the announced total and the bytes so far; returning false stops the
        // download and removes it.
        if (progress && !progress(contentLength, done)) return fail("the download was stopped");
    }
    // A connection that ends early leaves done below info.size and fails here.
    if (done != info.size) return fail("the download ended after " + std::to_string(done) + " bytes");
    if (!::FlushFileBuffers(out)) return fail("cannot write the download file: " + SystemErrorText(::GetLastError()));
    ::CloseHandle(out);
    out = INVALID_HANDLE_VALUE;
    // path is set only on success, and the caller then owns the file and its folder.
    path = file;
    return true;
}

}  // namespace vantrel::windows_platform
