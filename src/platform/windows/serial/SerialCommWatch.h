#pragma once
// Tells when COM ports come or go: a thread waits for a change notification on
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (the serial drivers write it as devices arrive and leave)
// and, as a backstop, reads the list every few seconds: the key may not exist until a first port
// arrives, and a notification may never come. The callback runs on that thread, only when the
// list of port names changed.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace vantrel::windows_platform {

class SerialCommWatch {
public:
    explicit SerialCommWatch(std::function<void()> changed, DWORD pollMs = 3000);
    ~SerialCommWatch();
    SerialCommWatch(const SerialCommWatch&) = delete;
    SerialCommWatch& operator=(const SerialCommWatch&) = delete;

private:
    void Run(std::vector<std::string> names);

    std::function<void()> changed_;
    const DWORD pollMs_;
    HANDLE stop_ = nullptr;
    std::thread thread_;
};

} // namespace vantrel::windows_platform
