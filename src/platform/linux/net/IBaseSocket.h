#pragma once
// Base of the POSIX servers: one bound socket, one worker thread, and the threads it starts.
// Workers block on their socket and on a wake event that Close signals (or in a receive that
// WakeWorker ends), so a stop is seen at once and an idle server never wakes. Every thread a server starts is joined before
// the server goes away; the final class's destructor must call Shutdown() so that no worker
// runs against a half-destroyed object.
#include "core/platform/Network.h"
#include "platform/linux/net/SocketSupport.h"
#include "platform/linux/net/TcpConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace vantrel::posix {

class IBaseSocket {
public:
    enum State : std::int64_t { kNew = 0, kRunning = 1, kStopping = 2 };

    explicit IBaseSocket(std::uint32_t bindAddress);
    virtual ~IBaseSocket();
    IBaseSocket(const IBaseSocket&) = delete;
    IBaseSocket& operator=(const IBaseSocket&) = delete;

    // Stops every thread of this server and closes the socket; false when a thread was still
    // running after waitSeconds (it is joined by Shutdown).
    virtual bool Close(int waitSeconds);
    virtual bool OnThreadStart() { return true; }
    virtual void OnThreadEnd() {}
    // A new TCP connection; false refuses (resets) it.
    virtual bool OnAccept(const std::shared_ptr<TcpConnection>& client) { return true; }
    // Bytes from connection (null for datagrams, which give sender instead). False ends the
    // loop that delivered them.
    virtual bool OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                           std::size_t count, const SocketAddress* sender) = 0;
    // A TCP connection's loop ended; its socket is reset right after.
    virtual void OnDisconnect(const std::shared_ptr<TcpConnection>& client) {}

    std::int64_t GetState() const { return state_.load(); }
    std::uint16_t GetPort() const { return port_.load(); }
    std::string GetLastErrorText() const;

    // Close with an unlimited wait for the threads. Final classes call it in their destructor.
    void Shutdown();

protected:
    // Tries kFirstServerPort.. in turn with open (Listen or Bind); on total failure the port
    // reads one past the last.
    bool OpenOnFreePortWith(const std::function<bool(std::uint16_t)>& open);
    // Creates, binds (and for TCP listens) a socket and starts worker; false with the error
    // text stored on any failure.
    bool OpenSocket(int type, std::uint16_t port, const char* workerName, std::function<void()> worker);

    // Close's wake-up of a worker that waits on its socket rather than on wake_ (the default
    // does nothing). Runs after the state has become kStopping.
    virtual void WakeWorker() {}

    void StoreError(int code);
    void StoreErrorText(const std::string& text);
    // Starts a thread owned by this server, named name (at most 15 characters, shown by ps and
    // debuggers); false (text stored) when it cannot start.
    bool StartThread(const char* name, std::function<void()> body);
    // Joins the threads that have finished (never the calling one).
    void ReapFinished();

    std::atomic<std::int64_t> state_{kNew};
    std::atomic<std::uint16_t> port_{kFirstServerPort};
    const std::uint32_t bindAddress_;
    WakeEvent wake_;
    // Guards socket_ against closing while another thread sends on it.
    mutable std::shared_mutex socketMutex_;
    int socket_ = -1;

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };
    // waitSeconds < 0 waits without limit.
    bool WaitForThreads(int waitSeconds);
    bool IsOwnThreadLocked() const;

protected:
    void CloseSocket();

private:
    mutable std::mutex errorMutex_;
    std::string lastError_;

    std::mutex threadsMutex_;
    std::condition_variable threadsDone_;
    std::list<Worker> threads_;
    int liveThreads_ = 0;
};

} // namespace vantrel::posix
