/*
 * Declares a move-only owner of a registry key handle: the handle closes with the object, and a
 * default or moved-from object holds none. Only Open and Create can wrap a handle, because the
 * HKEY constructor is private.
 */
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

// An open registry key, closed with the object. An unopened key reads nothing and writes nothing.
class RegistryKey {
public:
    // Exactly one side carries data: number is set for numeric types, otherwise text holds the
    // string.
    struct Value {
        std::optional<std::uint64_t> number;  // REG_DWORD, REG_QWORD
        std::wstring text;                    // REG_SZ, REG_EXPAND_SZ (expanded)
    };

    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    static RegistryKey Open(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ);
    static RegistryKey Create(HKEY parent, const std::wstring& path);

    bool IsOpen() const { return key_ != nullptr; }
    HKEY Handle() const { return key_; }
    std::optional<Value> Read(const std::wstring& name) const;
    std::optional<std::wstring> ReadText(const std::wstring& name) const;
    bool WriteNumber(const std::wstring& name, std::uint64_t value);
    bool WriteText(const std::wstring& name, const std::wstring& value);
    bool Delete(const std::wstring& name);
    std::vector<std::wstring> ValueNames() const;
    std::vector<std::wstring> SubkeyNames() const;

private:
    explicit RegistryKey(HKEY key) : key_(key) {}
    HKEY key_ = nullptr;
};

} // namespace vantrel::windows_platform
