#pragma once
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

namespace vantrel {

// The notification-area icon: the application icon with the version text as its tip, a menu
// with "Open" and "Exit", and a double-click that restores the window.
class CVantrelTray : public QObject {
    Q_OBJECT
public:
    explicit CVantrelTray(const QIcon& icon, QObject* parent = nullptr);
    ~CVantrelTray() override;

    void SetTip(const QString& tip);
    void Retext(const QString& open, const QString& exit);
    void Show();
    void Hide();
    bool IsShown() const { return icon_.isVisible(); }
    // Whether a notification area is there to hold the icon now.
    static bool Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    QSystemTrayIcon& Icon() { return icon_; }
    QMenu* Menu() const { return menu_; }
    QAction* OpenAction() const { return open_; }
    QAction* ExitAction() const { return exit_; }

signals:
    void openRequested();
    void exitRequested();

private:
    QSystemTrayIcon icon_;
    QMenu* menu_ = nullptr;
    QAction* open_ = nullptr;
    QAction* exit_ = nullptr;
};

}  // namespace vantrel
