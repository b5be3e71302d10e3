/*
 * A Qt test of the font substitutes and of the line and shape controls. It checks that the Windows
 * faces resolve to the expected families, with Latin advances half a Chinese one. It then grabs a
 * line and a shape as images to check which pixels they paint.
 */
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "widgets/font_substitutes.h"
#include "widgets/line_control.h"
#include "widgets/shape_control.h"

namespace velmora {

class LayoutControlsTest : public QObject {
    Q_OBJECT

  private slots:
    // The substitutions must be registered before any font below is resolved.
    void initTestCase() { registerFontSubstitutes(); }

    void windowsFacesResolveToChineseFacesWithHalfWidthLatin() {
        const struct {
            const char* face;
            const char* resolved;
        } cases[] = {{"黑体", "Noto Sans Mono CJK SC"},
                     {"新宋体", "AR PL UMing CN"},
                     {"宋体", "AR PL UMing CN"}};
        for (const auto& c : cases) {
            const QFont font(QString::fromUtf8(c.face), 18);
            QCOMPARE(QFontInfo(font).family(), QString::fromUtf8(c.resolved));
            const QFontMetricsF metrics(font);
            const double chinese = metrics.horizontalAdvance(QStringLiteral("时"));
            for (const QChar latin : QStringLiteral("0M -i")) {
                // Each Latin advance must be within 0.05 pixel of half the Chinese advance at 18
                // points.
                QVERIFY(qAbs(metrics.horizontalAdvance(latin) - chinese / 2) < 0.05);
            }
        }
        // MS Sans Serif must resolve to whatever family the generic Sans Serif resolves to.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("MS Sans Serif"), 12)).family(),
                 QFontInfo(QFont(QStringLiteral("Sans Serif"), 12)).family());
    }

    void lineIsDrawnBetweenItsEndsAndLetsClicksThrough() {
        QWidget container;
        container.resize(100, 100);
        container.setStyleSheet(QStringLiteral("background: black"));
        auto* under = new QPushButton(&container);
        under->setGeometry(0, 0, 100, 100);
        auto* line = new LineControl(&container);
        line->setLineWidth(2);
        line->setLineColor(Qt::white);
        line->setX1(150);  // (10, 50) to (90, 50) in pixels at 15 twips a pixel
        line->setY1(750);
        line->setX2(1350);
        line->setY2(750);
        QCOMPARE(line->startPixel(), QPoint(10, 50));
        QCOMPARE(line->endPixel(), QPoint(90, 50));
        // The line lets clicks through to the button under it.
        QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));

        const QImage image = container.grab().toImage();
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::white));
        QVERIFY(image.pixelColor(50, 45) != QColor(Qt::white));
        QVERIFY(image.pixelColor(95, 50) != QColor(Qt::white));
        // Flat ends: nothing beyond the end points.
        QCOMPARE(image.pixelColor(10, 50), QColor(Qt::white));
        QVERIFY(image.pixelColor(9, 50) != QColor(Qt::white));
    }

    void shapeDrawsItsOutlineInsideItselfAndLeavesTheMiddleUnfilled() {
        QWidget container;
        container.resize(100, 100);
        container.setAutoFillBackground(true);
        container.setPalette(QPalette(Qt::black));
        for (const auto outline :
             {ShapeControl::Outline::rectangle, ShapeControl::Outline::roundedRectangle}) {
            // The shape is built on the stack inside the loop, so one outline's shape is destroyed
            // before the next is grabbed.
            ShapeControl shape(outline, &container);
            shape.setGeometry(10, 10, 80, 60);
            shape.setBorderWidth(4);
            shape.setBorderColor(Qt::red);
            const QImage image = container.grab().toImage();
            // Rows 10 to 13 are the four rows of the top border. Row 69 is the last row of a shape
            // 60 high placed at 10, so the outline lies inside the geometry, and row 9 just
            // outside it stays black.
            QCOMPARE(image.pixelColor(50, 10), QColor(Qt::red));
            QCOMPARE(image.pixelColor(50, 13), QColor(Qt::red));
            QCOMPARE(image.pixelColor(50, 69), QColor(Qt::red));
            // The middle shows the container's black, so the shape is not filled.
            QCOMPARE(image.pixelColor(50, 40), QColor(Qt::black));
            QCOMPARE(image.pixelColor(50, 9), QColor(Qt::black));
        }
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::LayoutControlsTest)
#include "layout_controls_test.moc"
