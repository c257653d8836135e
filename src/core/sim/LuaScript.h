#pragma once
#include <cstdarg>
#include <cstddef>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>

namespace vantrel {

// A simulator Lua file as a list of text lines, searched by a normalised comparison that ignores
// letter case, spaces, brackets, single quotes and slashes, so that a line written by hand in
// another spacing or with other slashes is still recognised. Lua is never run.
//
// Two ways to load: `Load` reads the file the way it was always read here (Windows line ends
// become line feeds, a Ctrl-Z ends the text) and `Save` then writes every line with one line feed.
// `LoadKeepingLineEnds` remembers each line's own ending (LF, CRLF, none on the last line) and a
// byte-order mark, so that a save changes nothing but the lines the caller edited; that is how
// files shared with other tools (Export.lua) are edited.
class CLuaScript {
public:
    // A line's text without its line end. Stays valid until that line is removed or the script
    // is loaded again or cleared.
    using LineRef = std::string*;

    CLuaScript() = default;
    CLuaScript(const CLuaScript&) = delete;
    CLuaScript& operator=(const CLuaScript&) = delete;
    virtual ~CLuaScript() = default;

    virtual bool Load(const std::filesystem::path& path);
    // Empty path: the one given to the last load. False when nothing could be written.
    virtual bool Save(const std::filesystem::path& path = {});
    virtual bool LoadBuffer(const std::filesystem::path& path);
    virtual bool SaveBuffer(const std::filesystem::path& path = {});

    bool LoadKeepingLineEnds(const std::filesystem::path& path);
    // The same on bytes already read; the path for a later Save stays as it was.
    void LoadTextKeepingLineEnds(std::string_view bytes);
    // The bytes Save writes.
    std::string Text() const;

    bool MatchLine(std::string_view key, bool remove);
    LineRef FindLine(std::string_view key, bool prefix);
    int FindLineContaining(int start, std::string_view key) const;
    void PrependLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::size_t LineCount() const { return lines_.size(); }
    LineRef LineAt(std::size_t index);
    void RemoveLineAt(std::size_t index);
    void SetLineText(LineRef line, std::string_view text);
    void Clear();

    // Lower-cased, without ' ', '[', ']', '\'', '\\' and '/', trimmed of white space.
    static std::string Normalise(std::string_view text);

    const std::filesystem::path& Path() const { return path_; }
    const std::string& Buffer() const { return buffer_; }

protected:
    std::filesystem::path ResolveSavePath(const std::filesystem::path& path) const;
    void ResetBuffer(std::string bytes);

private:
    struct Line {
        std::string text;
        std::string end; // the line's own ending, kept only when loaded keeping line ends
    };
    enum class Compare { Equal, Prefix, Contains };

    void SplitLines(std::string_view text, bool keepEnds);
    std::list<Line>::iterator FindIf(std::size_t start, std::string_view key, Compare how);
    std::list<Line>::const_iterator FindIf(std::size_t start, std::string_view key, Compare how) const;
    void InsertFormatted(bool front, const char* format, va_list args);

    std::filesystem::path path_;
    std::list<Line> lines_;
    std::string buffer_;
    bool keepLineEnds_ = false;
    std::string byteOrderMark_;
    std::string newLineEnd_ = "\n";
};

} // namespace vantrel
