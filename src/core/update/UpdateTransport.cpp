/*
 * Derives a plain local file name from the last part of a download address.
 */
#include "core/update/UpdateTransport.h"

namespace vantrel {

std::string DownloadFileNameFor(const std::string& address) {
    std::string name;
    std::size_t slash = address.find_last_of('/');
    std::string last = slash == std::string::npos ? address : address.substr(slash + 1);
    // The query and fragment are cut off first, so "x/app.bin?v=1" gives "app.bin".
    for (char c : last.substr(0, last.find_first_of("?#"))) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        name += plain ? c : '_';
    }
    // A leading dot gets a prefix, so ".bin" becomes "vantrel-new.bin", and an empty name becomes
    // "vantrel-new".
    if (name.empty() || name[0] == '.') name = "vantrel-new" + name;
    return name.substr(0, 100);
}

}  // namespace vantrel
