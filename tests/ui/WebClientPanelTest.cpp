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
        QCOMPARE(panel.Links()->text(), QString("<a href=\"http://192.168.1.20:9100/\">http://192.168.1.20:9100/</a><br>"
                                                "<a href=\"http://10.0.0.5:9100/\">http://10.0.0.5:9100/</a>"));
        const QPixmap code = panel.Code()->pixmap();
        QVERIFY(!code.isNull());
        QCOMPARE(code.width(), code.height());
        // Four light modules of quiet zone, then the finder's dark corner.
        const QImage image = code.toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(4 * 3, 4 * 3), QColor(Qt::black));
        QCOMPARE(code.width(), QrPixmap("http://192.168.1.20:9100/", 3).width());

        panel.SetAddresses({});
        QVERIFY(panel.isHidden());
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::WebClientPanelTest)
#include "WebClientPanelTest.moc"
