/*
 * Builds the main window over a CVantrelController: a menu, the header, the status list, the
 * adapter, client and installation lists, and the web client panel. SetStatusRow, AddClientRow,
 * RemoveClientRow, RefreshAdapters, RefreshInstallations and ShowMessage are the entry points that
 * bring fresh data into these lists. ApplyLanguage rewrites every visible text from the
 * controller's current language. The window owns the tray icon: minimising hides the window into
 * the notification area when one exists, and every exit path passes one confirmation guarded by
 * exitConfirmed_. The adapter animation timer runs only while the window is on screen.
 */
#include "ui/CVantrelDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/app/CVantrelController.h"
#include "core/app/StatusLook.h"
#include "core/base/PathText.h"
#include "core/contract/StringTable.h"
#include "core/diag/LogRecords.h"
#include "core/layout/DisplayScale.h"
#include "ui/AppIcon.h"
#include "ui/Artwork.h"
#include "ui/CDialogNotify.h"
#include "ui/CDialogPlaneStatusDebug.h"
#include "ui/CDialogSelector.h"
#include "ui/CLogView.h"
#include "ui/CVantrelHeader.h"
#include "ui/CVantrelTray.h"
#include "ui/DialogLanguage.h"
#include "ui/HelpTour.h"
#include "ui/NetworkSettings.h"
#include "ui/WebClientPanel.h"
#include "core/web/WebAddresses.h"
#include "core/web/WebData.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/ProgramPaths.h"

namespace vantrel {

namespace {
// These are the languages FitStatusList probes, so the status columns fit the widest text of
// either one.
constexpr Language kLanguages[] = {Language::English, Language::Korean};
// This is the unscaled height of the three lower lists; S scales it by the drawing scale.
constexpr int kListHeight = 96;
// This is how long a minimised window waits before it is hidden into the tray.
constexpr int kMinimizeDelayMs = 150;
}  // namespace

CVantrelDlg::CVantrelDlg(CVantrelController& controller, QWidget* parent) : QDialog(parent), controller_(controller) {
    setObjectName("CVantrelDlg");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowIcon(AppIcon());

    // The display scale of the primary monitor; Qt already scales by the screen's device pixel
    // ratio, so the drawing only takes what is left of it.
    scalePercent_ = PrimaryScalePercent(controller_.StartupMonitors());
    // This yields the scale left after Qt's own device pixel ratio. For example, 150 % on ratio
    // 1.5 gives 100, 150 % on ratio 1 gives 150, and 125 % on ratio 2 gives 63, which is raised to
    // the floor of 100.
    drawScale_ = std::max(100, static_cast<int>(std::lround(scalePercent_ / devicePixelRatioF())));

    auto* layout = new QVBoxLayout(this);
    // SetFixedSize makes the window follow its contents' size hints, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menuBar_ = new QMenuBar(this);
    windowMenu_ = menuBar_->addMenu(QStringLiteral("\u2630"));
    windowMenu_->setObjectName("windowMenu");
    QMenu* menu = windowMenu_;
    minimizeAction_ = menu->addAction(QString());
    connect(minimizeAction_, &QAction::triggered, this, &CVantrelDlg::MinimizeToTray);
    menu->addSeparator();
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);  // choosing the language in use keeps it checked
    koreanAction_ = menu->addAction(QString());
    englishAction_ = menu->addAction(QString());
    for (QAction* a : {koreanAction_, englishAction_}) {
        a->setCheckable(true);
        languageGroup_->addAction(a);
    }
    connect(koreanAction_, &QAction::triggered, this, [this] { controller_.SetLanguage(Language::Korean); });
    connect(englishAction_, &QAction::triggered, this, [this] { controller_.SetLanguage(Language::English); });
    menu->addSeparator();
    restoreOptionsAction_ = menu->addAction(QString());
    connect(restoreOptionsAction_, &QAction::triggered, this, &CVantrelDlg::RestoreOriginalOptions);
    checkUpdatesAction_ = menu->addAction(QString());
    connect(checkUpdatesAction_, &QAction::triggered, this, &CVantrelDlg::checkForUpdatesRequested);
    changeHistoryAction_ = menu->addAction(QString());
    connect(changeHistoryAction_, &QAction::triggered, this,
            [this] { ShowChangeHistory(controller_.CurrentLanguage(), this); });
    // The autostart entry is the setting itself: the menu reads it each time it opens.
    autostartAction_ = menu->addAction(QString());
    autostartAction_->setCheckable(true);
    connect(menu, &QMenu::aboutToShow, this,
            [this] { autostartAction_->setChecked(linux_platform::AutostartEnabled()); });
    connect(autostartAction_, &QAction::triggered, this, [this](bool on) {
        linux_platform::SetAutostart(on, linux_platform::RunningExecutablePath());
        // The entry is re-read after writing, so the check shows the entry as it now stands rather
        // than the click that was made.
        autostartAction_->setChecked(linux_platform::AutostartEnabled());
    });
    menu->addSeparator();
    planeStatusDebugAction_ = menu->addAction(QStringLiteral("Plane status debug"));
    planeStatusDebugAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // With a window shortcut context and the action added to the dialog itself, Ctrl+Shift+D works
    // while the menu is closed.
    planeStatusDebugAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(planeStatusDebugAction_);
    connect(planeStatusDebugAction_, &QAction::triggered, this, &CVantrelDlg::ShowPlaneStatusDebug);
    // The debug dialog is created once and kept hidden until requested; its callback forwards
    // whatever text is typed to the controller's script channel.
    planeStatusDebug_ = new CDialogPlaneStatusDebug(
        [this](std::string_view text) { return controller_.SendToScript(text); }, this);
    logViewAction_ = menu->addAction(QStringLiteral("Log"));
    // The log view is also created once; each time the menu entry opens it, Refresh reloads the
    // records.
    logView_ = new CLogView(ProgramLogRecords(), this);
    connect(logViewAction_, &QAction::triggered, this, [this] {
        logView_->Refresh();
        logView_->show();
        logView_->raise();
        logView_->activateWindow();
    });
    menu->addSeparator();
    closeAction_ = menu->addAction(QString());
    connect(closeAction_, &QAction::triggered, this, &QDialog::close);
    layout->setMenuBar(menuBar_);

    // F1 from any control of the window.
    helpTourAction_ = new QAction(this);
    helpTourAction_->setShortcut(QKeySequence(Qt::Key_F1));
    helpTourAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(helpTourAction_);
    connect(helpTourAction_, &QAction::triggered, this, &CVantrelDlg::StartHelpTour);
    tour_ = new HelpTour(this);

    header_ = new CVantrelHeader(controller_, this);
    header_->SetScale(drawScale_);
    connect(header_, &CVantrelHeader::exportClicked, this, &CVantrelDlg::exportSettingsRequested);
    layout->addWidget(header_);
    auto* line = new QFrame(this);
    line->setObjectName("line1090");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    headerLabel_ = new QLabel(this);
    headerLabel_->setObjectName("label1002");
    layout->addWidget(headerLabel_);
    statusList_ = MakeList(this);
    statusList_->setObjectName("list1000");
    statusList_->setColumnCount(3);
    // Ten rows always fit; a long description is elided and shows whole as the row's tip.
    statusList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(statusList_);
    statusList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(statusList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = statusList_->itemAt(at);
        // Only the ICP row offers the serial port menu; right clicks on empty space or any other
        // row do nothing.
        if (item == nullptr || statusList_->indexOfTopLevelItem(item) != status_row::kIcp) return;
        // The menu is parented to the dialog, but the unique_ptr deletes it after exec returns, so
        // repeated right clicks do not pile up menus.
        std::unique_ptr<QMenu> icpMenu(BuildIcpMenu());
        icpMenu->exec(statusList_->viewport()->mapToGlobal(at));
    });

    auto* grid = new QGridLayout();
    adaptersLabel_ = new QLabel(this);
    adaptersLabel_->setObjectName("label1059");
    publicIpButton_ = new QPushButton(this);
    publicIpButton_->setObjectName("button1053");
    publicIpButton_->setAutoDefault(false);
    auto* adapterTitle = new QHBoxLayout();
    adapterTitle->addWidget(adaptersLabel_);
    adapterTitle->addStretch(1);
    adapterTitle->addWidget(publicIpButton_);
    grid->addLayout(adapterTitle, 0, 0);
    adapterList_ = MakeList(this);
    adapterList_->setObjectName("list1001");
    adapterList_->setColumnCount(3);
    grid->addWidget(adapterList_, 1, 0);
    clientsLabel_ = new QLabel(this);
    clientsLabel_->setObjectName("label1062");
    grid->addWidget(clientsLabel_, 0, 1, Qt::AlignBottom);
    clientList_ = MakeList(this);
    clientList_->setObjectName("list1003");
    clientList_->setColumnCount(3);
    grid->addWidget(clientList_, 1, 1);
    installationsLabel_ = new QLabel(this);
    installationsLabel_->setObjectName("label1061");
    manualButton_ = new QPushButton(this);
    manualButton_->setObjectName("button1071");
    manualButton_->setAutoDefault(false);
    auto* installationTitle = new QHBoxLayout();
    installationTitle->addWidget(installationsLabel_);
    installationTitle->addStretch(1);
    installationTitle->addWidget(manualButton_);
    grid->addLayout(installationTitle, 2, 0, 1, 2);
    installationList_ = MakeList(this);
    installationList_->setObjectName("list1004");
    installationList_->setColumnCount(2);
    grid->addWidget(installationList_, 3, 0, 1, 2);
    layout->addLayout(grid);
    webPanel_ = new WebClientPanel(this);
    layout->addWidget(webPanel_);
    for (QTreeWidget* list : {adapterList_, clientList_, installationList_}) list->setFixedHeight(S(kListHeight));
    connect(publicIpButton_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://ifconfig.me/"))); });
    connect(manualButton_, &QPushButton::clicked, this, &CVantrelDlg::AddInstallationByHand);

    // Double-click actions and their hint pointer over columns 0 and 1.
    doubleClickCursor_ = QCursor(artwork::DoubleClickPointer(), 1, 1);
    for (QTreeWidget* list : {adapterList_, installationList_}) {
        list->viewport()->setMouseTracking(true);
        // The dialog filters these viewports' mouse moves and leaves; eventFilter switches the
        // double-click hint pointer there.
        list->viewport()->installEventFilter(this);
    }
    connect(adapterList_, &QTreeWidget::itemDoubleClicked, this, &CVantrelDlg::OnAdapterDoubleClicked);
    connect(installationList_, &QTreeWidget::itemDoubleClicked, this, &CVantrelDlg::OnInstallationDoubleClicked);

    // The timer only gets its interval here; UpdateAnimations decides when it starts.
    adapterTimer_.setInterval(kAdapterAnimationMs);
    connect(&adapterTimer_, &QTimer::timeout, this, &CVantrelDlg::AdapterAnimationTick);

    // Scaled widths: multiplied by the display scale; the status list's first two columns also
    // fit their longest texts.
    statusList_->setColumnWidth(2, 500);
    adapterList_->setColumnWidth(0, S(100));
    adapterList_->setColumnWidth(1, S(90));
    adapterList_->setColumnWidth(2, 60);
    installationList_->setColumnWidth(0, 100);
    installationList_->setColumnWidth(1, 500);
    clientList_->setColumnWidth(0, 70);
    clientList_->setColumnWidth(1, S(90));
    clientList_->setColumnWidth(2, 60);
    // This runs after the fixed widths above and overwrites columns 0 and 1 of the status list
    // with measured widths.
    FitStatusList();

    // The tray is created before ApplyLanguage, because ApplyLanguage sets the tray's texts and
    // tip.
    tray_ = new CVantrelTray(windowIcon(), this);
    connect(tray_, &CVantrelTray::openRequested, this, &CVantrelDlg::RestoreFromTray);
    connect(tray_, &CVantrelTray::exitRequested, this, &CVantrelDlg::ExitFromTray);
    ApplyLanguage();
    tray_->Show();
}

CVantrelDlg::~CVantrelDlg() = default;

// Gives all four lists the same look. FitStatusList temporarily turns uniform row heights off on
// the status list so it can measure probe rows individually.
QTreeWidget* CVantrelDlg::MakeList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    list->setIconSize(QSize(16, 16));
    return list;
}

// Scales a pixel value by drawScale_, the part of the display scale that Qt has not already
// applied.
int CVantrelDlg::S(int value) const { return ScaleByPrimary(value, drawScale_); }

QString CVantrelDlg::Text(StringId id) const { return QString::fromStdString(controller_.Text(id)); }

void CVantrelDlg::FitStatusList() {
    // Probe rows with every label and status text of both languages, measured by the list's
    // own delegate, so that fonts falling back for Korean glyphs are counted too.
    QList<QTreeWidgetItem*> rows = statusList_->invisibleRootItem()->takeChildren();
    // With uniform heights on, only one row would be measured, and a taller fallback font in
    // another row would be missed.
    statusList_->setUniformRowHeights(false);
    const StringId labels[] = {StringId::FirewallItem, StringId::AdapterItem, StringId::SimulatorServerItem,
                               StringId::ClientServerItem, StringId::DetectorItem, StringId::RunCheckItem,
                               StringId::ScriptItem, StringId::PlaneItem};
    const StringId statuses[] = {StringId::Success, StringId::NotAvailable, StringId::StandBy};
    const QIcon icon = artwork::StatusIcon(StatusLook::Idle);
    int headerHeight = 0;
    for (Language language : kLanguages) {
        for (StringId label : labels) {
            // Every row label is paired with a long description in each language, so both the
            // label width and the row height are probed.
            auto* probe = new QTreeWidgetItem(statusList_, {DialogText(label, language), QString(), DialogText(StringId::SimulatorNotRunning, language)});
            probe->setIcon(0, icon);
        }
        // Short placeholder texts sit around each status word, so column 1 is measured with every
        // status text of both languages.
        for (StringId status : statuses) new QTreeWidgetItem(statusList_, {QStringLiteral("vJoy"), DialogText(status, language), QStringLiteral("ICP")});
        statusList_->setHeaderLabels({DialogText(StringId::ColumnItem, language), DialogText(StringId::ColumnStatus, language),
                                      DialogText(StringId::ColumnDescription, language)});
        // The header keeps the taller of the two languages' header heights.
        headerHeight = std::max(headerHeight, statusList_->header()->sizeHint().height());
    }
    // The base-class measure is called explicitly, bypassing QTreeView's own override, so the
    // column is measured from the probe rows through the delegate.
    const int itemWidth = statusList_->QAbstractItemView::sizeHintForColumn(0);
    const int statusWidth = statusList_->QAbstractItemView::sizeHintForColumn(1);
    // Rows are never measured lower than 16, the height of the status icons.
    int rowHeight = 16;
    for (int i = 0; i < statusList_->topLevelItemCount(); ++i) rowHeight = std::max(rowHeight, statusList_->sizeHintForRow(i));
    // This deletes only the probe items; the real rows are no longer children and survive to be
    // re-added.
    statusList_->clear();
    statusList_->addTopLevelItems(rows);
    statusList_->setUniformRowHeights(true);

    statusRowHeight_ = rowHeight;
    // Four pixels of padding go on the measured width, with a scaled minimum. For example, a label
    // width of 120 at scale 100 gives max(100, 124) = 124.
    statusList_->setColumnWidth(0, std::max(S(100), itemWidth + 4));
    statusList_->setColumnWidth(1, std::max(S(60), statusWidth + 4));
    statusList_->header()->setFixedHeight(headerHeight);
    // The height fits kCount rows exactly. With a header of 24, rows of 20 and a frame width of 1,
    // n rows need 24 + 20n + 2 pixels, which is why the scroll bars can stay off.
    statusList_->setFixedHeight(headerHeight + status_row::kCount * rowHeight + 2 * statusList_->frameWidth());
}

// Every text is taken from the controller's current language, so a second call retranslates the
// whole window in place.
void CVantrelDlg::ApplyLanguage() {
    const bool korean = controller_.CurrentLanguage() == Language::Korean;
    const QString version = QString::fromStdString(controller_.VersionText());
    setWindowTitle(version);
    minimizeAction_->setText(Text(StringId::MenuMinimize));
    koreanAction_->setText(Text(StringId::MenuKorean));
    englishAction_->setText(Text(StringId::MenuEnglish));
    restoreOptionsAction_->setText(Text(StringId::MenuRestoreOptions));
    checkUpdatesAction_->setText(Text(StringId::MenuCheckUpdates));
    changeHistoryAction_->setText(Text(StringId::MenuChangeHistory));
    closeAction_->setText(Text(StringId::MenuClose));
    autostartAction_->setText(Text(StringId::MenuStartWithDesktop));
    (korean ? koreanAction_ : englishAction_)->setChecked(true);
    QString status = Text(StringId::SystemStatus);
    // A scale other than 100 % is shown in the status heading, for example "… - 125 %".
    if (scalePercent_ != 100) status += QStringLiteral(" - %1 %").arg(scalePercent_);
    headerLabel_->setText(status);
    statusList_->setHeaderLabels({Text(StringId::ColumnItem), Text(StringId::ColumnStatus), Text(StringId::ColumnDescription)});
    adaptersLabel_->setText(Text(StringId::NetworkAdapters));
    adapterList_->setHeaderLabels({Text(StringId::ColumnName), Text(StringId::ColumnAddress), Text(StringId::ColumnPort)});
    webPanel_->SetTitle(Text(StringId::WebClientTitle));
    webPanel_->SetRoleLabel(Text(StringId::WebClientRole));
    QList<QPair<QString, QString>> roles;
    for (const PageRole& role : PageRoles())
        roles.append({QString::fromUtf8(role.id.data(), static_cast<int>(role.id.size())), Text(role.text)});
    webPanel_->SetRoles(roles);
    installationsLabel_->setText(Text(StringId::InstalledGames));
    installationList_->setHeaderLabels({Text(StringId::ColumnSavedGames), Text(StringId::ColumnInstalledPath)});
    clientsLabel_->setText(Text(StringId::RemoteClientStatus));
    clientList_->setHeaderLabels({Text(StringId::ColumnType), Text(StringId::ColumnAddress), Text(StringId::ColumnPort)});
    publicIpButton_->setText(Text(StringId::CheckPublicIp));
    manualButton_->setText(Text(StringId::ManualInput));
    tray_->Retext(Text(StringId::Open), Text(StringId::Exit));
    tray_->SetTip(version);
    header_->update();
    // Installation tool tips contain the launcher name in the current language, so those rows are
    // rebuilt too.
    RefreshInstallations();  // their tool tips
}

// The caller owns the returned menu. It lists Off, Auto and then each serial port by its friendly
// name.
QMenu* CVantrelDlg::BuildIcpMenu() {
    auto* menu = new QMenu(this);
    const std::string setting = controller_.SerialSetting();
    auto add = [this, menu, &setting](const std::string& choice) {
        QAction* a = menu->addAction(QString::fromStdString(choice));
        a->setCheckable(true);
        // Only the entry equal to the controller's current setting is checked. Each action
        // captures its choice by value, because the string passed to add does not outlive the
        // build.
        a->setChecked(choice == setting);
        connect(a, &QAction::triggered, this, [this, choice] { controller_.ChooseSerial(choice); });
    };
    add("Off");
    add("Auto");
    menu->addSeparator();
    for (const SerialPortEntry& port : controller_.SerialPorts()) add(port.friendlyName);
    return menu;
}

void CVantrelDlg::SetStatusRow(int row, int image, const QString& item, const QString& status,
                               const QString& description) {
    // Rows from 0 up to and including kMaxStatusRows are accepted; any other row is ignored.
    if (row < 0 || row > kMaxStatusRows) return;
    // Missing rows are created as placeholders so that a row number always means the same
    // position. A first call for row 3 creates rows 0 to 3, and rows 0 to 2 stay as "..." until
    // they are set.
    while (statusList_->topLevelItemCount() < row + 1) {
        auto* r = new QTreeWidgetItem(statusList_, {"...", "...", "..."});
        r->setIcon(0, artwork::StatusIcon(StatusLook::Idle));
        r->setData(0, kImageRole, status_image::kNotAvailable);
        // Giving placeholders the measured row height keeps them the same height as the rows
        // FitStatusList sized the list for.
        r->setSizeHint(2, QSize(1, statusRowHeight_));
    }
    QTreeWidgetItem* r = statusList_->topLevelItem(row);
    // Empty texts leave the previous text in place, while the image and icon are replaced on every
    // call.
    if (!item.isEmpty()) r->setText(0, item);
    if (!status.isEmpty()) r->setText(1, status);
    if (!description.isEmpty()) {
        r->setText(2, description);
        r->setToolTip(2, description);
    }
    r->setData(0, kImageRole, image);
    // The stand-by look is detected by comparing the row's status text with the current language's
    // StandBy text.
    r->setIcon(0, artwork::StatusIcon(LookOfStatusRow(row, image, r->text(1) == Text(StringId::StandBy))));
}

void CVantrelDlg::AddClientRow(const QString& address, int port) {
    new QTreeWidgetItem(clientList_, {QStringLiteral("TCP"), address, QString::number(port)});
}

void CVantrelDlg::RemoveClientRow(const QString& address, int port) {
    // Walking backwards keeps the indexes still to visit valid after a removal, and every row
    // matching both address and port is removed, duplicates included.
    for (int i = clientList_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* r = clientList_->topLevelItem(i);
        if (r->text(1) == address && r->text(2) == QString::number(port)) delete clientList_->takeTopLevelItem(i);
    }
}

void CVantrelDlg::ShowMessage(const QString& text, ControllerListener::MessageIcon icon) {
    QMessageBox::Icon i = icon == ControllerListener::MessageIcon::Error     ? QMessageBox::Critical
                          : icon == ControllerListener::MessageIcon::Warning ? QMessageBox::Warning
                                                                             : QMessageBox::Information;
    // The caption is always the warning caption; only the icon follows the message kind, with
    // anything besides error and warning shown as information.
    QMessageBox box(i, Text(StringId::CaptionWarning), text, QMessageBox::Ok, this);
    box.exec();
}

void CVantrelDlg::Activate() {
    RestoreFromTray();
    // Flash the task bar entry three times.
    QApplication::alert(this, 3 * 500);
}

void CVantrelDlg::MinimizeToTray() {
    showMinimized();
    // Without a notification area a hidden window could not be brought back: it stays minimised.
    if (!CVantrelTray::Available()) return;
    // The delay lets the minimise take effect first. If the window has been restored by the time
    // the timer fires, it is not hidden.
    QTimer::singleShot(kMinimizeDelayMs, this, [this] {
        if (isMinimized()) hide();
    });
}

// When a hidden start is requested and a tray exists, nothing is shown and only the tray icon
// appears; with no tray the window starts minimised.
void CVantrelDlg::ShowAtStart(bool hidden) {
    if (!hidden)
        show();
    else if (!CVantrelTray::Available())
        showMinimized();
}

void CVantrelDlg::RestoreFromTray() {
    show();
    // Only the minimised bit is cleared, and Active is added; any other state bits, such as
    // maximised, are kept.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // The window is on screen again, so a pending adapter animation can resume.
    UpdateAnimations();
}

void CVantrelDlg::ExitFromTray() {
    // The flag is set first so that the rejection below never asks the exit question.
    exitConfirmed_ = true;
    tour_->Stop();
    showMinimized();
    hide();
    tray_->Hide();
    // done emits finished, which the application connects to ending the program.
    done(QDialog::Rejected);
}

void CVantrelDlg::ShowPlaneStatusDebug() {
    planeStatusDebug_->show();
    planeStatusDebug_->raise();
    planeStatusDebug_->activateWindow();
}

void CVantrelDlg::RefreshAdapters() {
    adapterList_->clear();
    QString port;
    // The port column stays empty unless the client port is positive.
    if (int clientPort = controller_.ClientPort(); clientPort > 0) port = QString::number(clientPort);
    const QIcon resting = artwork::ActivityIcon(0);
    for (const AdapterView& adapter : controller_.Adapters()) {
        // Adapters that are not listed are skipped here, but they are still passed to WebAddresses
        // below.
        if (!adapter.Listed()) continue;
        auto* row = new QTreeWidgetItem(adapterList_, {QString::fromStdString(adapter.DisplayName()),
                                                       QString::fromStdString(adapter.info.ip.text), port});
        row->setIcon(0, resting);
        row->setData(0, kImageRole, 0);
    }
    QStringList web;
    // A negative port is raised to 0 before narrowing to 16 bits.
    for (const std::string& address :
         WebAddresses(controller_.Adapters(), static_cast<std::uint16_t>(std::max(controller_.ClientPort(), 0))))
        web << QString::fromStdString(address);
    webPanel_->SetAddresses(web);
}

namespace {
// Any launcher not named here falls back to the Wine name, just as LauncherLetter falls back to
// 'W'.
StringId LauncherName(InstallationLauncher launcher) {
    switch (launcher) {
    case InstallationLauncher::Steam: return StringId::LauncherSteam;
    case InstallationLauncher::Lutris: return StringId::LauncherLutris;
    case InstallationLauncher::Bottles: return StringId::LauncherBottles;
    case InstallationLauncher::Heroic: return StringId::LauncherHeroic;
    case InstallationLauncher::Manual: return StringId::LauncherManual;
    default: return StringId::LauncherWine;
    }
}

QChar LauncherLetter(InstallationLauncher launcher) {
    switch (launcher) {
    case InstallationLauncher::Steam: return 'S';
    case InstallationLauncher::Lutris: return 'L';
    case InstallationLauncher::Bottles: return 'B';
    case InstallationLauncher::Heroic: return 'H';
    case InstallationLauncher::Manual: return 'M';
    default: return 'W';
    }
}
}  // namespace

void CVantrelDlg::RefreshInstallations() {
    installationList_->clear();
    for (const InstallationRow& entry : controller_.InstallationRows()) {
        auto* row = new QTreeWidgetItem(installationList_, {QString::fromStdString(entry.variantFolder),
                                                            QString::fromStdString(entry.installPath.string())});
        // Bit 1 stands for the first MFCD and bit 2 for the second, so both in use gives 3 and
        // neither gives 0. The value selects the MFCD icon.
        const int use = (entry.useMfcd1 ? 1 : 0) | (entry.useMfcd2 ? 2 : 0);
        row->setData(0, kImageRole, use);
        // Where it came from and whether the simulator will load the script, at a glance.
        const QString launcher = Text(LauncherName(entry.launcher));
        const bool hooked = entry.hooked;
        row->setIcon(0, QIcon(artwork::InstallationIcon(LauncherLetter(entry.launcher), hooked)));
        row->setIcon(1, QIcon(artwork::MfcdUseIcon(use)));
        row->setData(0, kHookedRole, hooked ? 1 : 0);
        const QString tip =
            Text(hooked ? StringId::InstallationHookedTip : StringId::InstallationNotHookedTip).replace("%s", launcher);
        for (int column : {0, 1}) row->setToolTip(column, tip);
    }
    // The header's pulse is re-evaluated whenever the installation rows change.
    header_->UpdatePulse();
}

void CVantrelDlg::StartAdapterAnimation() { UpdateAnimations(); }

void CVantrelDlg::UpdateAnimations() {
    header_->UpdatePulse();
    // Being on screen needs both visible and not minimised; a minimised window counts as off
    // screen.
    const bool onScreen = isVisible() && !isMinimized();
    // On screen with activity pending, the timer is started. On screen with nothing pending, a
    // running timer is left alone to stop itself on an idle frame. Off screen, it always stops.
    if (onScreen && controller_.ActivityPending()) {
        if (!adapterTimer_.isActive()) adapterTimer_.start();
    } else if (!onScreen) {
        adapterTimer_.stop();
    }
}

void CVantrelDlg::AdapterAnimationTick() {
    const AdapterActivity::Frame frame = controller_.TickActivity();
    // A frame may carry no image, and then the icons stay as they are. When it does carry one,
    // every adapter row shows that same image.
    if (frame.image) {
        const QIcon icon = artwork::ActivityIcon(*frame.image);
        for (int i = 0; i < adapterList_->topLevelItemCount(); ++i) {
            adapterList_->topLevelItem(i)->setIcon(0, icon);
            adapterList_->topLevelItem(i)->setData(0, kImageRole, *frame.image);
        }
    }
    if (frame.idle) adapterTimer_.stop();
}

void CVantrelDlg::OnAdapterDoubleClicked(QTreeWidgetItem* item, int column) {
    // Only columns 0 and 1 react, matching where the hint pointer appears.
    if (item == nullptr || column > 1) return;
    OpenNetworkSettings();
}

void CVantrelDlg::OnInstallationDoubleClicked(QTreeWidgetItem* item, int column) {
    const int index = installationList_->indexOfTopLevelItem(item);
    // The rows are fetched again from the controller and the index is bounds-checked against them,
    // so a click on a row that is no longer backed by data does nothing.
    const std::vector<InstallationRow> rows = controller_.InstallationRows();
    if (index < 0 || index >= static_cast<int>(rows.size()) || column > 1) return;
    const InstallationRow& entry = rows[static_cast<std::size_t>(index)];
    // Column 0 opens the saved-games folder and column 1 opens the install path.
    const std::filesystem::path folder = column == 0 ? entry.savedGamesFolder : entry.installPath;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void CVantrelDlg::StartHelpTour() {
    // Positions are wrapped in lambdas so that each one is computed when its step is shown, from
    // the widget's geometry at that moment.
    auto centreOf = [](QWidget* w) { return [w] { return w->mapToGlobal(w->rect().center()); }; };
    auto listPoint = [](QTreeWidget* list, bool secondColumn) {
        return [list, secondColumn] {
            // The point lies 10 pixels into the chosen column and 25 pixels below the list's top
            // edge.
            return list->mapToGlobal(QPoint((secondColumn ? list->columnWidth(0) : 0) + 10, 25));
        };
    };
    std::vector<HelpTour::Step> steps;
    // Step 0 opens the window menu; step 1 closes it again.
    steps.push_back({menuBar_, [this] { return menuBar_->mapToGlobal(menuBar_->actionGeometry(windowMenu_->menuAction()).center()); },
                     QString(), [this] { windowMenu_->popup(menuBar_->mapToGlobal(menuBar_->actionGeometry(windowMenu_->menuAction()).bottomLeft())); }});
    // This step's action hides the window menu that step 0 opened.
    steps.push_back({header_, [this] { return header_->mapToGlobal(header_->ExportIconRect().center()); },
                     QStringLiteral("Export setting"), [this] { windowMenu_->hide(); }});
    steps.push_back({header_->UpDown(), centreOf(header_->UpDown()), QStringLiteral("Capture frame setting"), {}});
    steps.push_back({publicIpButton_, centreOf(publicIpButton_), QStringLiteral("Check my public ip address"), {}});
    steps.push_back({adapterList_, listPoint(adapterList_, false),
                     QStringLiteral("Network adapter info\n(double click : open control panel"), {}});
    steps.push_back({installationList_, listPoint(installationList_, false),
                     QStringLiteral("DCS save path\n(double click : open explorer"), {}});
    steps.push_back({installationList_, listPoint(installationList_, true),
                     QStringLiteral("DCS game install path\n(double click : open explorer"), {}});
    steps.push_back({clientList_, listPoint(clientList_, false), QStringLiteral("Mobile client ip address"), {}});
    tour_->Start(std::move(steps));
}

void CVantrelDlg::RestoreOriginalOptions() {
    // With no installations nothing happens, and with exactly one it is used without asking. With
    // two or more the selector picks one, and a negative answer means it was cancelled.
    int count = controller_.InstallationCount();
    if (count == 0) return;
    int index = 0;
    if (count >= 2) {
        index = CDialogSelector::Choose(controller_.InstallationTiles(), controller_.CurrentLanguage(), this);
        if (index < 0) return;
    }
    QMessageBox box(QMessageBox::Question, Text(StringId::CaptionWarning), Text(StringId::ConfirmRestoreOptions), QMessageBox::Ok | QMessageBox::Cancel, this);
    // Cancel is both the default and the escape button, so neither Enter nor Esc resets anything
    // by accident.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok) return;
    // The template replaces the backup; the program's exit puts it in place of options.lua.
    controller_.ResetOptionsOf(index);
}

void CVantrelDlg::AddInstallationByHand() {
    QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select dcs.exe file"), QString(),
                                                QStringLiteral("DCS.exe(DCS.exe)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    // Qt's path arrives as UTF-8 and PathFromUtf8 turns it into a filesystem path.
    controller_.AddInstallationByExecutable(PathFromUtf8(path.toStdString()));
}

bool CVantrelDlg::ConfirmExit() {
    QMessageBox box(QMessageBox::Warning, Text(StringId::CaptionWarning), Text(StringId::ConfirmExit), QMessageBox::Ok | QMessageBox::Cancel, this);
    // Cancel is the default and escape button here too, so only an explicit Ok ends the program.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void CVantrelDlg::keyPressEvent(QKeyEvent* event) {
    // Left to QDialog, Return or Enter would trigger a default button and could end the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter never closes the window
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVantrelDlg::reject() {
    // Esc and the close box land here: the tour stops, then the question.
    tour_->Stop();
    // Once an exit has been confirmed, a later call through this path or closeEvent goes straight
    // through without asking again.
    if (!exitConfirmed_ && !ConfirmExit()) return;
    exitConfirmed_ = true;
    // The tray icon is removed before the dialog finishes, so it does not linger after the window
    // is gone.
    tray_->Hide();
    QDialog::reject();
}

void CVantrelDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when the question is declined.
    if (!exitConfirmed_ && !ConfirmExit()) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    tray_->Hide();
    QDialog::closeEvent(event);
}

void CVantrelDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimising and restoring arrive as state changes, which start or stop the adapter animation.
    if (event->type() == QEvent::WindowStateChange) UpdateAnimations();
}

void CVantrelDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateAnimations();
}

void CVantrelDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    UpdateAnimations();
}

bool CVantrelDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only moves and leaves matter: a move sets or clears the hint pointer, while a leave always
    // clears it.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        for (QTreeWidget* list : {adapterList_, installationList_}) {
            if (watched != list->viewport()) continue;
            bool hint = false;
            if (event->type() == QEvent::MouseMove) {
                const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // The hint appears only over a real item in column 0 or 1, the columns a double
                // click acts on.
                hint = index.isValid() && index.column() <= 1;
            }
            if (hint)
                list->viewport()->setCursor(doubleClickCursor_);
            else
                list->viewport()->unsetCursor();
        }
    }
    // The event is always passed on and never consumed, so the lists still receive their mouse
    // moves.
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantrel
