#pragma once
#include <string>

#include "core/contract/StringTable.h"

namespace vantrel::update_text {

// The update dialog's texts.
constexpr StringId kCaption = StringId::UpdateCaption;  // also the "Update" button
constexpr StringId kLater = StringId::UpdateLater;
constexpr StringId kOk = StringId::UpdateOk;
constexpr StringId kAutoUpdate = StringId::UpdateAutoUpdate;
constexpr StringId kReady = StringId::UpdateReady;
constexpr StringId kChecking1 = StringId::UpdateChecking1;  // "Check update server." with one, two and three dots
constexpr StringId kChecking2 = StringId::UpdateChecking2;
constexpr StringId kChecking3 = StringId::UpdateChecking3;
constexpr StringId kReadInformation = StringId::UpdateReadInformation;
constexpr StringId kConnectFailed = StringId::UpdateConnectFailed;
constexpr StringId kCompareVersion = StringId::UpdateCompareVersion;
constexpr StringId kNewVersionFound = StringId::UpdateNewVersionFound;  // %s: the new version
constexpr StringId kLatestVersion = StringId::UpdateLatestVersion;
constexpr StringId kDownloadComplete = StringId::UpdateDownloadComplete;
constexpr StringId kDownloadFailed = StringId::UpdateDownloadFailed;
constexpr StringId kUpdateComplete = StringId::UpdateComplete;
constexpr StringId kUpdateThroughPackageManager = StringId::UpdateThroughPackageManager;  // %s: the new version

std::string Text(StringId id, Language lang);
// A text whose one "%s" is replaced by the version.
std::string WithVersion(StringId id, Language lang, const std::string& version);

}  // namespace vantrel::update_text
