/*
 * Holds the files the web server sends and prepares each one once, when it is added. Each gets a
 * media type from its extension, a quoted tag from its content hash, and a gzip copy that is kept
 * only when it saves at least a tenth. Served builds the shared set on first use: embedded page
 * files first, then the program's JSON data.
 */
#include "core/web/WebFiles.h"

#include "core/web/WebData.h"

#include <nettle/sha2.h>
#include <zlib.h>

#include <array>
#include <cstdio>

namespace vantrel {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string ContentTag(std::string_view bytes) {
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&sha, digest.size(), digest.data());
    std::string tag = "\"";
    char hex[3];
    // The tag is the first 12 of the 32 digest bytes, written as 24 lower-case hex digits within
    // quotes.
    for (std::size_t i = 0; i < 12; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        tag += hex;
    }
    return tag + "\"";
}

} // namespace

std::string_view WebFileType(std::string_view path) {
    if (EndsWith(path, ".html")) return "text/html; charset=utf-8";
    if (EndsWith(path, ".js") || EndsWith(path, ".mjs")) return "text/javascript; charset=utf-8";
    if (EndsWith(path, ".css")) return "text/css; charset=utf-8";
    if (EndsWith(path, ".json")) return "application/json";
    if (EndsWith(path, ".webmanifest")) return "application/manifest+json";
    if (EndsWith(path, ".svg")) return "image/svg+xml";
    if (EndsWith(path, ".png")) return "image/png";
    // An unknown extension falls back to a generic binary type.
    return "application/octet-stream";
}

std::string GzipWhenSmaller(std::string_view bytes) {
    z_stream stream{};
    // 15 + 16: a window of 32 KiB with the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives room for the whole compressed output, so the single Z_FINISH call below
    // can finish the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // The gzip copy is kept only at nine tenths of the size or less. For 1000 input bytes, 900
    // compressed bytes pass (9000 is not above 9000) and 901 do not. A stream that fails to finish
    // is dropped too.
    if (result != Z_STREAM_END || out.size() * 10 > bytes.size() * 9) return {};
    return out;
}

void WebFiles::Add(std::string path, std::string_view bytes) {
    WebFile file;
    file.type = std::string(WebFileType(path));
    file.path = std::move(path);
    file.bytes = std::string(bytes);
    file.etag = ContentTag(bytes);
    file.gzip = GzipWhenSmaller(bytes);
    files_.push_back(std::move(file));
}

const WebFile* WebFiles::Find(std::string_view path) const {
    // A linear search that returns the first file with that path, so an embedded file hides a data
    // file added later under the same path.
    if (path == "/") path = "/index.html";
    for (const WebFile& file : files_)
        if (file.path == path) return &file;
    return nullptr;
}

const WebFiles& WebFiles::Served() {
    // C++ initializes a function-local static once, even when several threads make the first call
    // at the same time; after that the set is only read.
    static const WebFiles files = [] {
        WebFiles f;
        for (const EmbeddedWebFile& file : EmbeddedWebFiles())
            f.Add(std::string(file.path), file.bytes);
        for (const auto& [path, bytes] : ProgramWebData())
            f.Add(path, bytes);
        return f;
    }();
    return files;
}

} // namespace vantrel
