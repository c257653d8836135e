/*
 * Decides whether two paths are the same installation: by file identity when both exist, otherwise
 * by a key that ignores case and spaces, computed from their resolved locations.
 */
#include "core/sim/SameInstallation.h"
#include "core/base/PathText.h"

#include "core/sim/InstallationChecks.h"

#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

fs::path RealLocation(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    // On error, falls back to purely lexical normalisation, with no links resolved.
    return ec ? path.lexically_normal() : real;
}

bool SameInstallation(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ea;
    std::error_code eb;
    if (fs::exists(a, ea) && fs::exists(b, eb)) {
        std::error_code ec;
        // An error from equivalent counts as a different installation.
        return fs::equivalent(a, b, ec) && !ec;
    }
    return InstallPathKey(Utf8FromPath(RealLocation(a))) == InstallPathKey(Utf8FromPath(RealLocation(b)));
}

} // namespace vantrel
