#pragma once
// HTTP/1.1 requests from a byte stream, parsed by http-parser: it keeps its own state between
// reads and owns no I/O, so it runs on the network thread with the rest of the connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct HttpRequest {
    std::string method;                                       // "GET"
    std::string target;                                       // "/index.html?x" as sent
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    bool keepAlive = false;
    bool upgrade = false; // an Upgrade request: the bytes after it are not HTTP
    // It announced a body (Content-Length above 0, or chunked). Nothing is served with a body, so
    // such a request comes out as soon as its head is complete, its body is never read, and
    // nothing after it is parsed.
    bool hasBody = false;

    // The first header of that (lower-case) name.
    std::optional<std::string_view> Header(std::string_view name) const;
    // The target without its query.
    std::string_view Path() const;
};

class HttpRequestParser {
public:
    HttpRequestParser();
    ~HttpRequestParser();
    HttpRequestParser(const HttpRequestParser&) = delete;
    HttpRequestParser& operator=(const HttpRequestParser&) = delete;

    struct Result {
        std::vector<HttpRequest> requests; // complete requests, in order
        bool error = false;                // the stream is not HTTP (or a request is too large)
        // After an upgrade request: where the bytes of the new protocol begin in what was fed.
        std::optional<std::size_t> upgradeAt;
    };
    // One read's bytes. After an error, an upgrade or a request with a body nothing more is parsed.
    Result Feed(std::span<const std::uint8_t> bytes);
    // Part of a request has come and its head is not complete yet.
    bool InRequest() const;

    // Bounds of one request's target and of its header lines together.
    static constexpr std::size_t kMaxTargetBytes = 2048;
    static constexpr std::size_t kMaxHeaderBytes = 16384;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantrel
