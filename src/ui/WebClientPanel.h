#pragma once
// The web client's addresses in the main window: each as a link, and the chosen one as a QR code
// a phone's camera opens.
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

    QLabel* Links() const { return links_; }
    QLabel* Code() const { return code_; }
    const QStringList& Addresses() const { return addresses_; }

private:
    QLabel* title_;
    QLabel* links_;
    QLabel* code_;
    QStringList addresses_;
};

// The QR code of text, scale pixels per module, with the four-module quiet zone.
QPixmap QrPixmap(const QString& text, int scale);

} // namespace vantrel
