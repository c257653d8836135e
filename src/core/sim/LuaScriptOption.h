#pragma once
#include "core/sim/LuaScript.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One `key = value,` or `key = { ... },` entry of an options table. Key and value are kept as
// written (brackets and quotes included), trimmed; a table's value is empty.
struct OptionNode {
    std::string key;
    std::string value;
    OptionNode* parent = nullptr;
    OptionNode* next = nullptr;
    OptionNode* child = nullptr;
};

// The simulator's options file as a tree of nested table constructors, read without running Lua
// and written back in the simulator's own layout (one TAB per level, a comma after every entry,
// CRLF line ends). Only the shape the simulator writes is understood: no comments, no list
// entries without keys, no escaped quotes inside strings.
class CLuaScriptOption : public CLuaScript {
public:
    // Tables nested deeper than this are refused (the simulator's files use four levels).
    static constexpr int kMaxDepth = 64;

    bool LoadBuffer(const std::filesystem::path& path) override;
    bool SaveBuffer(const std::filesystem::path& path = {}) override;

    // Parses text directly (what LoadBuffer does after reading the file).
    bool Parse(std::string_view text);
    // The written form of the tree, CRLF line ends included.
    std::string Write() const;

    // Keys are compared ignoring letter case; an empty key ends the path early.
    std::string GetValue(std::string_view key1, std::string_view key2 = {}, std::string_view key3 = {}) const;
    void SetValue(std::string_view value, std::string_view key1, std::string_view key2 = {},
                  std::string_view key3 = {});

    const OptionNode* Root() const { return root_; }
    void ClearTree();

private:
    OptionNode* Find(std::string_view key1, std::string_view key2, std::string_view key3) const;
    OptionNode* NewNode(std::string key, std::string value);

    std::vector<std::unique_ptr<OptionNode>> nodes_;
    OptionNode* root_ = nullptr;
};

} // namespace vantrel
