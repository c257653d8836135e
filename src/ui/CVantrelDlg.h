#pragma once
#include "core/app/StringId.h"
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

#include "core/app/ControllerListener.h"

class QMenuBar;
class QPushButton;
class QAction;
class QMenu;

namespace vantrel {

class CDialogPlaneStatusDebug;
class CLogView;
class CVantrelController;

// The main window: header label, the status list and the adapter, installation and client
// lists. It presents the controller; the controller runs with or without it.
class CVantrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVantrelDlg(CVantrelController& controller, QWidget* parent = nullptr);

    void SetStatusRow(int row, int image, const QString& item, const QString& status, const QString& description);
    void AddClientRow(const QString& address, int port);
    void RemoveClientRow(const QString& address, int port);
    void ShowMessage(const QString& text, ControllerListener::MessageIcon icon);
    // Restore, raise and flash the window (a second start asked for it).
    void Activate();
    void RefreshAdapters();
    void RefreshInstallations();
    void ApplyLanguage();

    QTreeWidget* StatusList() const { return statusList_; }
    QTreeWidget* AdapterList() const { return adapterList_; }
    QTreeWidget* InstallationList() const { return installationList_; }
    QTreeWidget* ClientList() const { return clientList_; }
    QLabel* HeaderLabel() const { return headerLabel_; }
    // The plane status recorder, created hidden with the window.
    CDialogPlaneStatusDebug* PlaneStatusDebug() const { return planeStatusDebug_; }
    void ShowPlaneStatusDebug();
    QAction* PlaneStatusDebugAction() const { return planeStatusDebugAction_; }
    // The program's log, in a window of its own.
    CLogView* LogView() const { return logView_; }
    QAction* LogViewAction() const { return logViewAction_; }

    // Asks string 131 with Cancel as the default; true when the user confirms.
    bool ConfirmExit();
    // The ICP row's menu: "Off", "Auto", then one item per serial port of the last scan; the
    // setting is checked. Returns the menu (owned by the caller) without showing it.
    QMenu* BuildIcpMenu();

signals:
    void checkForUpdatesRequested();
    void exportSettingsRequested(bool extended);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QString Text(StringId id) const;
    static QTreeWidget* MakeList(QWidget* parent);
    // "Manual input": the user points at the simulator's executable.
    void AddInstallationByHand();
    // "Restore to original 'options.lua'": the template becomes the backup that exit restores.
    void RestoreOriginalOptions();
    static constexpr int kMaxStatusRows = 63;

    CVantrelController& controller_;
    QMenuBar* menuBar_ = nullptr;
    QAction* koreanAction_ = nullptr;
    QAction* englishAction_ = nullptr;
    QAction* restoreOptionsAction_ = nullptr;
    QAction* checkUpdatesAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* planeStatusDebugAction_ = nullptr;
    CDialogPlaneStatusDebug* planeStatusDebug_ = nullptr;
    QAction* logViewAction_ = nullptr;
    CLogView* logView_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QLabel* adaptersLabel_ = nullptr;
    QLabel* installationsLabel_ = nullptr;
    QLabel* clientsLabel_ = nullptr;
    QTreeWidget* statusList_ = nullptr;
    QTreeWidget* adapterList_ = nullptr;
    QTreeWidget* installationList_ = nullptr;
    QTreeWidget* clientList_ = nullptr;
    QPushButton* publicIpButton_ = nullptr;
    QPushButton* manualButton_ = nullptr;
    bool exitConfirmed_ = false;
};

}  // namespace vantrel
