/*
 * Checks the panel that offers the web client: it stays hidden until it has addresses, links every
 * address it is given, and draws a square QR code for the first one. A role chosen in the panel's
 * role selector adds a show query to the coded address, and that choice survives when the role
 * names are set again.
 */
#include "ui/WebClientPanel.h"

#include <QtTest>

namespace vantrel {

class WebClientPanelTest : public QObject {
    Q_OBJECT
private slots:
    void LinksEveryAddressAndShowsTheFirstAsAQrCode() {
        WebClientPanel panel;
        QVERIFY(panel.isHidden());
        panel.SetAddresses({"http://192.168.1.20:9100/", "http://10.0.0.5:9100/"});
        QVERIFY(!panel.isHidden());
        // The links come in the order given, joined by <br> with none after the last.
        QCOMPARE(panel.Links()->text(), QString("<a href=\"http://192.168.1.20:9100/\">http://192.168.1.20:9100/</a><br>"
                                                "<a href=\"http://10.0.0.5:9100/\">http://10.0.0.5:9100/</a>"));
        const QPixmap code = panel.Code()->pixmap();
        QVERIFY(!code.isNull());
        QCOMPARE(code.width(), code.height());
        // Four light modules of quiet zone, then the finder's dark corner.
        const QImage image = code.toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        // At 3 pixels a module, the quiet zone is 4 * 3 = 12 pixels wide, so pixel (12, 12) is the
        // first of the top-left finder pattern.
        QCOMPARE(image.pixelColor(4 * 3, 4 * 3), QColor(Qt::black));
        // Matching the width of QrPixmap at 3 for the first address ties the panel's code to that
        // address and module size.
        QCOMPARE(code.width(), QrPixmap("http://192.168.1.20:9100/", 3).width());

        // An empty list hides the panel again.
        panel.SetAddresses({});
        QVERIFY(panel.isHidden());
    }

    void TheCodeOpensTheChosenRole() {
        WebClientPanel panel;
        panel.SetAddresses({"http://192.168.1.20:9100/"});
        panel.SetRoles({{"all", "Everything"}, {"mfd1", "Left display"}, {"ufc", "Keys"}});
        // Index 0, role "all", codes the bare address with no query.
        QCOMPARE(panel.CodeText(), QString("http://192.168.1.20:9100/"));
        const QImage whole = panel.Code()->pixmap().toImage();
        panel.Role()->setCurrentIndex(1);
        QCOMPARE(panel.CodeText(), QString("http://192.168.1.20:9100/?show=mfd1"));
        // The pixmap itself is redrawn, not only the text behind it.
        QVERIFY(panel.Code()->pixmap().toImage() != whole);
        // The role chosen stays when the names come again in another language.
        panel.SetRoles({{"all", "전체"}, {"mfd1", "왼쪽"}, {"ufc", "키"}});
        // Same ids in the same order with new names; index 1, "mfd1", is still chosen.
        QCOMPARE(panel.CodeText(), QString("http://192.168.1.20:9100/?show=mfd1"));
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::WebClientPanelTest)
#include "WebClientPanelTest.moc"
