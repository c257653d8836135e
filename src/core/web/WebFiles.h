#pragma once
// The files of the web client: the page's own files, embedded in the program at build time, and
// data the program makes from its own tables. Each carries its type, an entity tag made from its
// content (the browser keeps it and asks again with it) and, where that pays, a gzip form.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct WebFile {
    std::string path; // "/js/ded.js"
    std::string type; // "text/javascript; charset=utf-8"
    std::string bytes;
    std::string etag; // quoted, from the content
    std::string gzip; // empty when compressing does not pay
};

class WebFiles {
public:
    // The embedded files and the program's data files; built once, then only read (any thread).
    static const WebFiles& Served();

    void Add(std::string path, std::string_view bytes);
    // "/" names "/index.html"; nothing for other paths that hold no file.
    const WebFile* Find(std::string_view path) const;
    const std::vector<WebFile>& All() const { return files_; }

private:
    std::vector<WebFile> files_;
};

// The media type for a file name's extension.
std::string_view WebFileType(std::string_view path);
// The gzip form of bytes when it is at most nine tenths of their size, else empty.
std::string GzipWhenSmaller(std::string_view bytes);

// The embedded page files (generated at build time).
struct EmbeddedWebFile {
    std::string_view path;
    std::string_view bytes;
};
extern const std::vector<EmbeddedWebFile>& EmbeddedWebFiles();

} // namespace vantrel
