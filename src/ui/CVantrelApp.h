#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// The start-up object: program paths, single instance, settings, then the controller with its
// window (or, headless, with the line printer) until the user or a signal ends it.
class CVantrelApp {
public:
    CVantrelApp(int argc, char** argv);
    ~CVantrelApp();
    int Run();

    const std::string& ProgramPath() const { return programPath_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& UpdaterPath() const { return updaterPath_; }

private:
    int RunHeadless();
    int RunWindow();
    int RunCheckUpdate();
    // The exit step: starts the updater when an update was accepted.
    void HandOffAcceptedUpdate();

    int argc_;
    char** argv_;
    std::vector<std::string> args_;  // arguments that are not options of this port
    bool headless_ = false;
    bool demo_ = false;
    bool checkUpdate_ = false;  // --check-update
    bool updateYes_ = false;    // --yes
    bool hidden_ = false;       // --hidden: start in the notification area
    bool showChangeHistory_ = false;
    std::string programPath_;
    std::string programFolder_;
    std::string updaterPath_;
    std::filesystem::path updateArgument_;
};

}  // namespace vantrel
