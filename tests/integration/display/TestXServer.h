#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::test {

class ChildProcess;

// A private Xvfb of a known size, with a client connection that shapes it the way a desktop
// session or a monitor would: root-window properties, RandR monitors, output EDID.
class TestXServer {
public:
    TestXServer(int width, int height);
    ~TestXServer();
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // Empty when the server could not be started (Xvfb missing or failing); Why() says why.
    bool Running() const { return display_ != nullptr; }
    const std::string& Why() const { return why_; }
    // ":N", for the code under test.
    const std::string& Name() const { return name_; }
    // The server's process (for measuring what it spends); 0 when none runs.
    int Pid() const;

    void SetRootText(const char* property, const std::string& text);
    void SetRootCardinals(const char* property, const std::vector<long>& values);
    void DeleteRootProperty(const char* property);
    void AddMonitor(const char* name, int x, int y, int width, int height, bool primary);
    // Sets the EDID property of the screen's first output; false when it has none.
    bool SetFirstOutputEdid(const std::vector<std::uint8_t>& bytes);
    // Takes the screen's _NET_WM_CM_S0 selection, as a compositing manager announces itself.
    void AnnounceCompositor();
    // Ends the server (terminated, so it removes its socket and lock file).
    void Stop();

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    std::string why_;
    void* display_ = nullptr;
};

} // namespace vantrel::test
