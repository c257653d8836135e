/*
 * Parses and writes the update information file: four fixed lines (date, name, size, version)
 * followed by optional sha256 and signature lines. ParseUpdateInfo splits the text on line feeds,
 * reads the fixed lines by position and scans the later lines by prefix. FormatUpdateInfo writes
 * the same layout, which the session stores beside a download.
 */
#include "core/update/UpdateInfo.h"
#include "core/base/Text.h"

#include <vector>

namespace vantrel {
namespace {


// Every occurrence of the key is removed, then the rest is trimmed.
std::string ValueOf(std::string_view line, std::string_view key) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = line.find(key, pos);
        // The text between hits is kept, so "size: 12" with the key "size:" becomes " 12" and then
        // "12" after trimming.
        out.append(line.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos));
        if (hit == std::string_view::npos) break;
        pos = hit + key.size();
    }
    return std::string(Trim(out));
}

// Reads only the leading digits: "12abc" gives 12 and "abc" gives 0.
int64_t DecimalPrefix(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // The check runs after each digit, so the value never exceeds about ten times INT32_MAX
        // and the int64_t cannot overflow.
        if (value > INT32_MAX) return 0;  // the size is a 32-bit number; larger is no size at all
    }
    return value;
}

}  // namespace

std::optional<UpdateInfo> ParseUpdateInfo(std::string_view bytes) {
    // Truncation comes before the format checks, so a line cut at the limit counts as unfinished.
    bytes = bytes.substr(0, kMaxUpdateInfoBytes);
    if (bytes.size() <= 5 || bytes.substr(0, 6) != "date: ") return std::nullopt;

    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            // An unfinished line only counts among the extra lines, which older readers skip.
            if (lines.size() >= 4) lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 4) return std::nullopt;

    UpdateInfo info;
    // The fixed lines are taken by position; when a line lacks its key, the whole trimmed line
    // becomes the value.
    info.date = ValueOf(lines[0], "date:");
    info.name = ValueOf(lines[1], "name:");
    info.size = DecimalPrefix(ValueOf(lines[2], "size:"));
    info.version = ValueOf(lines[3], "version:");
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        // A later line with the same prefix overwrites an earlier one, and extra lines with other
        // prefixes are ignored.
        if (line.substr(0, 7) == "sha256:")
            info.sha256 = std::string(Trim(line.substr(7)));
        else if (line.substr(0, 10) == "signature:")
            info.signature = std::string(Trim(line.substr(10)));
    }
    return info;
}

std::string FormatUpdateInfo(const UpdateInfo& info) {
    std::string out = "date: " + info.date + "\nname: " + info.name + "\nsize: " + std::to_string(info.size) +
                      "\nversion: " + info.version + "\n";
    // Empty integrity fields are left out, so such a record is written in the plain four-line
    // form.
    if (!info.sha256.empty()) out += "sha256: " + info.sha256 + "\n";
    if (!info.signature.empty()) out += "signature: " + info.signature + "\n";
    return out;
}

}  // namespace vantrel
