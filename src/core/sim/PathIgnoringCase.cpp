/*
 * Joins a relative path to a base one component at a time, matching each component to the spelling
 * on disk while ignoring ASCII case, so that the simulator's files are found however their folders
 * are cased. The two predicates test the path it resolves.
 */
#include "core/sim/PathIgnoringCase.h"
#include "core/base/PathText.h"

#include "core/base/Text.h"

#include <string>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

fs::path ResolveIgnoringCase(const fs::path& base, std::string_view relative) {
    fs::path out = base;
    bool searching = true;
    size_t pos = 0;
    // `<=` lets the last component, which has no trailing separator, be read. For "a/b": part a,
    // pos 2; part b, pos 4; the loop ends. A trailing '/' yields an empty part that is skipped.
    while (pos <= relative.size()) {
        size_t end = relative.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = relative.size();
        const std::string part(relative.substr(pos, end - pos));
        pos = end + 1;
        if (part.empty()) continue;
        const fs::path partPath = PathFromUtf8(part);
        std::error_code ec;
        // An exact name is tried first; the directory is scanned only when it is missing.
        if (searching && !fs::exists(out / partPath, ec)) {
            fs::path found;
            // Any iteration error ends the scan and is treated as no match.
            for (fs::directory_iterator it(out, ec), last; !ec && it != last; it.increment(ec)) {
                if (EqualsIgnoringAsciiCase(Utf8FromPath(it->path().filename()), part)) {
                    found = it->path().filename();
                    break;
                }
            }
            if (found.empty()) {
                // Once one component is absent, nothing below it can exist, so the remaining
                // components are appended as given without more disk lookups.
                searching = false;
                out /= partPath;
            } else {
                out /= found;
            }
        } else {
            out /= partPath;
        }
    }
    return out;
}

bool IsDirectoryIgnoringCase(const fs::path& base, std::string_view relative) {
    std::error_code ec;
    return fs::is_directory(ResolveIgnoringCase(base, relative), ec);
}

bool IsFileIgnoringCase(const fs::path& base, std::string_view relative) {
    std::error_code ec;
    return fs::is_regular_file(ResolveIgnoringCase(base, relative), ec);
}

} // namespace vantrel
