/*
 * Converts between UTF-8 and UTF-16 with the two-call Win32 pattern: the first call measures, and
 * the second fills a string of exactly that length. SystemErrorText fetches the system's message
 * for a code and passes it through Narrow.
 */
#include "platform/windows/WideText.h"

#include <windows.h>

namespace vantrel::windows_platform {

std::wstring Widen(std::string_view utf8) {
    // Empty input returns at once, because a length of 0 makes the measuring call fail.
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A measured size of 0 means the conversion failed, and an empty string is returned.
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size, nullptr,
                              nullptr);
    return out;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer. LocalFree below releases it.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length > 0 && text != nullptr) {
        std::wstring_view view(text, length);
        // Trailing line breaks, spaces and full stops are cut so the message can sit inside a
        // sentence, as in the key injector's warning.
        while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ' || view.back() == L'.'))
            view.remove_suffix(1);
        out = Narrow(view);
    }
    if (text != nullptr) ::LocalFree(text);
    // An unknown code or a failed conversion yields text such as "error 1234".
    if (out.empty()) out = "error " + std::to_string(code);
    return out;
}

} // namespace vantrel::windows_platform
