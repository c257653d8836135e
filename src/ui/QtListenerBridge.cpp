/*
 * Relays listener callbacks, which may come from other threads, to the main window. Each relay
 * queues a lambda on this object's thread through OnGuiThread, and the lambda is dropped if no
 * window is set when it runs. Log appends are merged into one pending refresh. Indications pass
 * only while the plane-status debug view is visible, which the event filter tracks in an atomic
 * flag.
 */
#include "ui/QtListenerBridge.h"

#include <QByteArray>
#include <QEvent>
#include <QMetaObject>

#include "core/cockpit/IndicationList.h"
#include "core/protocol/MessageHeader.h"
#include "core/diag/LogRecords.h"
#include "ui/CDialogChangeSettings.h"
#include "ui/CDialogNotify.h"
#include "ui/CDialogPlaneStatusDebug.h"
#include "ui/CLogView.h"
#include "ui/CVantrelDlg.h"

namespace vantrel {

template <typename F>
void QtListenerBridge::OnGuiThread(F&& f) {
    QMetaObject::invokeMethod(
        this,
        [this, f = std::forward<F>(f)]() {
            // window_ is checked when the queued call runs, not when it is queued, so a
            // SetWindow(nullptr) in between discards the call.
            if (window_) f(*window_);
        },
        Qt::QueuedConnection);
}

QtListenerBridge::~QtListenerBridge() {
    // The log's callback captures this, so it is cleared before the bridge is destroyed.
    if (log_) log_->SetAppendedCallback(nullptr);
}

void QtListenerBridge::WatchLog(LogRecordBuffer& log) {
    log_ = &log;
    log.SetAppendedCallback([this] {
        // exchange returns the old value, so an append made while a refresh is already queued adds
        // no second one. The flag is cleared before Refresh runs, so an append during the refresh
        // queues another.
        if (logRefreshQueued_.exchange(true)) return;
        OnGuiThread([this](CVantrelDlg& w) {
            logRefreshQueued_.store(false);
            w.LogView()->Refresh();
        });
    });
}

void QtListenerBridge::SetWindow(CVantrelDlg* window) {
    window_ = window;
    if (window == nullptr) return;
    window->PlaneStatusDebug()->installEventFilter(this);
    // The flag starts from the view's current visibility, because Show or Hide events sent before
    // the filter was installed were not seen.
    recorderShown_.store(window->PlaneStatusDebug()->isVisible());
}

bool QtListenerBridge::eventFilter(QObject* watched, QEvent* event) {
    if (window_ && watched == window_->PlaneStatusDebug()) {
        if (event->type() == QEvent::Show) recorderShown_.store(true);
        else if (event->type() == QEvent::Hide) recorderShown_.store(false);
    }
    return QObject::eventFilter(watched, event);
}

void QtListenerBridge::IndicationParsed(const MessageHeader& header, const IndicationList& list,
                                        std::string_view text) {
    // Indications arriving while the debug view is hidden are dropped, not queued.
    if (!recorderShown_.load()) return;
    // The recorder gets its own copy: nothing of the datagram thread's message is shared.
    IndicationList copy = list;
    QByteArray raw(text.data(), static_cast<qsizetype>(text.size()));
    // Everything is captured by value, so the queued call never refers to the caller's header,
    // list or text after this function returns.
    OnGuiThread([device = header.deviceno, plane = header.plane_id, copy = std::move(copy),
                 raw = std::move(raw)](CVantrelDlg& w) { w.PlaneStatusDebug()->ShowIndication(device, plane, copy, raw); });
}

void QtListenerBridge::StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                                        const std::string& description) {
    // [=] copies the strings, since the references passed in need not outlive the queued call.
    OnGuiThread([=](CVantrelDlg& w) {
        w.SetStatusRow(row, image, QString::fromStdString(item), QString::fromStdString(status),
                       QString::fromStdString(description));
    });
}

void QtListenerBridge::ClientAdded(const std::string& address, int port) {
    OnGuiThread([=](CVantrelDlg& w) { w.AddClientRow(QString::fromStdString(address), port); });
}

void QtListenerBridge::ClientRemoved(const std::string& address, int port) {
    OnGuiThread([=](CVantrelDlg& w) { w.RemoveClientRow(QString::fromStdString(address), port); });
}

void QtListenerBridge::PlaneChanged(int, const std::string&) {}

void QtListenerBridge::LinkStateChanged(int) {}

void QtListenerBridge::ShowMessage(int, const std::string& text, MessageIcon icon) {
    OnGuiThread([=](CVantrelDlg& w) { w.ShowMessage(QString::fromStdString(text), icon); });
}

void QtListenerBridge::ActivateRequested() {
    OnGuiThread([](CVantrelDlg& w) { w.Activate(); });
}

void QtListenerBridge::AdapterRowsChanged() {
    OnGuiThread([](CVantrelDlg& w) { w.RefreshAdapters(); });
}

void QtListenerBridge::InstallationsChanged() {
    OnGuiThread([](CVantrelDlg& w) { w.RefreshInstallations(); });
}

void QtListenerBridge::RestartNoticeRequested(Language language) {
    OnGuiThread([language](CVantrelDlg& w) {
        // On the heap: the window (its parent) may go while the notice runs its own loop.
        QPointer<CDialogChangeSettings> notice = new CDialogChangeSettings(language, &w);
        notice->exec();
        // If the window destroyed the notice along with itself, the QPointer is null and this
        // delete does nothing.
        delete notice.data();
    });
}

void QtListenerBridge::ChangeHistoryRequested(Language language) {
    OnGuiThread([language](CVantrelDlg& w) { ShowChangeHistory(language, &w); });
}

void QtListenerBridge::AdapterActivityStarted() {
    OnGuiThread([](CVantrelDlg& w) { w.StartAdapterAnimation(); });
}

void QtListenerBridge::LanguageChanged() {
    OnGuiThread([](CVantrelDlg& w) { w.ApplyLanguage(); });
}

}  // namespace vantrel
