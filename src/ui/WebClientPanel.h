#pragma once
// The web client's addresses in the main window: each as a link, and the first as a QR code a
// phone's camera opens, for the whole page or for one role ("?show=mfd1"), so that each device
// beside the pilot opens its own part.
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vantrel {

class WebClientPanel : public QWidget {
public:
    explicit WebClientPanel(QWidget* parent = nullptr);

    // The addresses ("http://a.b.c.d:port/"); the QR code shows the first.
    void SetAddresses(const QStringList& addresses);
    void SetTitle(const QString& title);
    void SetRoleLabel(const QString& label) { roleLabel_->setText(label); }
    // The roles offered for the code: (the page's role, its name); the first is the whole page.
    void SetRoles(const QList<QPair<QString, QString>>& roles);
    // What the QR code opens: the first address, with the chosen role.
    QString CodeText() const;

    QLabel* Links() const { return links_; }
    QLabel* Code() const { return code_; }
    QComboBox* Role() const { return role_; }
    const QStringList& Addresses() const { return addresses_; }

private:
    void ShowCode();

    QLabel* title_;
    QLabel* links_;
    QLabel* code_;
    QLabel* roleLabel_;
    QComboBox* role_;
    QStringList addresses_;
};

// The QR code of text, scale pixels per module, with the four-module quiet zone.
QPixmap QrPixmap(const QString& text, int scale);

} // namespace vantrel
