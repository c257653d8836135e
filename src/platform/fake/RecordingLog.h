#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/log/Log.h"

namespace vantrel {

// A log that keeps every line, for tests to read back.
class RecordingLog final : public Log {
public:
    struct Line {
        LogLevel level;
        std::string subsystem;
        std::string text;
    };

    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(Line{level, std::string(subsystem), std::string(text)});
    }
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The texts alone, in order.
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const Line& l : lines_) out.push_back(l.text);
        return out;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    // True when a line of that subsystem contains `part`.
    bool Contains(std::string_view subsystem, std::string_view part) const {
        std::lock_guard lock(mutex_);
        for (const Line& l : lines_)
            if (l.subsystem == subsystem && l.text.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace vantrel
