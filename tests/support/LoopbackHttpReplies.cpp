// The answers of the tests' loopback HTTP server, the same on both systems; the sockets are in
// LoopbackHttpServer.cpp (POSIX) and tests/windows/LoopbackHttpServerWinsock.cpp.
#include "LoopbackHttpServer.h"

namespace vantrel::test {

void LoopbackHttpServer::Serve(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
}

int LoopbackHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// The path is the second space-separated field of the request line, so "GET /a.bin HTTP/1.1" gives
// "/a.bin". A request without a space gives an empty path.
std::optional<std::string> LoopbackHttpServer::ReplyTo(const std::string& request) {
    std::string path;
    std::size_t space = request.find(' ');
    if (space != std::string::npos) path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);

    // A path with no set answer gets 404 with the body "not found" and its exact length.
    Response response{"not found", Length::Exact, 0, 404, false};
    {
        std::lock_guard lock(mutex_);
        // The count is taken before the hang check, so requests that are never answered are
        // counted as well.
        ++counts_[path];
        auto it = responses_.find(path);
        if (it != responses_.end()) response = it->second;
    }
    if (response.hang) return std::nullopt;
    // Every status other than 200 gets the reason "Error". With Length::None no Content-Length is
    // sent, so the body ends only when the connection closes.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + (response.status == 200 ? " OK" : " Error") +
                       "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    if (response.length == Length::Exact) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (response.length == Length::Announced) head += "Content-Length: " + std::to_string(response.announced) + "\r\n";
    return head + "\r\n" + response.body;
}

}  // namespace vantrel::test
