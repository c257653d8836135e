#pragma once
#include "core/layout/Layout.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// The layout file ("Sondrel.Mon.dat"): signature, FramePositions, ExportOptions, item count,
// items; all little-endian.
inline constexpr std::string_view kLayoutSignature = "Velk DCS Monitor Script#";
inline constexpr size_t kLayoutHeaderSize = 24 + FramePositions::kSize + ExportOptions::kSize + 4;

// The layout of an installation that has no layout file yet.
Layout DefaultLayout();

// Decodes a layout file's bytes. Never fails: whatever cannot be used is replaced by the
// defaults, so a foreign or damaged file gives a usable layout.
Layout ParseLayout(std::string_view bytes);

// Encodes a layout exactly as SaveLayoutFile writes it (size fields forced to their values).
std::string SerializeLayout(const Layout& layout);

// Reads the file; a missing or unreadable file gives DefaultLayout().
Layout LoadLayoutFile(const std::filesystem::path& path);

// Writes the file atomically; false when it could not be written (the old file then stays).
bool SaveLayoutFile(const std::filesystem::path& path, const Layout& layout);

// All three default-viewport flags set, then cleared for every enabled item named after one.
void UpdateDefaultViewportFlags(Layout& layout);

} // namespace vantrel
