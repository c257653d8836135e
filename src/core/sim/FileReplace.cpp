/*
 * Writes files by creating an exclusive temporary file next to the target, writing and closing it,
 * copying the target's permissions onto it and renaming it over the target. Any failure removes
 * the temporary file. The copy and read helpers load the source whole before writing.
 */
#include "core/sim/FileReplace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> g_tempCounter{0};

// A fresh temporary file beside the target, opened exclusively.
std::FILE* CreateTempBeside(const fs::path& target, fs::path& tempPath) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target;
        // The name is the target plus .vtmp, the low 24 bits of the clock stamp, an underscore and
        // a process-wide counter, e.g. a.lua.vtmp123_0. The counter gives each retry a new name.
        tempPath += ".vtmp" + std::to_string(stamp & 0xFFFFFF) + "_" + std::to_string(g_tempCounter++);
        // "x" makes fopen fail when the name already exists, so a leftover file is never reused.
        // After 100 failures it gives up.
        if (std::FILE* f = std::fopen(tempPath.c_str(), "wbx")) return f;
    }
    return nullptr;
}
}  // namespace

bool WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    fs::path temp;
    std::FILE* f = CreateTempBeside(target, temp);
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Flush and close are always attempted, so the handle is released even after a short write.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) {
        const auto status = fs::status(target, ec);
        if (!ec && fs::is_regular_file(status)) fs::permissions(temp, status.permissions(), ec);
        ec.clear();
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

bool CopyFileAtomically(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    const auto bytes = ReadWholeFile(source);
    if (!bytes) return false;
    return WriteFileAtomically(target, *bytes);
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace vantrel
