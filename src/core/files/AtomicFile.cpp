/*
 * Replaces files whole or not at all, removes temporaries left by interrupted writes, and reads
 * whole files with a size cap. WriteFileAtomically resolves the target through links and writes a
 * uniquely named temporary beside it. It then syncs that file, copies the old permissions and
 * replaces the target, either through the platform hook or by a rename followed by a folder sync.
 * The marker in each temporary name is what RemoveStaleTempFiles matches. A null hook from
 * CurrentStorageSync is skipped, or replaced by the std::filesystem call.
 */
#include "core/files/AtomicFile.h"
#include "core/base/PathText.h"

#include "core/platform/StorageSync.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
// Only the program's own temporary files carry this in their names.
constexpr std::string_view kTempMarker = ".vantrel-tmp.";

std::string TempSuffix() {
    // The shared atomic counter keeps names distinct when two writes, even on different threads,
    // read the same tick.
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(kTempMarker) + std::to_string(ticks) + "-" + std::to_string(counter.fetch_add(1));
}

// The file a write to `path` must replace: the final target of a symbolic link, also one that
// does not exist yet (a link made ahead for the file to come).
fs::path WriteTarget(const fs::path& path, const StorageSync& sync) {
    auto readLink = [&sync](const fs::path& link, fs::path& next) {
        // A given hook reads links; otherwise false stops the walk at a non-link or on error.
        if (sync.readLink != nullptr) return sync.readLink(link, next);
        std::error_code ec;
        if (!fs::is_symlink(link, ec)) return false;
        next = fs::read_symlink(link, ec);
        return !ec;
    };
    fs::path target = path;
    fs::path next;
    // Up to 16 hops stop a loop of links; the path reached last is the one written.
    for (int hops = 0; hops < 16 && readLink(target, next); ++hops)
        target = next.is_absolute() ? next : target.parent_path() / next;
    return target;
}
} // namespace

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    if (path.empty()) return false;
    const StorageSync sync = CurrentStorageSync();
    const fs::path target = WriteTarget(path, sync);
    // The temporary sits beside the target so that the rename stays on one file system.
    fs::path temp = target;
    temp += TempSuffix();
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    };
    {
        // The inner scope closes the stream before the sync and the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) return discard();
    }
    // The temporary must reach storage before it replaces the target; if the sync fails, the
    // temporary is removed.
    if (sync.file != nullptr && !sync.file(temp)) return discard();
    std::error_code ec;
    auto status = fs::status(target, ec);
    // Permission copy failures are ignored: ec is cleared and the write proceeds.
    if (!ec && fs::exists(status)) fs::permissions(temp, status.permissions(), fs::perm_options::replace, ec);
    ec.clear();
    // The replace hook takes over both the rename and the folder sync; if it fails, the temporary
    // is removed and false is returned.
    if (sync.replace != nullptr) return sync.replace(temp, target) || discard();
    fs::rename(temp, target, ec);
    if (ec) return discard();
    // The rename itself is durable only once the folder's entries are.
    if (sync.folder != nullptr) sync.folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    return true;
}

void RemoveStaleTempFiles(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> stale;
    // Iteration stops at the first error; matches are collected first and removed afterwards, so
    // removal never disturbs the iterator.
    for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec)) {
        if (Utf8FromPath(it->path().filename()).find(kTempMarker) != std::string::npos) stale.push_back(it->path());
    }
    for (const auto& p : stale) {
        std::error_code ignored;
        fs::remove(p, ignored);
    }
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::size_t maxBytes) {
    std::error_code ec;
    // Directories are refused before any open.
    if (fs::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // tellg returns -1 when the size is unknown; the default cap is 64 << 20 = 67108864 bytes.
    if (size < 0 || static_cast<std::uintmax_t>(size) > maxBytes) return false;
    in.seekg(0, std::ios::beg);
    out.assign(static_cast<std::size_t>(size), '\0');
    in.read(out.data(), size);
    // A short read returns false.
    return in.gcount() == size;
}

} // namespace vantrel
