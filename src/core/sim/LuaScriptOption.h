#pragma once
#include "core/sim/LuaScript.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One entry of an options table: `key = value`, `key = { ... }`, or a value without a key.
// Key and value are kept as written (brackets and quotes included); a table's value is empty.
struct OptionNode {
    std::string key;   // empty for an entry without a key
    std::string value; // a leaf's source text; empty for a table
    OptionNode* parent = nullptr;
    OptionNode* next = nullptr;
    OptionNode* child = nullptr;
    bool isTable = false;
    // What the key means (a string key's contents, a name, a number), lower-cased: how keys
    // are compared, so that `["x"]`, `['x']` and `x` are the same key.
    std::string match;
    // Where the leaf's value stands in the parsed text.
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// The simulator's options file as a tree of nested table constructors, read without running
// Lua. Reads what Lua reads of such a file: strings with every escape and long brackets,
// comments, entries with or without keys, `,` or `;` between entries; anything else (calls,
// operators, text ending inside a string or a table) fails the parse. Writing changes only the
// values that were set, so the file keeps its own layout: indentation, line ends, comments.
class CLuaScriptOption : public CLuaScript {
public:
    // Tables nested deeper than this are refused (the simulator's files use four levels).
    static constexpr int kMaxDepth = 64;

    bool LoadBuffer(const std::filesystem::path& path) override;
    bool SaveBuffer(const std::filesystem::path& path = {}) override;

    // Parses text directly (what LoadBuffer does after reading the file). On failure the tree
    // is empty.
    bool Parse(std::string_view text);
    // The parsed text with the values that SetValue changed.
    std::string Write() const;

    // Keys are compared by meaning, ignoring letter case; an empty key ends the path early.
    std::string GetValue(std::string_view key1, std::string_view key2 = {}, std::string_view key3 = {}) const;
    // Replaces a leaf's value with another single literal (number, string, true, false, nil);
    // tables and anything that is not one literal are left alone.
    void SetValue(std::string_view value, std::string_view key1, std::string_view key2 = {},
                  std::string_view key3 = {});

    const OptionNode* Root() const { return root_; }
    void ClearTree();

private:
    class Parser;
    OptionNode* Find(std::string_view key1, std::string_view key2, std::string_view key3) const;

    std::vector<std::unique_ptr<OptionNode>> nodes_; // in text order
    OptionNode* root_ = nullptr;
    std::string text_;
};

} // namespace vantrel
