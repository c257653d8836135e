#pragma once

namespace vantrel::windows_platform {

// Winsock started for the life of the object (WSAStartup/WSACleanup are counted, so any number
// of these may live at once).
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace vantrel::windows_platform
