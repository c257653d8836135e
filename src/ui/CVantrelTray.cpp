#include "ui/CVantrelTray.h"

#include <QMenu>

namespace vantrel {

CVantrelTray::CVantrelTray(const QIcon& icon, QObject* parent) : QObject(parent), icon_(icon) {
    menu_ = new QMenu();
    open_ = menu_->addAction(QStringLiteral("Open"));
    menu_->addSeparator();
    exit_ = menu_->addAction(QStringLiteral("Exit"));
    icon_.setContextMenu(menu_);
    connect(open_, &QAction::triggered, this, &CVantrelTray::openRequested);
    connect(exit_, &QAction::triggered, this, &CVantrelTray::exitRequested);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) emit openRequested();
    });
}

CVantrelTray::~CVantrelTray() {
    icon_.hide();
    icon_.setContextMenu(nullptr);
    delete menu_;
}

void CVantrelTray::SetTip(const QString& tip) { icon_.setToolTip(tip); }

void CVantrelTray::Retext(const QString& open, const QString& exit) {
    open_->setText(open);
    exit_->setText(exit);
}

// Qt docks the icon again by itself when the notification area comes back (a new tray
// manager announces itself); nothing here needs to watch for it.
void CVantrelTray::Show() { icon_.show(); }

void CVantrelTray::Hide() { icon_.hide(); }

}  // namespace vantrel
