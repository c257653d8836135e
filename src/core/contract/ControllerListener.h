#pragma once
#include <string>
#include <string_view>

#include "core/contract/StringTable.h"

namespace vantrel {

class IndicationList;
struct MessageHeader;

// What the controller tells its presentation (the window, or the headless printer). Calls
// come from any thread; a presentation marshals them onto its own thread.
class ControllerListener {
public:
    enum class MessageIcon { Information, Warning, Error };

    virtual ~ControllerListener() = default;

    // One status row changed; the texts are the row's three columns after the change.
    virtual void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                                  const std::string& description) = 0;
    virtual void ClientAdded(const std::string& address, int port) = 0;
    virtual void ClientRemoved(const std::string& address, int port) = 0;
    virtual void PlaneChanged(int code, const std::string& displayName) = 0;
    virtual void LinkStateChanged(int state) = 0;
    // A message box: the string id and its text in the current language, under caption 186.
    virtual void ShowMessage(int stringId, const std::string& text, MessageIcon icon) = 0;
    // Another start of the program asked this one to show itself.
    virtual void ActivateRequested() = 0;
    // The adapter list (name, address) and the port column of its rows.
    virtual void AdapterRowsChanged() {}
    // The installation list changed.
    virtual void InstallationsChanged() {}
    // The language of the user interface changed.
    virtual void LanguageChanged() {}
    // A parsed indication message and its text (datagram thread; the references end with the call).
    virtual void IndicationParsed(const MessageHeader&, const IndicationList&, std::string_view) {}
    // The adapter activity animation went from idle to running (any thread).
    virtual void AdapterActivityStarted() {}
    // The export script was put into the known installations; true when at least one has it.
    virtual void ScriptsInstalled(bool anyInstalled) {}
    // The simulator's window was already open at start-up: what the program changes in its
    // files takes effect only after the simulator restarts (the restart notice).
    virtual void RestartNoticeRequested(Language) {}
    // Timer 3333 of a start with "skip": the change history.
    virtual void ChangeHistoryRequested(Language) {}
};

}  // namespace vantrel
