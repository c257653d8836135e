#pragma once
#include <cstdio>
#include <functional>
#include <mutex>

#include "core/contract/ControllerListener.h"

namespace vantrel {

// The headless presentation: one line per event on standard output, flushed at once.
class HeadlessPrinter : public ControllerListener {
public:
    explicit HeadlessPrinter(std::FILE* out = stdout) : out_(out) {}

    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override;
    void ClientAdded(const std::string& address, int port) override;
    void ClientRemoved(const std::string& address, int port) override;
    void PlaneChanged(int code, const std::string& displayName) override;
    void LinkStateChanged(int state) override;
    void ShowMessage(int stringId, const std::string& text, MessageIcon icon) override;
    void ActivateRequested() override;

    // Writes one line (newlines inside become spaces, so a line is always one event).
    void Line(const std::string& text);

private:
    std::mutex mutex_;
    std::FILE* out_;
};

}  // namespace vantrel
