/*
 * Replaces a file's contents by writing a temporary sibling and renaming it over the target. Also
 * reads a whole file, up to a size limit.
 */
#include "core/sim/AtomicFile.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter keeps names distinct when two calls see the same clock tick, giving
    // ".tmp<ticks>-0" and then "-1".
    return ".tmp" + std::to_string(ticks) + "-" + std::to_string(counter.fetch_add(1));
}
} // namespace

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    if (path.empty()) return false;
    fs::path temp = path;
    // Appending to the full path puts the temporary file in the target's own directory.
    temp += TempSuffix();
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    auto status = fs::status(path, ec);
    // An existing target's permissions are copied onto the temporary file so the replaced file
    // keeps them; errors here are ignored.
    if (!ec && fs::exists(status)) fs::permissions(temp, status.permissions(), fs::perm_options::replace, ec);
    // Cleared so that a failed status or permissions call is not taken for a failed rename.
    ec.clear();
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        // On a failed rename the temporary file is removed; the target is left as it was before
        // the call.
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::size_t maxBytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // An unknown size or a size above maxBytes fails before out is touched; out is resized only
    // after this check.
    if (size < 0 || static_cast<std::uintmax_t>(size) > maxBytes) return false;
    in.seekg(0, std::ios::beg);
    out.assign(static_cast<std::size_t>(size), '\0');
    in.read(out.data(), size);
    // True only when every byte was read; an empty file gives an empty out and true.
    return in.gcount() == size;
}

} // namespace vantrel
