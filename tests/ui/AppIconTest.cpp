#include "ui/AppIcon.h"

#include <QFile>
#include <QImage>
#include <QtTest>

namespace vantrel {

class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    // The icon comes out of the static library's resource at each size, drawn and not blank.
    void everySizeLoadsFromTheLinkedResource() {
        const QIcon icon = AppIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 32, 48, 64, 128, 256}) {
            QImage image(QStringLiteral(":/icons/vantrel-%1.png").arg(size));
            QVERIFY2(!image.isNull(), qPrintable(QString::number(size)));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(image.hasAlphaChannel());
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                      // rounded corner
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);      // the screen
            QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
        }
        QVERIFY(QFile::exists(QStringLiteral(":/icons/vantrel.svg")));
    }
};

}  // namespace vantrel

QTEST_MAIN(vantrel::AppIconTest)
#include "AppIconTest.moc"
