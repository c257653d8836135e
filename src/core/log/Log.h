#pragma once
#include <string>
#include <string_view>

namespace vantrel {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);  // "DEBUG", "INFO", "WARN", "ERROR"

// The program's one log. Every report of the core and of the adapters goes here with its level
// and the subsystem it comes from ("sim", "net", "firewall", ...); the program writes it to a
// rotated file (and, headless, to standard error) and the diagnostics window shows it.
// Implementations are callable from any thread.
class Log {
public:
    virtual ~Log() = default;
    virtual void Write(LogLevel level, std::string_view subsystem, std::string_view text) = 0;
};

// A log that drops everything: the default of objects that were given none.
Log& NullLog();

// What a core object keeps: the log and its own subsystem name. Cheap to copy.
class Logger {
public:
    Logger() : log_(&NullLog()) {}
    Logger(Log& log, std::string_view subsystem) : log_(&log), subsystem_(subsystem) {}

    void Debug(std::string_view text) const { log_->Write(LogLevel::Debug, subsystem_, text); }
    void Info(std::string_view text) const { log_->Write(LogLevel::Info, subsystem_, text); }
    void Warning(std::string_view text) const { log_->Write(LogLevel::Warning, subsystem_, text); }
    void Error(std::string_view text) const { log_->Write(LogLevel::Error, subsystem_, text); }

    Log& Target() const { return *log_; }
    const std::string& Subsystem() const { return subsystem_; }
    // The same log under another subsystem name.
    Logger For(std::string_view subsystem) const { return Logger(*log_, subsystem); }

private:
    Log* log_;
    std::string subsystem_;
};

}  // namespace vantrel
