#pragma once
#include "core/platform/Scheduler.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <windows.h>

namespace vantrel::windows_platform {

// The controller's timers and tasks on the thread that made it, through a message-only window:
// window timers (SetTimer) and a posted message for tasks. That thread runs the message loop
// (RunMessageLoop, or the notification icon's).
class WindowScheduler : public Scheduler {
public:
    WindowScheduler();
    ~WindowScheduler() override;
    WindowScheduler(const WindowScheduler&) = delete;
    WindowScheduler& operator=(const WindowScheduler&) = delete;

    void SetTimerHandler(TimerHandler handler) override;
    void Arm(int id, Duration delay, bool repeating) override;
    void Kill(int id) override;
    bool IsArmed(int id) const override;
    void Post(std::function<void()> task) override;
    void Sleep(Duration duration) override;

    // Runs the thread's messages until Quit; returns Quit's code.
    static int RunMessageLoop();
    // Ends RunMessageLoop on this scheduler's thread; callable from any thread.
    void Quit(int code);

    HWND Window() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Fire(int id);
    void RunTasks();

    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::mutex handlerMutex_;
    TimerHandler handler_;
    // Timers armed on the controller thread: id -> repeating.
    std::map<int, bool> armed_;
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace vantrel::windows_platform
