/*
 * Parses a simulator options file of `name = value` statements into a tree of OptionNode entries
 * without running Lua, lets callers read and replace leaf values by up to three keys, and writes
 * the text back with only the changed values spliced in. A Lexer produces Lua 5.1 tokens with
 * their byte offsets, and the Parser walks those tokens. It creates nodes in text order in the
 * owner's nodes_ vector and links them through parent, child and next pointers. Find walks that
 * tree with SearchFrom, comparing keys by KeyMeaning. Write uses each leaf's recorded offsets into
 * text_, so Parse must succeed before GetValue, SetValue, Write or SaveBuffer have anything to
 * work on.
 */
#include "core/sim/LuaScriptOption.h"

#include "core/base/Text.h"
#include "core/files/AtomicFile.h"

#include <algorithm>

namespace vantrel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

enum class Tok { End, Error, Name, String, Number, LBrace, RBrace, LBracket, RBracket, Assign, Comma, Semicolon, Minus };

// begin and end are offsets into the lexed text, with end one past the token, so substr(begin, end
// - begin) is the token exactly as written.
struct Token {
    Tok kind = Tok::End;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text; // a string's contents, decoded; a name's or number's text
};

// The tokens of the part of Lua that table constructors use, as Lua 5.1 reads them.
class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // Skips space and comments, then chooses a token by its first character; every successful
    // branch leaves pos_ just past the token, ready for the next call.
    Token Next() {
        Token t;
        // An unfinished long comment makes the rest of the text unreadable, so it is reported as
        // an error token.
        if (!SkipSpaceAndComments()) return Fail(t);
        t.begin = pos_;
        // At the end of the text begin equals end, and later calls keep returning End because pos_
        // no longer moves.
        if (pos_ >= s_.size()) {
            t.kind = Tok::End;
            t.end = pos_;
            return t;
        }
        const char c = s_[pos_];
        switch (c) {
        case '{': return Single(t, Tok::LBrace);
        case '}': return Single(t, Tok::RBrace);
        case ']': return Single(t, Tok::RBracket);
        case '=': return Single(t, Tok::Assign);
        case ',': return Single(t, Tok::Comma);
        case ';': return Single(t, Tok::Semicolon);
        case '-': return Single(t, Tok::Minus);
        case '"':
        case '\'':
            if (!ShortString(t.text)) return Fail(t);
            t.kind = Tok::String;
            t.end = pos_;
            return t;
        case '[': {
            // For example "[==[" gives level 2 and opens a long string, while "[x" gives -1 and is
            // a plain bracket, such as the start of a `[key]`.
            const int level = LongBracketLevel(pos_);
            if (level >= 0) {
                if (!LongString(level, t.text)) return Fail(t);
                t.kind = Tok::String;
                t.end = pos_;
                return t;
            }
            // "[=" without its second bracket is no token of Lua's.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') return Fail(t);
            return Single(t, Tok::LBracket);
        }
        default:
            break;
        }
        // A dot opens a numeral only when a digit follows, as in ".5"; a lone "." reaches Fail.
        if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]))) {
            if (!Numeral(t.text)) return Fail(t);
            t.kind = Tok::Number;
            t.end = pos_;
            return t;
        }
        // Names come back as written, keywords such as true, nil and local included; the Parser
        // decides what they mean.
        if (IsNameStart(c)) {
            while (pos_ < s_.size() && IsNameChar(s_[pos_]))
                ++pos_;
            t.kind = Tok::Name;
            t.end = pos_;
            t.text.assign(s_.substr(t.begin, pos_ - t.begin));
            return t;
        }
        return Fail(t);
    }

private:
    Token Single(Token& t, Tok kind) {
        t.kind = kind;
        t.end = ++pos_;
        return t;
    }

    static Token Fail(Token& t) {
        t.kind = Tok::Error;
        return t;
    }

    // The level of a long bracket opening at `at` ("[[" is 0, "[==[" is 2), or -1.
    int LongBracketLevel(std::size_t at) const {
        if (at >= s_.size() || s_[at] != '[') return -1;
        std::size_t i = at + 1;
        while (i < s_.size() && s_[i] == '=')
            ++i;
        // The level is the number of '=' between the brackets: for "[==[" at 0, i stops at 3,
        // giving 3 - 0 - 1 = 2.
        if (i < s_.size() && s_[i] == '[') return static_cast<int>(i - at - 1);
        return -1;
    }

    // Reads a long string or comment body whose opening bracket starts at pos_.
    bool LongString(int level, std::string& out) {
        // Steps over the opening bracket, which is two brackets plus `level` equals signs.
        pos_ += static_cast<std::size_t>(level) + 2;
        // A line break right after the opening bracket is not part of the text.
        if (pos_ < s_.size() && (s_[pos_] == '\r' || s_[pos_] == '\n')) {
            const char first = s_[pos_++];
            // "\r\n" and "\n\r" are skipped as one break, but in "\n\n" only the first is skipped
            // and the second stays in the text.
            if (pos_ < s_.size() && (s_[pos_] == '\r' || s_[pos_] == '\n') && s_[pos_] != first) ++pos_;
        }
        const std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
        // Only a closing bracket of the same level ends the body, so "]]" inside a level-1 string
        // is text; with no such bracket the string or comment fails.
        const std::size_t at = s_.find(close, pos_);
        if (at == std::string_view::npos) return false;
        out.assign(s_.substr(pos_, at - pos_));
        pos_ = at + close.size();
        return true;
    }

    // Expects pos_ on the opening quote and returns with pos_ past the closing one; the other kind
    // of quote is ordinary text inside.
    bool ShortString(std::string& out) {
        const char quote = s_[pos_++];
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == quote) {
                ++pos_;
                return true;
            }
            if (c == '\n' || c == '\r') return false; // unfinished string
            if (c != '\\') {
                out.push_back(c);
                ++pos_;
                continue;
            }
            if (++pos_ >= s_.size()) return false;
            const char e = s_[pos_];
            switch (e) {
            case 'a': out.push_back('\a'); ++pos_; break;
            case 'b': out.push_back('\b'); ++pos_; break;
            case 'f': out.push_back('\f'); ++pos_; break;
            case 'n': out.push_back('\n'); ++pos_; break;
            case 'r': out.push_back('\r'); ++pos_; break;
            case 't': out.push_back('\t'); ++pos_; break;
            case 'v': out.push_back('\v'); ++pos_; break;
            case '\n':
            case '\r': {
                // An escaped line break is a line break; CRLF and LFCR count as one.
                out.push_back('\n');
                ++pos_;
                if (pos_ < s_.size() && (s_[pos_] == '\n' || s_[pos_] == '\r') && s_[pos_] != e) ++pos_;
                break;
            }
            default:
                if (IsDigit(e)) {
                    int value = 0;
                    // Up to three decimal digits make one byte: "\0651" reads 065 as 'A' and
                    // leaves '1' as text, while "\300" is over 255 and fails.
                    for (int n = 0; n < 3 && pos_ < s_.size() && IsDigit(s_[pos_]); ++n)
                        value = value * 10 + (s_[pos_++] - '0');
                    if (value > 255) return false; // escape sequence too large
                    out.push_back(static_cast<char>(value));
                } else {
                    out.push_back(e); // \\ \" \' and, in Lua 5.1, any other character as itself
                    ++pos_;
                }
            }
        }
        return false;
    }

    // Lua 5.1 reads digits, dots, an exponent sign and any name characters as one numeral, then
    // requires the whole of it to be a number.
    bool Numeral(std::string& out) {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (IsDigit(s_[pos_]) || s_[pos_] == '.'))
            ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        }
        // Trailing name characters and dots are taken in as well, so "3x" or "1.2.3" becomes one
        // numeral that IsNumber rejects instead of a number followed by a name.
        while (pos_ < s_.size() && (IsNameChar(s_[pos_]) || s_[pos_] == '.'))
            ++pos_;
        out.assign(s_.substr(start, pos_ - start));
        return IsNumber(out);
    }

    // Hex is "0x" followed by hex digits only; a decimal needs a digit before or after the dot,
    // and an exponent needs digits: "1." and ".5" pass, "." and "1e" fail.
    static bool IsNumber(std::string_view n) {
        if (n.size() > 2 && n[0] == '0' && (n[1] == 'x' || n[1] == 'X'))
            return std::all_of(n.begin() + 2, n.end(), IsHexDigit);
        std::size_t i = 0;
        std::size_t digits = 0;
        while (i < n.size() && IsDigit(n[i]))
            ++i, ++digits;
        if (i < n.size() && n[i] == '.') {
            ++i;
            while (i < n.size() && IsDigit(n[i]))
                ++i, ++digits;
        }
        if (digits == 0) return false;
        if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
            ++i;
            if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
            const std::size_t expStart = i;
            while (i < n.size() && IsDigit(n[i]))
                ++i;
            if (i == expStart) return false;
        }
        return i == n.size();
    }

    bool SkipSpaceAndComments() {
        // Loops because a comment may be followed by more space and further comments.
        for (;;) {
            while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' ||
                                        s_[pos_] == '\n' || s_[pos_] == '\v' || s_[pos_] == '\f'))
                ++pos_;
            if (s_.substr(pos_, 2) != "--") return true;
            pos_ += 2;
            // "--[[" or "--[=[" opens a long comment that may span lines; any other "--" comment
            // runs to the end of its line.
            const int level = LongBracketLevel(pos_);
            if (level >= 0) {
                std::string ignored;
                if (!LongString(level, ignored)) return false; // unfinished long comment
                continue;
            }
            while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r')
                ++pos_;
        }
    }

    // A view, so the text must outlive the Lexer; copying a Lexer copies its position, which lets
    // a copy read ahead without moving the original.
    std::string_view s_;
    std::size_t pos_ = 0;
};

// What a key written as `text` means, for comparison: `["x"]`, `['x']`, `[[x]]` and `x` are all
// "x"; anything else stays as written. Lower-cased.
std::string KeyMeaning(std::string_view text) {
    Lexer lex(text);
    Token a = lex.Next();
    // A bare name counts only when it is the whole text; "a b" falls through to the last line.
    if (a.kind == Tok::Name && lex.Next().kind == Tok::End) return AsciiLower(a.text);
    if (a.kind == Tok::LBracket) {
        Token b = lex.Next();
        // A negative numeric key, so "[-1]" and "[ - 1 ]" mean "-1", the same as a key given as
        // "-1".
        if (b.kind == Tok::Minus) {
            Token n = lex.Next();
            if (n.kind == Tok::Number && lex.Next().kind == Tok::RBracket && lex.Next().kind == Tok::End)
                return "-" + AsciiLower(n.text);
        } else if ((b.kind == Tok::String || b.kind == Tok::Number || b.kind == Tok::Name) &&
                   lex.Next().kind == Tok::RBracket && lex.Next().kind == Tok::End) {
            // A string key means its decoded contents, so `["Left"]`, `['left']` and `left` all
            // become "left"; number keys keep their text, so "[1]" and "[1.0]" differ.
            return AsciiLower(b.text);
        }
    }
    return AsciiLower(text);
}

// True when `text` is exactly one literal: a number (with an optional minus), a string, true,
// false or nil; no space or comment around it (a comment would swallow the comma after it).
bool IsSingleLiteral(std::string_view text) {
    Lexer lex(text);
    Token t = lex.Next();
    // A token that does not start at 0 means space or a comment came before it.
    if (t.begin != 0) return false;
    if (t.kind == Tok::Minus) {
        t = lex.Next();
        if (t.kind != Tok::Number) return false;
    } else if (t.kind == Tok::Name) {
        if (t.text != "true" && t.text != "false" && t.text != "nil") return false;
    } else if (t.kind != Tok::String && t.kind != Tok::Number) {
        return false;
    }
    return t.end == text.size() && lex.Next().kind == Tok::End;
}

// Depth first from `start`: the node itself, its subtree, then its following siblings' subtrees.
OptionNode* SearchFrom(OptionNode* start, const std::string& key) {
    // Stopping at start's parent keeps the walk from climbing above its own level: from the root
    // it covers every statement and its tables, from a node found for an earlier key it covers
    // that node's subtree and its later siblings.
    const OptionNode* stop = start->parent;
    OptionNode* cur = start;
    while (cur != nullptr) {
        // Entries without a key never match, but their subtrees are still searched.
        if (!cur->key.empty() && cur->match == key) return cur;
        if (cur->child != nullptr) {
            cur = cur->child;
            continue;
        }
        // Climbs until a node with a following sibling; reaching the stop node or null means the
        // whole range was visited.
        while (cur != nullptr && cur != stop && cur->next == nullptr)
            cur = cur->parent;
        if (cur == nullptr || cur == stop) return nullptr;
        cur = cur->next;
    }
    return nullptr;
}
} // namespace

// Recursive descent over `name = value` statements whose values are literals and tables.
class CLuaScriptOption::Parser {
public:
    // Reading the first token here means tok_ always holds the current token that has not yet been
    // consumed.
    Parser(CLuaScriptOption& owner, std::string_view text) : owner_(owner), text_(text), lex_(text) {
        Advance();
    }

    bool Chunk() {
        OptionNode* last = nullptr;
        while (tok_.kind != Tok::End) {
            if (tok_.kind == Tok::Semicolon) {
                Advance();
                continue;
            }
            // A `local` statement or anything other than `name =` fails the whole parse.
            if (tok_.kind != Tok::Name || tok_.text == "local") return false;
            const std::size_t keyBegin = tok_.begin;
            const std::size_t keyEnd = tok_.end;
            Advance();
            if (tok_.kind != Tok::Assign) return false;
            Advance();
            // The first statement becomes root_; each later one hangs from the previous one by
            // next.
            OptionNode* node = NewNode(nullptr, last, keyBegin, keyEnd);
            if (!Value(node, 1)) return false;
            last = node;
        }
        return true;
    }

private:
    void Advance() { tok_ = lex_.Next(); }

    OptionNode* NewNode(OptionNode* parent, OptionNode* previous, std::size_t keyBegin, std::size_t keyEnd) {
        // Nodes are appended when created, before their values are read, so nodes_ stays in text
        // order, which Write depends on.
        owner_.nodes_.push_back(std::make_unique<OptionNode>());
        OptionNode* node = owner_.nodes_.back().get();
        node->key.assign(text_.substr(keyBegin, keyEnd - keyBegin));
        node->match = node->key.empty() ? std::string() : KeyMeaning(node->key);
        node->parent = parent;
        // A node links after its previous sibling, else as its parent's first child, else as the
        // first top-level node.
        if (previous != nullptr)
            previous->next = node;
        else if (parent != nullptr)
            parent->child = node;
        else if (owner_.root_ == nullptr)
            owner_.root_ = node;
        return node;
    }

    bool Value(OptionNode* node, int depth) {
        if (tok_.kind == Tok::LBrace) return Table(node, depth);
        const std::size_t begin = tok_.begin;
        // The value starts at the minus, so its text includes any space between the sign and the
        // number.
        if (tok_.kind == Tok::Minus) {
            Advance();
            if (tok_.kind != Tok::Number) return false;
        } else if (tok_.kind == Tok::Name) {
            if (tok_.text != "true" && tok_.text != "false" && tok_.text != "nil") return false;
        } else if (tok_.kind != Tok::String && tok_.kind != Tok::Number) {
            return false;
        }
        // These offsets let Write splice a changed value into text_; table nodes keep 0 and 0.
        node->valueBegin = begin;
        node->valueEnd = tok_.end;
        node->value.assign(text_.substr(begin, tok_.end - begin));
        Advance();
        return true;
    }

    bool Table(OptionNode* table, int depth) {
        // Top-level values have depth 1, so at most kMaxDepth tables can be nested.
        if (depth > kMaxDepth) return false;
        table->isTable = true;
        Advance(); // '{'
        OptionNode* last = nullptr;
        while (tok_.kind != Tok::RBrace) {
            std::size_t keyBegin = tok_.begin;
            // A positional entry keeps keyEnd equal to keyBegin, which gives an empty key.
            std::size_t keyEnd = tok_.begin; // empty: an entry without a key
            if (tok_.kind == Tok::LBracket) {
                Advance();
                if (tok_.kind == Tok::Minus) Advance();
                const bool literal = tok_.kind == Tok::String || tok_.kind == Tok::Number ||
                                     (tok_.kind == Tok::Name && (tok_.text == "true" || tok_.text == "false"));
                if (!literal) return false;
                Advance();
                if (tok_.kind != Tok::RBracket) return false;
                keyEnd = tok_.end;
                Advance();
                if (tok_.kind != Tok::Assign) return false;
                Advance();
            } else if (tok_.kind == Tok::Name && PeekIsAssign()) {
                keyEnd = tok_.end;
                Advance();
                Advance(); // '='
            }
            OptionNode* node = NewNode(table, last, keyBegin, keyEnd);
            if (!Value(node, depth + 1)) return false;
            last = node;
            // A separator before '}' is allowed, so "{1,2,}" and "{1;2}" both parse.
            if (tok_.kind == Tok::Comma || tok_.kind == Tok::Semicolon) {
                Advance();
            } else if (tok_.kind != Tok::RBrace) {
                return false; // includes the end of the text inside a table
            }
        }
        Advance(); // '}'
        return true;
    }

    // Whether the token after the current name is '=' (a named entry, not a literal name).
    bool PeekIsAssign() const {
        // Lookahead by copying the lexer, so the current position is not consumed.
        Lexer copy = lex_;
        return copy.Next().kind == Tok::Assign;
    }

    CLuaScriptOption& owner_;
    std::string_view text_;
    Lexer lex_;
    Token tok_;
};

void CLuaScriptOption::ClearTree() {
    root_ = nullptr;
    // nodes_ owns every node, so clearing it also invalidates any OptionNode pointer taken from
    // Root.
    nodes_.clear();
    text_.clear();
}

bool CLuaScriptOption::LoadBuffer(const std::filesystem::path& path) {
    ClearTree();
    // If the read fails, the tree stays empty from ClearTree.
    if (!CLuaScript::LoadBuffer(path)) return false;
    return Parse(Buffer());
}

bool CLuaScriptOption::Parse(std::string_view text) {
    ClearTree();
    // The Parser and the node offsets refer to this copy, so it must be in place before the Parser
    // is built.
    text_.assign(text);
    Parser parser(*this, text_);
    if (!parser.Chunk()) {
        // Drops the nodes made before the failure, so no partial tree is left.
        ClearTree();
        return false;
    }
    return true;
}

std::string CLuaScriptOption::Write() const {
    std::string out;
    out.reserve(text_.size() + 64);
    std::size_t copied = 0;
    // Nodes are in text order, so changed values are spliced in one pass.
    for (const auto& node : nodes_) {
        // Tables have no value text of their own.
        if (node->isTable) continue;
        const std::string_view original =
            std::string_view(text_).substr(node->valueBegin, node->valueEnd - node->valueBegin);
        if (original == node->value) continue;
        // For "a = 1; b = 2" with b set to 5, this copies "a = 1; b = " (0 to 11), appends "5" and
        // sets copied to 12; the final append then adds nothing.
        out.append(text_, copied, node->valueBegin - copied);
        out += node->value;
        copied = node->valueEnd;
    }
    out.append(text_, copied, std::string::npos);
    return out;
}

bool CLuaScriptOption::SaveBuffer(const std::filesystem::path& path) {
    const auto target = ResolveSavePath(path);
    // Refuses to save without a parsed tree, so a failed parse never writes an empty file.
    if (target.empty() || root_ == nullptr) return false;
    return WriteFileAtomically(target, Write());
}

OptionNode* CLuaScriptOption::Find(std::string_view key1, std::string_view key2,
                                   std::string_view key3) const {
    if (root_ == nullptr || key1.empty()) return nullptr;
    OptionNode* node = SearchFrom(root_, KeyMeaning(key1));
    // Each key is searched from the node found for the previous one; an empty key2 stops at key1's
    // node even if key3 is given.
    for (std::string_view key : {key2, key3}) {
        if (node == nullptr || key.empty()) break;
        node = SearchFrom(node, KeyMeaning(key));
    }
    return node;
}

std::string CLuaScriptOption::GetValue(std::string_view key1, std::string_view key2,
                                       std::string_view key3) const {
    const OptionNode* node = Find(key1, key2, key3);
    // A missing key, a table and an empty value all give an empty string.
    return node != nullptr ? node->value : std::string();
}

void CLuaScriptOption::SetValue(std::string_view value, std::string_view key1, std::string_view key2,
                                std::string_view key3) {
    OptionNode* node = Find(key1, key2, key3);
    // Tables stay tables and values stay single literals: anything else could leave the file
    // unreadable to the simulator.
    if (node == nullptr || node->isTable || !IsSingleLiteral(value)) return;
    // Only the node's value changes and text_ keeps the original, so Write sees the difference;
    // setting the file's own text again changes nothing.
    node->value.assign(value);
}

} // namespace vantrel
