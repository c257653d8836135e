/*
 * Splits a byte stream into HTTP requests using the http_parser library, collecting method,
 * target, headers and keep-alive into HttpRequest records. The state lives behind a pointer so the
 * C callbacks can reach it through parser.data, and Feed points out at its own result only for the
 * length of one http_parser_execute call. A request with a body is handed out when its headers
 * end, and the parser then stops, as it also does on an upgrade, an error or oversized headers.
 * After that, every later Feed reports an error.
 */
#include "core/web/HttpRequestParser.h"

#include "core/base/Text.h"

#include <http_parser.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace vantrel {

struct HttpRequestParser::State {
    http_parser parser{};
    http_parser_settings settings{};
    HttpRequest current;
    // The header name being collected; it is attached to its header once the value ends.
    std::string field;
    bool inValue = false;
    // Running total of target and header bytes for the current request, reset when each message
    // begins.
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    bool stopped = false;
    bool inRequest = false;
    // Set once a request with a body has been handed out; Feed then stops the parser for good.
    bool bodyRefused = false;
    std::vector<HttpRequest>* out = nullptr;

    static State& Of(http_parser* p) { return *static_cast<State*>(p->data); }

    // Appends to a header text, within the bounds; non-zero stops the parser.
    int Add(std::string& to, const char* at, std::size_t length, std::size_t limit) {
        headerBytes += length;
        // Two bounds apply: the length of this one text, and the total header bytes of the whole
        // request.
        if (to.size() + length > limit || headerBytes > kMaxHeaderBytes) {
            tooLarge = true;
            return 1;
        }
        to.append(at, length);
        return 0;
    }

    void EndHeader() {
        // Runs only when the next field or the end of the headers arrives, since http_parser may
        // deliver a name or a value in several pieces.
        if (!inValue) return;
        // Names are stored lowercase and Header matches exactly, so lookups must use lowercase
        // names.
        current.headers.back().first = AsciiLower(field);
        field.clear();
        inValue = false;
    }
};

std::optional<std::string_view> HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return std::string_view(value);
    return std::nullopt;
}

std::string_view HttpRequest::Path() const {
    const std::string_view t(target);
    // find returns npos when there is no query, and substr then keeps the whole target.
    return t.substr(0, t.find('?'));
}

HttpRequestParser::HttpRequestParser() : state_(std::make_unique<State>()) {
    State& s = *state_;
    http_parser_init(&s.parser, HTTP_REQUEST);
    // The callbacks are captureless lambdas turned into C function pointers, and they find the
    // State through this pointer.
    s.parser.data = &s;
    s.settings.on_message_begin = [](http_parser* p) {
        State& st = State::Of(p);
        st.current = HttpRequest{};
        st.field.clear();
        st.inValue = false;
        st.headerBytes = 0;
        st.inRequest = true;
        return 0;
    };
    s.settings.on_url = [](http_parser* p, const char* at, std::size_t length) {
        State& st = State::Of(p);
        return st.Add(st.current.target, at, length, kMaxTargetBytes);
    };
    s.settings.on_header_field = [](http_parser* p, const char* at, std::size_t length) {
        State& st = State::Of(p);
        // A field piece that follows a value closes the previous header; consecutive field pieces
        // just append to the name.
        st.EndHeader();
        return st.Add(st.field, at, length, kMaxHeaderBytes);
    };
    s.settings.on_header_value = [](http_parser* p, const char* at, std::size_t length) {
        State& st = State::Of(p);
        // The header entry is created with the first piece of a value; later pieces of the same
        // value append to it.
        if (!st.inValue) {
            st.current.headers.emplace_back();
            st.inValue = true;
        }
        return st.Add(st.current.headers.back().second, at, length, kMaxHeaderBytes);
    };
    s.settings.on_headers_complete = [](http_parser* p) {
        State& st = State::Of(p);
        st.EndHeader();
        st.current.method = http_method_str(static_cast<http_method>(p->method));
        st.current.keepAlive = http_should_keep_alive(p) != 0;
        st.current.upgrade = p->upgrade != 0;
        st.inRequest = false;
        // content_length is ULLONG_MAX when no length was given, and a zero length counts as no
        // body.
        const bool lengthGiven = p->content_length > 0 && p->content_length != ULLONG_MAX;
        if (!st.current.upgrade && ((p->flags & F_CHUNKED) != 0 || lengthGiven)) {
            // Out now, before its body: the answer does not wait for bytes it will never use.
            st.current.hasBody = true;
            st.out->push_back(std::move(st.current));
            st.current = HttpRequest{};
            st.bodyRefused = true;
            // Pausing makes http_parser_execute return early, and bodyRefused makes Feed stop the
            // parser for good.
            http_parser_pause(p, 1);
        }
        return 0;
    };
    s.settings.on_message_complete = [](http_parser* p) {
        State& st = State::Of(p);
        // Requests without a body are handed out here, and one Feed call can hand out several.
        st.out->push_back(std::move(st.current));
        st.current = HttpRequest{};
        return 0;
    };
}

HttpRequestParser::~HttpRequestParser() = default;

bool HttpRequestParser::InRequest() const {
    return state_->inRequest && !state_->stopped;
}

HttpRequestParser::Result HttpRequestParser::Feed(std::span<const std::uint8_t> bytes) {
    Result result;
    State& s = *state_;
    if (s.stopped) {
        result.error = true;
        return result;
    }
    s.out = &result.requests;
    // The callbacks push into result.requests through s.out, which is valid only during this call.
    const std::size_t parsed = http_parser_execute(&s.parser, &s.settings,
                                                   reinterpret_cast<const char*>(bytes.data()), bytes.size());
    s.out = nullptr;
    if (s.bodyRefused) {
        s.stopped = true;
    } else if (s.parser.upgrade) {
        s.stopped = true;
        result.upgradeAt = parsed;
    } else if (HTTP_PARSER_ERRNO(&s.parser) != HPE_OK || s.tooLarge || parsed != bytes.size()) {
        s.stopped = true;
        result.error = true;
    }
    return result;
}

} // namespace vantrel
