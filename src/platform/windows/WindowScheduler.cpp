/*
 * Runs timers and queued tasks on the constructing thread through a message-only window, whose
 * procedure finds the scheduler through GWLP_USERDATA. Arm and Kill map ids onto window timers and
 * record them in armed_, and WM_TIMER reaches Fire. Post queues tasks under a lock from any thread
 * and posts one custom message, and RunTasks drains the queue when it arrives. Nothing runs unless
 * that thread pumps messages.
 */
#include "platform/windows/WindowScheduler.h"

namespace vantrel::windows_platform {

namespace {
// WM_APP + 1 lies in the range that applications own, so it cannot clash with a system message.
constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VantrelScheduler";

ATOM RegisterSchedulerClass(WNDPROC procedure) {
    // The static lambda registers the class once per process. Later schedulers reuse the atom, and
    // the procedure they pass is ignored.
    static const ATOM atom = [procedure] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = procedure;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = kClassName;
        return ::RegisterClassExW(&type);
    }();
    return atom;
}
} // namespace

WindowScheduler::WindowScheduler() : threadId_(::GetCurrentThreadId()) {
    RegisterSchedulerClass(&WindowScheduler::Procedure);
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    // Messages that arrive before this point find no pointer and fall through to DefWindowProcW.
    if (window_ != nullptr) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WindowScheduler::~WindowScheduler() {
    // The pointer is cleared before DestroyWindow, so no message sent during destruction reaches a
    // scheduler that is going away.
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

void WindowScheduler::SetTimerHandler(TimerHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void WindowScheduler::Arm(int id, Duration delay, bool repeating) {
    if (window_ == nullptr) return;
    // Delays below USER_TIMER_MINIMUM are raised to it. SetTimer with an id already in use
    // replaces that timer, so re-arming restarts the delay.
    const UINT ms = delay.count() < USER_TIMER_MINIMUM ? static_cast<UINT>(USER_TIMER_MINIMUM) : static_cast<UINT>(delay.count());
    ::SetTimer(window_, static_cast<UINT_PTR>(id), ms, nullptr);
    armed_[id] = repeating;
}

void WindowScheduler::Kill(int id) {
    // armed_ has no lock, so Arm, Kill and IsArmed belong on the scheduler's thread. An id not in
    // armed_ is left alone.
    if (armed_.erase(id) > 0) ::KillTimer(window_, static_cast<UINT_PTR>(id));
}

bool WindowScheduler::IsArmed(int id) const {
    return armed_.count(id) > 0;
}

void WindowScheduler::Post(std::function<void()> task) {
    bool first;
    {
        std::lock_guard lock(tasksMutex_);
        // Only a push onto an empty queue posts. Three Posts before RunTasks runs send one
        // message, and the later two ride on it.
        first = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // One message drains the queue; a lost post would strand tasks, so only the first of a batch posts.
    if (first && window_ != nullptr) ::PostMessageW(window_, kRunTasks, 0, 0);
}

void WindowScheduler::Sleep(Duration duration) {
    ::Sleep(static_cast<DWORD>(duration.count()));
}

int WindowScheduler::RunMessageLoop() {
    MSG message;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // -1 means GetMessageW itself failed, and the loop returns 1.
        if (got == -1) return 1;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

// WM_QUIT goes to the stored thread id, not the caller's thread, which is why Quit works from any
// thread.
void WindowScheduler::Quit(int code) {
    ::PostThreadMessageW(threadId_, WM_QUIT, static_cast<WPARAM>(code), 0);
}

void WindowScheduler::Fire(int id) {
    auto it = armed_.find(id);
    // A WM_TIMER for an id no longer in armed_, such as one killed while its message was queued,
    // stops the timer and calls nothing.
    if (it == armed_.end()) {
        ::KillTimer(window_, static_cast<UINT_PTR>(id));
        return;
    }
    // A one-shot timer is erased and killed before the handler runs, so the handler may arm the
    // same id again.
    if (!it->second) {
        armed_.erase(it);
        ::KillTimer(window_, static_cast<UINT_PTR>(id));
    }
    TimerHandler handler;
    {
        std::lock_guard lock(handlerMutex_);
        // The handler is copied under the lock and called outside it, so it may call
        // SetTimerHandler without deadlock.
        handler = handler_;
    }
    if (handler) handler(id);
}

void WindowScheduler::RunTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(tasksMutex_);
        // Swapping the queue out lets the tasks run unlocked. A task that posts finds the queue
        // empty and posts a fresh message, so its task runs in a later batch.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
}

LRESULT CALLBACK WindowScheduler::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowScheduler*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == WM_TIMER) {
            self->Fire(static_cast<int>(wParam));
            return 0;
        }
        if (message == kRunTasks) {
            self->RunTasks();
            return 0;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vantrel::windows_platform
