/*
 * Runs one named worker thread at a time: Start clears the finished flag under the mutex and
 * launches the body, whose last act sets the flag and wakes waiters; Wait blocks on that flag, up
 * to a limit or without one, and then joins.
 */
#include "platform/windows/net/WorkerThread.h"

#include <windows.h>

#include <cstring>
#include <system_error>

namespace vantrel::windows_platform {

bool WorkerThread::Start(const wchar_t* name, std::function<void()> body, std::string* error) {
    // A previous thread gets five seconds to end; a call from the worker thread itself also fails
    // here, because Wait refuses to wait for its own thread.
    if (!Wait(5)) {
        if (error != nullptr) *error = "the previous worker thread has not ended";
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = false;
    }
    try {
        thread_ = std::thread([this, name, body = std::move(body)] {
            // Named for debuggers; an old system without the call leaves it unnamed.
            using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
            if (FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")) {
                SetDescription set;
                static_assert(sizeof set == sizeof found);
                // Copying the bytes turns the looked-up address into the typed pointer without a
                // cast between function pointer types; the static_assert keeps the two sizes
                // equal.
                std::memcpy(&set, &found, sizeof set);
                set(::GetCurrentThread(), name);
            }
            body();
            std::lock_guard done(mutex_);
            finished_ = true;
            done_.notify_all();
        });
    } catch (const std::system_error& e) {
        std::lock_guard lock(mutex_);
        // No thread started, so the flag goes back to true and a later Wait returns at once.
        finished_ = true;
        if (error != nullptr) *error = e.what();
        return false;
    }
    return true;
}

bool WorkerThread::Wait(int waitSeconds) {
    if (IsWorkerThread()) return false;
    std::unique_lock lock(mutex_);
    const auto finished = [this] { return finished_; };
    if (waitSeconds < 0)
        done_.wait(lock, finished);
    else if (!done_.wait_for(lock, std::chrono::seconds(waitSeconds), finished))
        return false;
    // The lock is released first, so other callers are not held on the mutex while the join
    // blocks.
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return true;
}

} // namespace vantrel::windows_platform
