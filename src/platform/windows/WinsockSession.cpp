/*
 * Starts Winsock 2.2 on construction, and cleans it up on destruction only if that start
 * succeeded.
 */
#include "platform/windows/WinsockSession.h"

#include <winsock2.h>

namespace vantrel::windows_platform {

WinsockSession::WinsockSession() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
    if (started_) ::WSACleanup();
}

} // namespace vantrel::windows_platform
