#include <QImageReader>
#include <QtTest>

#include "icon/program_icon.h"

class ProgramIconTest : public QObject {
    Q_OBJECT

  private slots:
    void iconHoldsEverySizeTheDesktopAsksFor();
    void windowsIconHoldsTheSizesExplorerShows();
};

void ProgramIconTest::iconHoldsEverySizeTheDesktopAsksFor() {
    const QIcon icon = velmora::programIcon();
    const QList<QSize> expected{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    QCOMPARE(icon.availableSizes(), expected);
    // A resource that failed to build would leave the sizes but no pictures.
    for (const QSize& size : expected) {
        QCOMPARE(icon.pixmap(size).size(), size);
        QVERIFY(!icon.pixmap(size).toImage().isNull());
    }
}

// Explorer shows 16 and 32 pixels in lists, 48 in icon views and 256 on large tiles.
void ProgramIconTest::windowsIconHoldsTheSizesExplorerShows() {
    QImageReader reader(QStringLiteral(VELMORA_ICO), "ico");
    QList<QSize> sizes;
    do {
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QVERIFY(image.hasAlphaChannel());
        sizes.append(image.size());
    } while (reader.jumpToNextImage());
    const QList<QSize> expected{{16, 16}, {32, 32}, {48, 48}, {256, 256}};
    QCOMPARE(sizes, expected);
}

QTEST_MAIN(ProgramIconTest)
#include "program_icon_test.moc"
