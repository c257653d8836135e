#include "ui/CVantrelDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <memory>
#include <QMenuBar>
#include <QMessageBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/CVantrelController.h"
#include "core/app/StringTable.h"
#include "core/sim/OptionsPatcher.h"
#include "ui/CDialogPlaneStatusDebug.h"
#include "ui/CDialogSelector.h"
#include "ui/CLogView.h"
#include "core/diag/LogRecords.h"

namespace vantrel {

namespace {
QIcon StatusIcon(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case status_image::kSuccess: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case status_image::kUpdating: return style->standardIcon(QStyle::SP_BrowserReload);
    default: return style->standardIcon(QStyle::SP_DialogCancelButton);
    }
}
}  // namespace

CVantrelDlg::CVantrelDlg(CVantrelController& controller, QWidget* parent) : QDialog(parent), controller_(controller) {
    setObjectName("CVantrelDlg");
    auto* layout = new QVBoxLayout(this);
    menuBar_ = new QMenuBar(this);
    QMenu* menu = menuBar_->addMenu(QStringLiteral("\u2630"));
    koreanAction_ = menu->addAction(QString());
    englishAction_ = menu->addAction(QString());
    koreanAction_->setCheckable(true);
    englishAction_->setCheckable(true);
    menu->addSeparator();
    restoreOptionsAction_ = menu->addAction(QString());
    connect(restoreOptionsAction_, &QAction::triggered, this, &CVantrelDlg::RestoreOriginalOptions);
    checkUpdatesAction_ = menu->addAction(QString());
    connect(checkUpdatesAction_, &QAction::triggered, this, &CVantrelDlg::checkForUpdatesRequested);
    menu->addSeparator();
    planeStatusDebugAction_ = menu->addAction(QStringLiteral("Plane status debug"));
    planeStatusDebugAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    planeStatusDebugAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(planeStatusDebugAction_);
    connect(planeStatusDebugAction_, &QAction::triggered, this, &CVantrelDlg::ShowPlaneStatusDebug);
    planeStatusDebug_ = new CDialogPlaneStatusDebug(
        [this](std::string_view text) { return controller_.SendToScript(text); }, this);
    logViewAction_ = menu->addAction(QStringLiteral("Log"));
    logView_ = new CLogView(ProgramLogRecords(), this);
    connect(logViewAction_, &QAction::triggered, this, [this] {
        logView_->Refresh();
        logView_->show();
        logView_->raise();
        logView_->activateWindow();
    });
    menu->addSeparator();
    closeAction_ = menu->addAction(QString());
    QAction* closeAction = closeAction_;
    connect(koreanAction_, &QAction::triggered, this, [this] { controller_.SetLanguage(Language::Korean); });
    connect(englishAction_, &QAction::triggered, this, [this] { controller_.SetLanguage(Language::English); });
    connect(closeAction, &QAction::triggered, this, &QDialog::close);
    layout->setMenuBar(menuBar_);

    headerLabel_ = new QLabel(this);
    headerLabel_->setObjectName("label1002");
    layout->addWidget(headerLabel_);
    statusList_ = MakeList(this);
    statusList_->setObjectName("list1000");
    statusList_->setColumnCount(3);
    layout->addWidget(statusList_, 3);
    statusList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(statusList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = statusList_->itemAt(at);
        if (item == nullptr || statusList_->indexOfTopLevelItem(item) != status_row::kIcp) return;
        std::unique_ptr<QMenu> icpMenu(BuildIcpMenu());
        icpMenu->exec(statusList_->viewport()->mapToGlobal(at));
    });
    adaptersLabel_ = new QLabel(this);
    layout->addWidget(adaptersLabel_);
    adapterList_ = MakeList(this);
    adapterList_->setObjectName("list1001");
    adapterList_->setColumnCount(3);
    layout->addWidget(adapterList_, 1);
    installationsLabel_ = new QLabel(this);
    layout->addWidget(installationsLabel_);
    installationList_ = MakeList(this);
    installationList_->setObjectName("list1004");
    installationList_->setColumnCount(2);
    layout->addWidget(installationList_, 1);
    clientsLabel_ = new QLabel(this);
    layout->addWidget(clientsLabel_);
    clientList_ = MakeList(this);
    clientList_->setObjectName("list1003");
    clientList_->setColumnCount(3);
    layout->addWidget(clientList_, 1);

    auto* buttons = new QHBoxLayout();
    publicIpButton_ = new QPushButton(this);
    publicIpButton_->setAutoDefault(false);
    manualButton_ = new QPushButton(this);
    manualButton_->setAutoDefault(false);
    buttons->addWidget(publicIpButton_);
    buttons->addStretch(1);
    buttons->addWidget(manualButton_);
    layout->addLayout(buttons);
    connect(publicIpButton_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://ifconfig.me/"))); });
    connect(manualButton_, &QPushButton::clicked, this, &CVantrelDlg::AddInstallationByHand);

    statusList_->setColumnWidth(0, 100);
    statusList_->setColumnWidth(1, 60);
    statusList_->setColumnWidth(2, 500);
    adapterList_->setColumnWidth(0, 100);
    adapterList_->setColumnWidth(1, 90);
    adapterList_->setColumnWidth(2, 60);
    installationList_->setColumnWidth(0, 100);
    installationList_->setColumnWidth(1, 500);
    clientList_->setColumnWidth(0, 70);
    clientList_->setColumnWidth(1, 90);
    clientList_->setColumnWidth(2, 60);
    resize(700, 620);
    ApplyLanguage();
}

QTreeWidget* CVantrelDlg::MakeList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    return list;
}

QString CVantrelDlg::Text(StringId id) const { return QString::fromStdString(controller_.Text(id)); }

void CVantrelDlg::ApplyLanguage() {
    bool korean = controller_.CurrentLanguage() == Language::Korean;
    setWindowTitle(QString::fromStdString(controller_.VersionText()));
    koreanAction_->setText(Text(StringId::MenuKorean));
    englishAction_->setText(Text(StringId::MenuEnglish));
    restoreOptionsAction_->setText(Text(StringId::MenuRestoreOptions));
    checkUpdatesAction_->setText(Text(StringId::MenuCheckUpdates));
    closeAction_->setText(Text(StringId::MenuClose));
    koreanAction_->setChecked(korean);
    englishAction_->setChecked(!korean);
    headerLabel_->setText(Text(StringId::SystemStatus));
    statusList_->setHeaderLabels({Text(StringId::ColumnItem), Text(StringId::ColumnStatus), Text(StringId::ColumnDescription)});
    adaptersLabel_->setText(Text(StringId::NetworkAdapters));
    adapterList_->setHeaderLabels({Text(StringId::ColumnName), Text(StringId::ColumnAddress), Text(StringId::ColumnPort)});
    installationsLabel_->setText(Text(StringId::InstalledGames));
    installationList_->setHeaderLabels({Text(StringId::ColumnSavedGames), Text(StringId::ColumnInstalledPath)});
    clientsLabel_->setText(Text(StringId::RemoteClientStatus));
    clientList_->setHeaderLabels({Text(StringId::ColumnType), Text(StringId::ColumnAddress), Text(StringId::ColumnPort)});
    publicIpButton_->setText(Text(StringId::CheckPublicIp));
    manualButton_->setText(Text(StringId::ManualInput));
}

QMenu* CVantrelDlg::BuildIcpMenu() {
    auto* menu = new QMenu(this);
    const std::string setting = controller_.SerialSetting();
    auto add = [this, menu, &setting](const std::string& choice) {
        QAction* a = menu->addAction(QString::fromStdString(choice));
        a->setCheckable(true);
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
    if (row < 0 || row > kMaxStatusRows) return;
    while (statusList_->topLevelItemCount() < row + 1) {
        auto* r = new QTreeWidgetItem(statusList_, {"...", "...", "..."});
        r->setIcon(0, StatusIcon(0));
    }
    QTreeWidgetItem* r = statusList_->topLevelItem(row);
    if (!item.isEmpty()) r->setText(0, item);
    if (!status.isEmpty()) r->setText(1, status);
    if (!description.isEmpty()) r->setText(2, description);
    r->setIcon(0, StatusIcon(image));
}

void CVantrelDlg::AddClientRow(const QString& address, int port) {
    new QTreeWidgetItem(clientList_, {QStringLiteral("TCP"), address, QString::number(port)});
}

void CVantrelDlg::RemoveClientRow(const QString& address, int port) {
    for (int i = clientList_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* r = clientList_->topLevelItem(i);
        if (r->text(1) == address && r->text(2) == QString::number(port)) delete clientList_->takeTopLevelItem(i);
    }
}

void CVantrelDlg::ShowMessage(const QString& text, ControllerListener::MessageIcon icon) {
    QMessageBox::Icon i = icon == ControllerListener::MessageIcon::Error     ? QMessageBox::Critical
                          : icon == ControllerListener::MessageIcon::Warning ? QMessageBox::Warning
                                                                             : QMessageBox::Information;
    QMessageBox box(i, Text(StringId::CaptionWarning), text, QMessageBox::Ok, this);
    box.exec();
}

void CVantrelDlg::Activate() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // Flash the task bar entry three times.
    QApplication::alert(this, 3 * 500);
}

void CVantrelDlg::ShowPlaneStatusDebug() {
    planeStatusDebug_->show();
    planeStatusDebug_->raise();
    planeStatusDebug_->activateWindow();
}

void CVantrelDlg::RefreshAdapters() {
    adapterList_->clear();
    QString port;
    if (int clientPort = controller_.ClientPort(); clientPort > 0) port = QString::number(clientPort);
    for (const AdapterView& adapter : controller_.Adapters()) {
        if (!adapter.Listed()) continue;
        new QTreeWidgetItem(adapterList_, {QString::fromStdString(adapter.DisplayName()),
                                           QString::fromStdString(adapter.info.ip.text), port});
    }
}

void CVantrelDlg::RefreshInstallations() {
    installationList_->clear();
    CDCSFrameAndPosition& installations = controller_.Installations();
    for (int i = 0; i < installations.InstallationCount(); ++i) {
        const InstallationEntry& entry = installations.GetInstallation(i);
        new QTreeWidgetItem(installationList_, {QString::fromStdString(entry.variantFolder),
                                                QString::fromStdString(entry.installPath.string())});
    }
}

void CVantrelDlg::RestoreOriginalOptions() {
    CDCSFrameAndPosition& installations = controller_.Installations();
    int count = installations.InstallationCount();
    if (count == 0) return;
    int index = 0;
    if (count >= 2) {
        index = CDialogSelector::Choose(installations.SelectorTiles(), controller_.CurrentLanguage(), this);
        if (index < 0) return;
    }
    QMessageBox box(QMessageBox::Question, Text(StringId::CaptionWarning), Text(StringId::ConfirmRestoreOptions), QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok) return;
    // The template replaces the backup; the program's exit puts it in place of options.lua.
    ResetOptionsToTemplate(installations.GetInstallation(index));
}

void CVantrelDlg::AddInstallationByHand() {
    QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select dcs.exe file"), QString(),
                                                QStringLiteral("DCS.exe(DCS.exe)"));
    if (path.isEmpty()) return;
    controller_.AddInstallationByExecutable(path.toStdString());
}

bool CVantrelDlg::ConfirmExit() {
    QMessageBox box(QMessageBox::Warning, Text(StringId::CaptionWarning), Text(StringId::ConfirmExit), QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void CVantrelDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter never closes the window
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVantrelDlg::reject() {
    // Esc and the close box land here: ask before leaving.
    if (!exitConfirmed_ && !ConfirmExit()) return;
    exitConfirmed_ = true;
    QDialog::reject();
}

void CVantrelDlg::closeEvent(QCloseEvent* event) {
    if (!exitConfirmed_ && !ConfirmExit()) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    QDialog::closeEvent(event);
}

}  // namespace vantrel
