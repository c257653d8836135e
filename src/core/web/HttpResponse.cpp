/*
 * Turns an HttpResponse into the exact bytes sent, all copied into one shared byte vector for a
 * connection's queue: the status line, the caller's headers, then for any status but 101 the fixed
 * page headers, Content-Length and Connection, the blank line and, when asked, the body.
 */
#include "core/web/HttpResponse.h"

namespace vantrel {

// Codes without a case get "Error", so a 500 goes out as "HTTP/1.1 500 Error".
std::string_view HttpStatusText(int status) {
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 426: return "Upgrade Required";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

SharedMessage HttpResponse::Format(bool withBody) const {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(HttpStatusText(status)) + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    // A 101 hands the connection to WebSocket, so it carries only the caller's headers and no
    // length or Connection line.
    if (status != 101) {
        // The page's files load from this program only; nothing of them runs inside another site.
        text += "X-Content-Type-Options: nosniff\r\n"
                "X-Frame-Options: DENY\r\n"
                "Referrer-Policy: no-referrer\r\n"
                "Content-Security-Policy: default-src 'self'; img-src 'self' blob: data:; "
                "connect-src 'self'; frame-ancestors 'none'\r\n";
        if (status == 405) text += "Allow: GET, HEAD\r\n";
        // Content-Length stays when withBody is false (HEAD): it states the size the GET would
        // send. Only 304 has none.
        const bool hasBody = status != 304;
        if (hasBody) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        if (hasBody && body.size() > 0 && status >= 400) text += "Content-Type: text/plain; charset=utf-8\r\n";
        // With both keepAlive and closing false, no Connection header is written.
        if (keepAlive) {
            text += "Connection: keep-alive\r\n";
        } else if (closing) {
            text += "Connection: close\r\n";
        }
    }
    text += "\r\n";
    if (withBody && status != 304 && status != 101) text += body;
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

} // namespace vantrel
