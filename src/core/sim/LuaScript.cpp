/*
 * Holds a text file for editing, either as a list of lines or as a raw byte buffer, and writes it
 * back through WriteFileAtomically. Load normalises the text the way text-mode reading does, and
 * saving then ends every line with LF. LoadKeepingLineEnds keeps each line's own end and the byte
 * order mark, so Text() gives the bytes back unchanged. LoadBuffer and SaveBuffer leave the bytes
 * untouched, except that lone LFs become CRLF on save. Lines are looked up by comparing
 * Normalise'd text, and callers edit them through indexes or through LineRef handles to a line's
 * text.
 */
#include "core/sim/LuaScript.h"

#include "core/files/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
// The UTF-8 byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Lines added through the format functions are cut to this many characters.
constexpr std::size_t kMaxFormatted = 1023;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlank(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// how picks the test: 0 means equal, 1 means prefix, and anything else means contains. Both sides
// are normalised first, and lines before index start are skipped. For example, key "a['b'] = 1"
// and line "A[ 'b' ]=1" both normalise to "ab=1", so they match as equal.
template <typename It> It FindInLines(It first, It last, std::size_t start, std::string_view key, int how) {
    const std::string wanted = CLuaScript::Normalise(key);
    std::size_t index = 0;
    for (auto it = first; it != last; ++it, ++index) {
        if (index < start) continue;
        // A line shorter than the key cannot hold it in any spacing; skipping it saves the work.
        if (it->text.size() < wanted.size()) continue;
        const std::string line = CLuaScript::Normalise(it->text);
        bool hit = false;
        switch (how) {
        case 0:
            hit = line == wanted;
            break;
        case 1:
            hit = line.compare(0, wanted.size(), wanted) == 0;
            break;
        default:
            hit = line.find(wanted) != std::string::npos;
            break;
        }
        if (hit) return it;
    }
    return last;
}
} // namespace

// Drops spaces, brackets, single quotes and both kinds of slash anywhere in the text, and
// lowercases ASCII letters. It then trims tabs and other blanks left at the ends; tabs inside the
// text stay.
std::string CLuaScript::Normalise(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '[' || c == ']' || c == '\'' || c == '\\' || c == '/') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
    }
    return std::string(TrimBlank(out));
}

// An empty argument means the path of the last load.
fs::path CLuaScript::ResolveSavePath(const fs::path& path) const {
    return path.empty() ? path_ : path;
}

void CLuaScript::ResetBuffer(std::string bytes) {
    buffer_ = std::move(bytes);
}

// Resets to the LF mode that Load uses; path_ is left as it is.
void CLuaScript::Clear() {
    lines_.clear();
    buffer_.clear();
    buffer_.shrink_to_fit();
    byteOrderMark_.clear();
    keepLineEnds_ = false;
    newLineEnd_ = "\n";
}

// A final newline does not produce an empty last line: "a\nb\n" and "a\nb" both give two lines,
// the second without an end in the latter. Only a CR right before LF becomes part of a CRLF end; a
// lone CR stays in the text.
void CLuaScript::SplitLines(std::string_view text, bool keepEnds) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        Line line;
        if (lf == std::string_view::npos) {
            line.text.assign(text.substr(pos));
            pos = text.size();
        } else {
            line.text.assign(text.substr(pos, lf - pos));
            line.end = "\n";
            pos = lf + 1;
        }
        if (keepEnds && !line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        if (!keepEnds) line.end.clear();
        lines_.push_back(std::move(line));
    }
}

bool CLuaScript::Load(const fs::path& path) {
    // path_ is set before reading, so a failed load still becomes the default save target.
    path_ = path;
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // Text-mode reading as the simulator's platform does it: Ctrl-Z ends the text, CRLF is LF.
    if (auto eof = bytes.find('\x1A'); eof != std::string::npos) bytes.resize(eof);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR stays in the line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    std::string_view view = text;
    // The mark is dropped and not remembered, so a file saved after Load no longer has it.
    if (view.substr(0, 3) == kByteOrderMark) view.remove_prefix(3);
    SplitLines(view, false);
    return true;
}

bool CLuaScript::LoadKeepingLineEnds(const fs::path& path) {
    path_ = path;
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    LoadTextKeepingLineEnds(bytes);
    return true;
}

// Also works on text held in memory; path_ is not touched.
void CLuaScript::LoadTextKeepingLineEnds(std::string_view view) {
    Clear();
    if (view.substr(0, 3) == kByteOrderMark) {
        byteOrderMark_.assign(kByteOrderMark);
        view.remove_prefix(3);
    }
    SplitLines(view, true);
    keepLineEnds_ = true;
    // New lines follow the file's own style, taken from its first line.
    if (!lines_.empty() && lines_.front().end == "\r\n") newLineEnd_ = "\r\n";
}

std::string CLuaScript::Text() const {
    std::string out;
    // Keeping mode writes the stored ends exactly, so a file without a final newline keeps that
    // form. The other mode ends every line with LF, including the last one.
    if (keepLineEnds_) {
        out = byteOrderMark_;
        for (const auto& line : lines_)
            out += line.text + line.end;
    } else {
        for (const auto& line : lines_)
            out += line.text + "\n";
    }
    return out;
}

bool CLuaScript::Save(const fs::path& path) {
    const fs::path target = ResolveSavePath(path);
    // Fails when no path is given and none was loaded.
    if (target.empty()) return false;
    return WriteFileAtomically(target, Text());
}

bool CLuaScript::LoadBuffer(const fs::path& path) {
    path_ = path;
    // Lines are cleared, so buffer mode and line mode never share content.
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    buffer_ = std::move(bytes);
    return true;
}

bool CLuaScript::SaveBuffer(const fs::path& path) {
    const fs::path target = ResolveSavePath(path);
    if (target.empty()) return false;
    // Lone line feeds become CRLF; pairs already there stay pairs instead of gaining a second CR.
    std::string out;
    out.reserve(buffer_.size() + buffer_.size() / 16);
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        // For example, "a\nb\r\n" is written as "a\r\nb\r\n".
        if (buffer_[i] == '\n' && (i == 0 || buffer_[i - 1] != '\r')) out.push_back('\r');
        out.push_back(buffer_[i]);
    }
    return WriteFileAtomically(target, out);
}

std::list<CLuaScript::Line>::iterator CLuaScript::FindIf(std::size_t start, std::string_view key,
                                                         Compare how) {
    return FindInLines(lines_.begin(), lines_.end(), start, key, static_cast<int>(how));
}

std::list<CLuaScript::Line>::const_iterator CLuaScript::FindIf(std::size_t start, std::string_view key,
                                                               Compare how) const {
    return FindInLines(lines_.cbegin(), lines_.cend(), start, key, static_cast<int>(how));
}

// Only the first line that is equal after normalisation is checked or removed.
bool CLuaScript::MatchLine(std::string_view key, bool remove) {
    auto it = FindIf(0, key, Compare::Equal);
    if (it == lines_.end()) return false;
    if (remove) lines_.erase(it);
    return true;
}

CLuaScript::LineRef CLuaScript::FindLine(std::string_view key, bool prefix) {
    auto it = FindIf(0, key, prefix ? Compare::Prefix : Compare::Equal);
    // The handle is the address of the line's text. List nodes never move, so it stays usable
    // until that line is erased or the script is reloaded.
    return it == lines_.end() ? nullptr : &it->text;
}

// A negative start counts from 0. Returns the matching line's index or -1, and counting that index
// walks the list again.
int CLuaScript::FindLineContaining(int start, std::string_view key) const {
    if (start < 0) start = 0;
    if (static_cast<std::size_t>(start) >= lines_.size()) return -1;
    auto it = FindIf(static_cast<std::size_t>(start), key, Compare::Contains);
    if (it == lines_.cend()) return -1;
    return static_cast<int>(std::distance(lines_.cbegin(), it));
}

void CLuaScript::InsertFormatted(bool front, const char* format, va_list args) {
    char text[kMaxFormatted + 1];
    // vsnprintf truncates longer output, and an encoding error gives an empty line.
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) text[0] = '\0';
    // In LF mode the end stays empty because Text() adds the LF itself.
    Line line{text, keepLineEnds_ ? newLineEnd_ : std::string()};
    if (front) {
        lines_.push_front(std::move(line));
        return;
    }
    // A last line without its own end would otherwise run into the appended one.
    if (keepLineEnds_ && !lines_.empty() && lines_.back().end.empty()) lines_.back().end = newLineEnd_;
    lines_.push_back(std::move(line));
}

void CLuaScript::PrependLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    InsertFormatted(true, format, args);
    va_end(args);
}

void CLuaScript::AppendLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    InsertFormatted(false, format, args);
    va_end(args);
}

CLuaScript::LineRef CLuaScript::LineAt(std::size_t index) {
    if (index >= lines_.size()) return nullptr;
    // A list has no random access, so this walks index nodes.
    return &std::next(lines_.begin(), static_cast<std::ptrdiff_t>(index))->text;
}

void CLuaScript::RemoveLineAt(std::size_t index) {
    // Out-of-range indexes are ignored, as in LineAt.
    if (index >= lines_.size()) return;
    lines_.erase(std::next(lines_.begin(), static_cast<std::ptrdiff_t>(index)));
}

void CLuaScript::SetLineText(LineRef line, std::string_view text) {
    // A null handle, as returned for a line not found, is ignored.
    if (line != nullptr) line->assign(text);
}

} // namespace vantrel
