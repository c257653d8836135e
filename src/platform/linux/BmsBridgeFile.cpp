#include "platform/linux/BmsBridgeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "core/protocol/BmsBridgeFormat.h"
#include "core/bms/BmsBridgeRecord.h"
#include "platform/linux/WineProcessLookup.h"

namespace vantrel::linux_platform {

namespace {

// The whole record, read from a regular file of this user only: the default folder is writable
// by everyone, so a file someone else left there is not taken for the simulator's display.
std::optional<std::array<std::uint8_t, VBMS_RECORD_SIZE>> ReadRecordBytes(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::array<std::uint8_t, VBMS_RECORD_SIZE>> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_size == static_cast<off_t>(VBMS_RECORD_SIZE)) {
        std::array<std::uint8_t, VBMS_RECORD_SIZE> bytes{};
        if (::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) result = bytes;
    }
    ::close(fd);
    return result;
}

} // namespace

BmsBridgeFile::BmsBridgeFile(std::filesystem::path file, std::filesystem::path procRoot, Clock clock)
    : file_(std::move(file)), procRoot_(std::move(procRoot)), clock_(std::move(clock)) {}

bool BmsBridgeFile::IsFalconRunning() {
    // While it runs, the process found last time answers without a walk over every process.
    static constexpr std::string_view kFalcon = "Falcon BMS.exe";
    if (falconPid_ && IsWineProgramProcess(kFalcon, *falconPid_, procRoot_)) return true;
    falconPid_ = FindWineProgram(kFalcon, procRoot_);
    return falconPid_.has_value();
}

std::optional<DedBlocks> BmsBridgeFile::ReadDed() {
    const auto bytes = ReadRecordBytes(file_);
    if (!bytes) return std::nullopt;
    const auto record = ParseBmsBridgeRecord(*bytes);
    if (!record) return std::nullopt;
    // Only a sequence seen moving counts: a file left behind by a bridge that has ended must not
    // be taken for the display, not even once.
    const auto now = clock_();
    if (!lastSequence_) {
        lastSequence_ = record->sequence;
        lastChange_ = now;
        return std::nullopt;
    }
    if (*lastSequence_ != record->sequence) {
        lastSequence_ = record->sequence;
        lastChange_ = now;
        moving_ = true;
    } else if (now - lastChange_ > kStale) {
        moving_ = false;
    }
    if (!moving_) return std::nullopt;
    if (!record->areasOpen) return std::nullopt;
    return record->ded;
}

void BmsBridgeFile::CloseAreas() {
    lastSequence_.reset();
    moving_ = false;
}

} // namespace vantrel::linux_platform
