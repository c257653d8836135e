#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

struct ProcessEntry {
    std::uint32_t pid = 0;
    // The executable's file name as the simulator's platform names it ("DCS.exe").
    std::string name;
};

// The processes of the local machine.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Every process, in the system's enumeration order; empty when enumeration fails.
    virtual std::vector<ProcessEntry> List() const = 0;
    // Full path of the process's main executable; empty when it cannot be read. Paths, never
    // narrow text: mingw reads a std::string path in the code page, not as UTF-8.
    virtual std::filesystem::path ExecutablePath(std::uint32_t pid) const = 0;
    // The Wine prefix a Windows process runs in; empty for other processes or when unknown.
    virtual std::filesystem::path WinePrefix(std::uint32_t) const { return {}; }
};

} // namespace vantrel
