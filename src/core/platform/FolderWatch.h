#pragma once
// Following a few folders for the Export.lua that other programs write, create, move or remove.
#include <filesystem>
#include <vector>

namespace vantrel {

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // From now on follows exactly these folders (none: nothing). False when one of them could not
    // be followed (the others still are).
    virtual bool Follow(const std::vector<std::filesystem::path>& folders) = 0;
    // A descriptor that turns readable when something changed in a followed folder (-1: none);
    // the main thread watches it and then calls TakeChanges, which is true when an Export.lua (in
    // any letter case) in one of them was written, created, moved in or out, or removed.
    virtual int ChangeDescriptor() = 0;
    virtual bool TakeChanges() = 0;
};

} // namespace vantrel
