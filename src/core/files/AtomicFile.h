#pragma once
#include <filesystem>
#include <string_view>

namespace vantrel {

// Replaces `path` with `bytes` so that readers, and a machine that loses power, only ever see
// the old or the new whole file: the bytes go to a temporary file in the same folder, flushed
// to the device, which is then renamed over the target, and the folder is flushed. A symbolic
// link stays a link: its target is replaced. An existing target's permissions carry over.
// False (target untouched) on any failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that a write cut off by a killed process left in `folder`.
void RemoveStaleTempFiles(const std::filesystem::path& folder);

// Reads a whole file as bytes, refusing files larger than `maxBytes`.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes = 64u << 20);

} // namespace vantrel
