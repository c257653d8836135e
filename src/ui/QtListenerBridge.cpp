#include "ui/QtListenerBridge.h"

#include <QMetaObject>

#include "ui/CVantrelDlg.h"

namespace vantrel {

template <typename F>
void QtListenerBridge::OnGuiThread(F&& f) {
    QMetaObject::invokeMethod(
        this,
        [this, f = std::forward<F>(f)]() {
            if (window_) f(*window_);
        },
        Qt::QueuedConnection);
}

void QtListenerBridge::StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                                        const std::string& description) {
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

void QtListenerBridge::LanguageChanged() {
    OnGuiThread([](CVantrelDlg& w) { w.ApplyLanguage(); });
}

}  // namespace vantrel
