#pragma once
#include <QObject>
#include <QPointer>

#include "core/app/ControllerListener.h"

namespace vantrel {

class CVantrelDlg;

// Carries every controller event onto the GUI thread (queued) and hands it to the window.
class QtListenerBridge : public QObject, public ControllerListener {
    Q_OBJECT
public:
    explicit QtListenerBridge(QObject* parent = nullptr) : QObject(parent) {}
    void SetWindow(CVantrelDlg* window) { window_ = window; }

    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override;
    void ClientAdded(const std::string& address, int port) override;
    void ClientRemoved(const std::string& address, int port) override;
    void PlaneChanged(int code, const std::string& displayName) override;
    void LinkStateChanged(int state) override;
    void ShowMessage(int stringId, const std::string& text, MessageIcon icon) override;
    void ActivateRequested() override;
    void AdapterRowsChanged() override;
    void InstallationsChanged() override;
    void LanguageChanged() override;

private:
    template <typename F>
    void OnGuiThread(F&& f);
    QPointer<CVantrelDlg> window_;
};

}  // namespace vantrel
