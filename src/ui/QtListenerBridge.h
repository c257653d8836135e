#pragma once
#include <QObject>
#include <QPointer>

#include <atomic>

#include "core/contract/ControllerListener.h"

namespace vantrel {

class CVantrelDlg;
class LogRecordBuffer;

// Carries every controller event onto the GUI thread (queued) and hands it to the window.
class QtListenerBridge : public QObject, public ControllerListener {
    Q_OBJECT
public:
    explicit QtListenerBridge(QObject* parent = nullptr) : QObject(parent) {}
    // Also follows whether the window's plane status recorder is shown: only then are
    // indication messages copied over to it.
    void SetWindow(CVantrelDlg* window);
    // New log records reach the window's log view (one refresh queued at a time).
    void WatchLog(LogRecordBuffer& log);
    ~QtListenerBridge() override;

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
    void AdapterActivityStarted() override;
    void IndicationParsed(const MessageHeader& header, const IndicationList& list, std::string_view text) override;
    void RestartNoticeRequested(Language language) override;
    void ChangeHistoryRequested(Language language) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename F>
    void OnGuiThread(F&& f);
    QPointer<CVantrelDlg> window_;
    std::atomic<bool> recorderShown_{false};
    std::atomic<bool> logRefreshQueued_{false};
    LogRecordBuffer* log_ = nullptr;
};

}  // namespace vantrel
