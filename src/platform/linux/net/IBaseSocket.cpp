#include "platform/linux/net/IBaseSocket.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>

namespace vantrel::posix {

IBaseSocket::IBaseSocket(std::uint32_t bindAddress) : bindAddress_(bindAddress) {
    if (!wake_.Valid()) StoreError(errno);
}

IBaseSocket::~IBaseSocket() {
    Shutdown();
}

std::string IBaseSocket::GetLastErrorText() const {
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void IBaseSocket::StoreError(int code) {
    if (code != 0) StoreErrorText(ErrorText(code));
}

void IBaseSocket::StoreErrorText(const std::string& text) {
    std::lock_guard lock(errorMutex_);
    lastError_ = text.substr(0, 1024);
}

bool IBaseSocket::Close(int waitSeconds) {
    state_.store(kStopping);
    wake_.Signal();
    WakeWorker();
    const bool finished = WaitForThreads(waitSeconds < 0 ? 0 : waitSeconds);
    if (finished) CloseSocket();
    return finished;
}

void IBaseSocket::Shutdown() {
    state_.store(kStopping);
    wake_.Signal();
    WakeWorker();
    WaitForThreads(-1);
    CloseSocket();
}

void IBaseSocket::CloseSocket() {
    std::unique_lock lock(socketMutex_);
    HardCloseDescriptor(socket_);
    socket_ = -1;
}

bool IBaseSocket::OpenOnFreePortWith(const std::function<bool(std::uint16_t)>& open) {
    for (std::uint16_t port = kFirstServerPort; port < kFirstServerPort + kServerPortCount; ++port) {
        port_.store(port);
        if (open(port)) return true;
    }
    port_.store(kFirstServerPort + kServerPortCount);
    return false;
}

bool IBaseSocket::OpenSocket(int type, std::uint16_t port, const char* workerName,
                             std::function<void()> worker) {
    if (!Close(5)) {
        StoreErrorText("the previous worker thread has not ended");
        return false;
    }
    if (!wake_.Valid()) return false;
    wake_.Reset();

    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        StoreError(errno);
        return false;
    }
    bool ok = true;
    if (type == SOCK_STREAM) {
        // Lets a restarted server take its port while old connections linger in TIME_WAIT; on
        // this OS it never lets two sockets listen on one port.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in address = ToSockaddr(SocketAddress{bindAddress_, port});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ok = false;
    if (ok && type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0) ok = false;
    if (!ok) {
        StoreError(errno);
        HardCloseDescriptor(fd);
        return false;
    }
    {
        std::unique_lock lock(socketMutex_);
        socket_ = fd;
    }
    state_.store(kRunning);
    port_.store(port);
    if (!StartThread(workerName, std::move(worker))) {
        Close(5);
        return false;
    }
    return true;
}

bool IBaseSocket::StartThread(const char* name, std::function<void()> body) {
    std::lock_guard lock(threadsMutex_);
    threads_.emplace_back();
    auto entry = std::prev(threads_.end());
    ++liveThreads_;
    try {
        entry->thread = std::thread([this, entry, name, body = std::move(body)] {
            ::pthread_setname_np(::pthread_self(), name);
            body();
            std::lock_guard done(threadsMutex_);
            entry->finished = true;
            --liveThreads_;
            threadsDone_.notify_all();
        });
    } catch (const std::system_error& error) {
        threads_.erase(entry);
        --liveThreads_;
        StoreErrorText(error.what());
        return false;
    }
    return true;
}

bool IBaseSocket::IsOwnThreadLocked() const {
    const auto self = std::this_thread::get_id();
    for (const auto& worker : threads_) {
        if (!worker.finished && worker.thread.get_id() == self) return true;
    }
    return false;
}

bool IBaseSocket::WaitForThreads(int waitSeconds) {
    std::unique_lock lock(threadsMutex_);
    // A worker that stops its own server cannot wait for itself.
    const int self = IsOwnThreadLocked() ? 1 : 0;
    const auto allDone = [&] { return liveThreads_ - self == 0; };
    bool finished = true;
    if (waitSeconds < 0) {
        threadsDone_.wait(lock, allDone);
    } else {
        finished = threadsDone_.wait_for(lock, std::chrono::seconds(waitSeconds), allDone);
    }
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->finished) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

void IBaseSocket::ReapFinished() {
    std::lock_guard lock(threadsMutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->finished) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vantrel::posix
