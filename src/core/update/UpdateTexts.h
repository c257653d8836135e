#pragma once
#include <string>

#include "core/app/StringTable.h"

namespace vantrel::update_text {

// Ids of the update dialog's texts in the string table.
constexpr int kCaption = 1700;  // also the "Update" button
constexpr int kLater = 1701;
constexpr int kOk = 1702;
constexpr int kAutoUpdate = 1703;
constexpr int kReady = 1704;
constexpr int kChecking1 = 1705;  // "Check update server." with one, two and three dots
constexpr int kChecking2 = 1706;
constexpr int kChecking3 = 1707;
constexpr int kReadInformation = 1708;
constexpr int kConnectFailed = 1709;
constexpr int kCompareVersion = 1710;
constexpr int kNewVersionFound = 1711;  // %s: the new version
constexpr int kLatestVersion = 1712;
constexpr int kDownloadComplete = 1713;
constexpr int kDownloadFailed = 1714;
constexpr int kUpdateComplete = 1715;
constexpr int kUpdateThroughPackageManager = 1716;  // %s: the new version

std::string Text(int id, Language lang);
// A text whose one "%s" is replaced by the version.
std::string WithVersion(int id, Language lang, const std::string& version);

}  // namespace vantrel::update_text
