/*
 * Watches the SERIALCOMM port list on a thread of its own. The constructor takes the current names
 * as the baseline and starts Run. Each round, Run arms a registry notification and waits for it,
 * for the stop event or for the poll interval. It then compares a fresh list with the last one and
 * calls the callback only when they differ. The destructor sets the manual-reset stop event and
 * joins the thread before closing the event, so no callback runs once destruction returns.
 */
#include "platform/windows/serial/SerialCommWatch.h"

#include "platform/windows/serial/SerialCommDevices.h"

namespace vantrel::windows_platform {

SerialCommWatch::SerialCommWatch(std::function<void()> changed, DWORD pollMs)
    : changed_(std::move(changed)), pollMs_(pollMs), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Without a stop event no thread is started, so no change is ever told.
    if (stop_ == nullptr) return;
    // The list as it is now is the baseline: only later changes are told.
    thread_ = std::thread([this, names = SerialCommPortNames()]() mutable { Run(std::move(names)); });
}

SerialCommWatch::~SerialCommWatch() {
    if (stop_ != nullptr) ::SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    if (stop_ != nullptr) ::CloseHandle(stop_);
}

void SerialCommWatch::Run(std::vector<std::string> names) {
    HANDLE notified = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HKEY key = nullptr;
    for (;;) {
        // Opened and armed each round: a notification fires once, and the key may have come or gone.
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_NOTIFY, &key);
        if (key != nullptr && notified != nullptr &&
            ::RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, notified, TRUE) !=
                ERROR_SUCCESS) {
            ::RegCloseKey(key);
            key = nullptr;
        }
        HANDLE waits[2] = {stop_, notified};
        // When the notification event could not be made, only stop_ is waited on, and the loop
        // runs on the poll interval alone.
        const DWORD woke = ::WaitForMultipleObjects(notified != nullptr ? 2 : 1, waits, FALSE, pollMs_);
        if (key != nullptr) ::RegCloseKey(key);
        key = nullptr;
        if (woke == WAIT_OBJECT_0) break;
        auto now = SerialCommPortNames();
        if (now != names) {
            names = std::move(now);
            changed_();
        }
    }
    if (notified != nullptr) ::CloseHandle(notified);
}

} // namespace vantrel::windows_platform
