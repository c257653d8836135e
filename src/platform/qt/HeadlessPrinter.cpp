/*
 * Turns each controller event into one line of text that starts with a tag word (STATUS, CLIENT,
 * PLANE, LINK, MESSAGE, ACTIVATE, WEB) and hands it to Line, which does all the writing. Line
 * serializes writers with a mutex, so lines from different threads never interleave. Web addresses
 * come from a callback set by SetWebAddresses and are printed only the first time each one
 * appears.
 */
#include "platform/qt/HeadlessPrinter.h"

namespace vantrel {

void HeadlessPrinter::Line(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    // The newlines are replaced before locking, so the lock covers only the write and the flush,
    // and a reader sees each event as soon as it happens.
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void HeadlessPrinter::StatusRowChanged(int row, int, const std::string& item, const std::string& status,
                                       const std::string& description) {
    Line("STATUS " + std::to_string(row) + " " + item + " | " + status + " | " + description);
}

void HeadlessPrinter::ClientAdded(const std::string& address, int port) {
    Line("CLIENT + " + address + ":" + std::to_string(port));
}

void HeadlessPrinter::ClientRemoved(const std::string& address, int port) {
    Line("CLIENT - " + address + ":" + std::to_string(port));
}

void HeadlessPrinter::PlaneChanged(int code, const std::string& displayName) {
    Line("PLANE " + std::to_string(code) + " " + displayName);
}

void HeadlessPrinter::LinkStateChanged(int state) { Line("LINK " + std::to_string(state)); }

void HeadlessPrinter::ShowMessage(int stringId, const std::string& text, MessageIcon) {
    Line("MESSAGE " + std::to_string(stringId) + " " + text);
}

void HeadlessPrinter::ActivateRequested() { Line("ACTIVATE"); }

void HeadlessPrinter::SetWebAddresses(std::function<std::vector<std::string>()> addresses) {
    {
        std::lock_guard lock(webMutex_);
        webAddresses_ = std::move(addresses);
    }
    // Prints the addresses already known now, without waiting for the next adapter change.
    AdapterRowsChanged();
}

void HeadlessPrinter::AdapterRowsChanged() {
    std::lock_guard lock(webMutex_);
    if (!webAddresses_) return;
    // insert().second is false for an address already in webPrinted_, so each address is printed
    // at most once however often the adapters change.
    for (const std::string& address : webAddresses_())
        if (webPrinted_.insert(address).second) Line("WEB " + address);
}

}  // namespace vantrel
