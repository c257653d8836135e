/*
 * Builds a panel, hidden at first, that lists the web client's addresses as clickable links next
 * to a QR code of the first address. The code can carry a "?show=" role chosen in a combo box.
 * SetAddresses rebuilds the links, redraws the code and shows the panel only while it has at least
 * one address. SetRoles refills the combo box and keeps the role that was chosen. Each change of
 * role redraws the code through ShowCode, which takes its text from CodeText and its picture from
 * QrPixmap.
 */
#include "ui/WebClientPanel.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/web/QrCode.h"

namespace vantrel {

// Each dark module becomes a black square of scale × scale pixels, shifted by the quiet zone. For
// example, a 21-module code at scale 3 gives an image (21 + 8) × 3 = 87 pixels a side.
QPixmap QrPixmap(const QString& text, int scale) {
    const QrCode code = EncodeQr(text.toStdString());
    // A size of 0 from the encoder gives an empty pixmap instead of an image.
    if (code.size == 0) return {};
    constexpr int kQuiet = 4;
    const int side = (code.size + 2 * kQuiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int r = 0; r < code.size; ++r)
        for (int c = 0; c < code.size; ++c)
            if (code.Dark(r, c))
                for (int y = 0; y < scale; ++y)
                    for (int x = 0; x < scale; ++x)
                        image.setPixel((c + kQuiet) * scale + x, (r + kQuiet) * scale + y, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

WebClientPanel::WebClientPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("webClientPanel");
    title_ = new QLabel(this);
    links_ = new QLabel(this);
    links_->setObjectName("webClientLinks");
    links_->setTextFormat(Qt::RichText);
    links_->setOpenExternalLinks(true);
    links_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    code_ = new QLabel(this);
    code_->setObjectName("webClientCode");
    roleLabel_ = new QLabel(this);
    role_ = new QComboBox(this);
    role_->setObjectName("webClientRole");
    roleLabel_->setBuddy(role_);
    // Redraws the code on each index change. SetRoles blocks this while it refills the list and
    // then redraws once itself.
    connect(role_, &QComboBox::currentIndexChanged, this, [this] { ShowCode(); });
    auto* roleRow = new QHBoxLayout();
    roleRow->addWidget(roleLabel_);
    roleRow->addWidget(role_, 1);
    auto* text = new QVBoxLayout();
    text->addWidget(title_);
    text->addWidget(links_);
    text->addLayout(roleRow);
    text->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(text, 1);
    row->addWidget(code_);
    setVisible(false);
}

void WebClientPanel::SetTitle(const QString& title) {
    title_->setText(title);
}

void WebClientPanel::SetRoles(const QList<QPair<QString, QString>>& roles) {
    const QString chosen = role_->currentData().toString();
    // Without the blocker, clearing and refilling the box would emit currentIndexChanged several
    // times, each redrawing a half-built choice.
    QSignalBlocker quiet(role_);
    role_->clear();
    for (const auto& [id, name] : roles)
        role_->addItem(name, id);
    // findData gives -1 when the earlier role is no longer offered or none was chosen, so the
    // choice falls back to index 0, the whole page.
    role_->setCurrentIndex(std::max(0, role_->findData(chosen)));
    ShowCode();
}

QString WebClientPanel::CodeText() const {
    if (addresses_.isEmpty()) return {};
    // The first role is the whole page: its address stays as short as it can be.
    if (role_->currentIndex() <= 0) return addresses_.front();
    return addresses_.front() + "?show=" + role_->currentData().toString();
}

void WebClientPanel::ShowCode() {
    const QString text = CodeText();
    code_->setPixmap(text.isEmpty() ? QPixmap() : QrPixmap(text, 3));
    code_->setToolTip(text);
}

void WebClientPanel::SetAddresses(const QStringList& addresses) {
    // An identical list changes nothing, so the links and the code are not rebuilt.
    if (addresses == addresses_) return;
    addresses_ = addresses;
    QStringList html;
    for (const QString& address : addresses)
        html << QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
    links_->setText(html.join("<br>"));
    ShowCode();
    // An empty list hides the panel again.
    setVisible(!addresses.isEmpty());
}

} // namespace vantrel
