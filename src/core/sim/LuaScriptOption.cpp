#include "core/sim/LuaScriptOption.h"

#include "core/sim/AtomicFile.h"

#include <algorithm>

namespace vantrel {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

bool SameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Depth first from `start`: the node itself, its subtree, then its following siblings' subtrees.
OptionNode* SearchFrom(OptionNode* start, std::string_view key) {
    const OptionNode* stop = start->parent;
    OptionNode* cur = start;
    while (cur != nullptr) {
        if (SameKey(cur->key, key)) return cur;
        if (cur->child != nullptr) {
            cur = cur->child;
            continue;
        }
        while (cur != nullptr && cur != stop && cur->next == nullptr)
            cur = cur->parent;
        if (cur == nullptr || cur == stop) return nullptr;
        cur = cur->next;
    }
    return nullptr;
}

void Close(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth), '\t');
    out += depth == 0 ? "}\r\n" : "},\r\n";
}
} // namespace

void CLuaScriptOption::ClearTree() {
    root_ = nullptr;
    nodes_.clear();
}

OptionNode* CLuaScriptOption::NewNode(std::string key, std::string value) {
    nodes_.push_back(std::make_unique<OptionNode>());
    OptionNode* node = nodes_.back().get();
    node->key = std::move(key);
    node->value = std::move(value);
    return node;
}

bool CLuaScriptOption::LoadBuffer(const std::filesystem::path& path) {
    ClearTree();
    if (!CLuaScript::LoadBuffer(path)) return false;
    return Parse(Buffer());
}

bool CLuaScriptOption::Parse(std::string_view text) {
    ClearTree();
    bool inQuote = false;
    bool keySeen = false;
    bool afterClose = false; // last byte that mattered was a closing brace
    std::size_t tokenStart = 0;
    std::size_t valueStart = 0;
    std::string key;
    OptionNode* current = nullptr;
    OptionNode* previous = nullptr;

    auto attach = [&](OptionNode* node) {
        if (root_ == nullptr) {
            root_ = node;
        } else if (previous != nullptr) {
            node->parent = previous->parent;
            previous->next = node;
        } else if (current != nullptr) {
            node->parent = current;
            current->child = node;
        } else {
            return false;
        }
        return true;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            inQuote = !inQuote;
            afterClose = false;
            continue;
        }
        if (inQuote) continue;
        switch (c) {
        case '=':
            key = Trimmed(text.substr(tokenStart, i - tokenStart));
            valueStart = i + 1;
            keySeen = true;
            afterClose = false;
            break;
        case ',':
            if (keySeen) {
                std::string value = Trimmed(text.substr(valueStart, i - valueStart));
                // An empty value would be written back as an empty table.
                if (value.empty()) return false;
                OptionNode* node = NewNode(key, std::move(value));
                if (!attach(node)) return false;
                previous = node;
                keySeen = false;
            } else if (!afterClose) {
                return false; // a list entry without a key
            }
            tokenStart = i + 1;
            afterClose = false;
            break;
        case '{': {
            if (!keySeen) return false;
            // Text between '=' and '{' (a call such as `f{...}`) cannot be written back as a table.
            if (!Trimmed(text.substr(valueStart, i - valueStart)).empty()) return false;
            OptionNode* node = NewNode(key, std::string());
            if (!attach(node)) return false;
            int depth = 0;
            for (const OptionNode* p = node; p != nullptr; p = p->parent)
                ++depth;
            if (depth > kMaxDepth) return false;
            current = node;
            previous = nullptr;
            keySeen = false;
            tokenStart = i + 1;
            afterClose = false;
            break;
        }
        case '}': {
            // The table being closed: the parent of its last entry, or the table itself when empty.
            OptionNode* closed = previous != nullptr ? previous->parent : current;
            if (closed == nullptr) return false;
            current = closed;
            previous = closed;
            while (previous->next != nullptr)
                previous = previous->next;
            // An entry without its comma before the brace is dropped, not carried past it.
            keySeen = false;
            tokenStart = i + 1;
            afterClose = true;
            break;
        }
        default:
            if (!IsBlank(c)) afterClose = false;
            break;
        }
    }
    return true;
}

std::string CLuaScriptOption::Write() const {
    std::string out;
    int depth = 0;
    const OptionNode* node = root_;
    while (node != nullptr) {
        out.append(static_cast<std::size_t>(std::max(depth, 0)), '\t');
        if (node->value.empty()) {
            out += node->key + " = {\r\n";
        } else {
            out += node->key + " = " + node->value + ",\r\n";
        }
        if (node->child != nullptr) {
            ++depth;
            node = node->child;
            continue;
        }
        if (node->value.empty()) Close(out, depth);
        while (node != nullptr && node->next == nullptr) {
            --depth;
            if (depth >= 0) Close(out, depth);
            node = node->parent;
        }
        if (node != nullptr) node = node->next;
    }
    return out;
}

bool CLuaScriptOption::SaveBuffer(const std::filesystem::path& path) {
    const auto target = ResolveSavePath(path);
    if (target.empty()) return false;
    return WriteFileAtomically(target, Write());
}

OptionNode* CLuaScriptOption::Find(std::string_view key1, std::string_view key2,
                                   std::string_view key3) const {
    if (root_ == nullptr || key1.empty()) return nullptr;
    OptionNode* node = SearchFrom(root_, key1);
    for (std::string_view key : {key2, key3}) {
        if (node == nullptr || key.empty()) break;
        node = SearchFrom(node, key);
    }
    return node;
}

std::string CLuaScriptOption::GetValue(std::string_view key1, std::string_view key2,
                                       std::string_view key3) const {
    const OptionNode* node = Find(key1, key2, key3);
    return node != nullptr ? node->value : std::string();
}

void CLuaScriptOption::SetValue(std::string_view value, std::string_view key1, std::string_view key2,
                                std::string_view key3) {
    OptionNode* node = Find(key1, key2, key3);
    // Tables stay tables and values stay values: anything else would make the written file unreadable.
    if (node == nullptr || node->child != nullptr || node->value.empty() || value.empty()) return;
    node->value.assign(value);
}

} // namespace vantrel
