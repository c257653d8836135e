#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

// A small HTTP server on 127.0.0.1 (a free port) whose answers a test sets per path, including
// the broken ones a real server can give: no Content-Length, a wrong one, a cut body, or no
// answer at all.
class LoopbackHttpServer {
public:
#ifdef _WIN32
    using Socket = std::uintptr_t;  // a Winsock SOCKET (tests/windows/LoopbackHttpServerWinsock.cpp)
#else
    using Socket = int;
#endif
    enum class Length { Exact, None, Announced };
    struct Response {
        std::string body;
        Length length = Length::Exact;
        int64_t announced = 0;  // the Content-Length sent with Length::Announced
        int status = 200;
        bool hang = false;  // read the request, then never answer
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Serve(const std::string& path, Response response);
    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int RequestCount(const std::string& path) const;

private:
    void Loop();
    void Answer(Socket fd);
    // What to send for a request, counted per path (LoopbackHttpReplies.cpp, both systems);
    // nothing for a path set to hang.
    std::optional<std::string> ReplyTo(const std::string& request);

    Socket listenFd_ = static_cast<Socket>(-1);
    Socket wakeFds_[2] = {static_cast<Socket>(-1), static_cast<Socket>(-1)};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Response> responses_;
    std::map<std::string, int> counts_;
    std::vector<Socket> held_;  // connections left unanswered
    std::atomic<bool> stopping_{false};  // Windows: the loop is woken by a connection of its own
    std::thread thread_;
};

}  // namespace vantrel::test
