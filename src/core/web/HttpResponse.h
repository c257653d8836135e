#pragma once
// One HTTP/1.1 response of the web side, formatted whole for the connection's queue.
#include "core/platform/Network.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct HttpResponse {
    explicit HttpResponse(int code, std::string text = {}) : status(code), body(std::move(text)) {}

    void Add(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    // Status line, the headers, the safety headers every answer carries, Content-Length and
    // Connection; the body when withBody (not for HEAD, 101 or 304).
    SharedMessage Format(bool withBody) const;

    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool keepAlive = false;
    bool closing = true; // says "Connection: close" unless keepAlive (a 101 says neither)
};

std::string_view HttpStatusText(int status);

} // namespace vantrel
