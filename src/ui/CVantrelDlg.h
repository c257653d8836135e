#pragma once
#include "core/contract/StringId.h"
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "core/contract/ControllerListener.h"

class QMenuBar;
class QPushButton;
class QAction;
class QActionGroup;
class QMenu;

namespace vantrel {

class CDialogPlaneStatusDebug;
class CLogView;
class CVantrelController;
class CVantrelHeader;
class CVantrelTray;
class HelpTour;

// The main window: the drawn header, the status list and the adapter, installation and client
// lists, the window menu and the notification-area icon. It presents the controller; the
// controller runs with or without it.
class CVantrelDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAdapterAnimationMs = 30;
    // Item data role of a status row's image and of an installation row's MFCD use.
    static constexpr int kImageRole = Qt::UserRole + 1;
    // Item data role of an installation row's hooked state (1 hooked, 0 not).
    static constexpr int kHookedRole = Qt::UserRole + 2;

    explicit CVantrelDlg(CVantrelController& controller, QWidget* parent = nullptr);
    ~CVantrelDlg() override;

    void SetStatusRow(int row, int image, const QString& item, const QString& status, const QString& description);
    void AddClientRow(const QString& address, int port);
    void RemoveClientRow(const QString& address, int port);
    void ShowMessage(const QString& text, ControllerListener::MessageIcon icon);
    // Restore, raise and flash the window (a second start asked for it).
    void Activate();
    void RefreshAdapters();
    void RefreshInstallations();
    void ApplyLanguage();
    // Messages or a discovery broadcast started the adapter rows' animation.
    void StartAdapterAnimation();

    // Minimise; with a notification area the window then hides there (150 ms later).
    void MinimizeToTray();
    // Show, restore and bring the window to the front (the notification icon's "Open").
    void RestoreFromTray();
    // The help tour of F1.
    void StartHelpTour();
    // The first showing: hidden means in the notification area only, or minimised when there is
    // none (a window nobody could bring back would leave the pilot without the program).
    void ShowAtStart(bool hidden);

    CVantrelHeader* Header() const { return header_; }
    CVantrelTray* Tray() const { return tray_; }
    HelpTour* Tour() const { return tour_; }
    QTreeWidget* StatusList() const { return statusList_; }
    QTreeWidget* AdapterList() const { return adapterList_; }
    QTreeWidget* InstallationList() const { return installationList_; }
    QTreeWidget* ClientList() const { return clientList_; }
    // Label 1002: string 134, with the display scale when it is not 100.
    QLabel* HeaderLabel() const { return headerLabel_; }
    QMenu* WindowMenu() const { return windowMenu_; }
    QAction* AutostartAction() const { return autostartAction_; }
    QPushButton* PublicIpButton() const { return publicIpButton_; }
    bool AdapterAnimationRunning() const { return adapterTimer_.isActive(); }
    // The display scale (percent) that label 1002 shows and the column widths follow.
    int ScalePercent() const { return scalePercent_; }
    // The double-click hint shown over columns 0 and 1 of the adapter and installation rows.
    const QCursor& DoubleClickCursor() const { return doubleClickCursor_; }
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
    // A click on the export-settings icon; extended while the left Ctrl key is held.
    void exportSettingsRequested(bool extended);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QString Text(StringId id) const;
    static QTreeWidget* MakeList(QWidget* parent);
    int S(int value) const;
    // Sizes the status list's first two columns to their longest texts in both languages and
    // its height to ten rows, so that nothing is cut and nothing scrolls.
    void FitStatusList();
    void UpdateAnimations();
    void AdapterAnimationTick();
    void OnAdapterDoubleClicked(QTreeWidgetItem* item, int column);
    void OnInstallationDoubleClicked(QTreeWidgetItem* item, int column);
    void ExitFromTray();
    // "Manual input": the user points at the simulator's executable.
    void AddInstallationByHand();
    // "Restore to original 'options.lua'": the template becomes the backup that exit restores.
    void RestoreOriginalOptions();
    static constexpr int kMaxStatusRows = 63;

    CVantrelController& controller_;
    int scalePercent_ = 100;
    int drawScale_ = 100;
    int statusRowHeight_ = 18;
    CVantrelHeader* header_ = nullptr;
    CVantrelTray* tray_ = nullptr;
    HelpTour* tour_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* minimizeAction_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QAction* koreanAction_ = nullptr;
    QAction* englishAction_ = nullptr;
    QAction* restoreOptionsAction_ = nullptr;
    QAction* checkUpdatesAction_ = nullptr;
    QAction* changeHistoryAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* autostartAction_ = nullptr;
    QAction* helpTourAction_ = nullptr;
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
    QTimer adapterTimer_;
    QCursor doubleClickCursor_;
    bool exitConfirmed_ = false;
};

}  // namespace vantrel
