#pragma once
// Windows speaks UTF-16; the core's text is UTF-8.
#include <string>
#include <string_view>

namespace vantrel::windows_platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
// The system's message for an error code (GetLastError, WSAGetLastError), as UTF-8.
std::string SystemErrorText(unsigned long code);

} // namespace vantrel::windows_platform
