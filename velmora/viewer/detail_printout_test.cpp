/*
 * Checks end to end that the detail window's print button sends a real page through the print
 * system, and that the page shows the record texts without the two buttons or the frame. The test
 * clicks the button and then polls the output folder until it holds exactly one PDF and no job is
 * queued. It renders that PDF with pdftoppm and crops the image to the printed area. It then maps
 * each control's window geometry onto the page by the ratio of the page width to the window width.
 * Every test is skipped unless the variable naming the output folder is set.
 */
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "desktop/qt_toolkit.h"
#include "viewer/detail_test_support.h"
#include "viewer/detail_window.h"
#include "viewer/detail_window_opener.h"
#include "widgets/font_substitutes.h"
#include "widgets/shape_control.h"

namespace velmora {
namespace {

using testing::control;

// Run by cups_print_test.sh, which starts the print system and names the folder where its
// PDF queue puts the printouts.
const char* const outputVariable = "VELMORA_PRINT_OUTPUT";

// Waits up to 60 seconds and returns only what the program wrote to standard output, so a program
// that fails to start or times out yields whatever it had written, often nothing.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The one printout, once the print system has no job left to finish.
QString finishedPrintout(const QDir& output) {
    const QStringList pdfs = output.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Gives an empty path while `lpstat -o` still lists a job or the folder holds other than
    // exactly one PDF; a leftover PDF from an earlier run therefore keeps the poll failing until
    // its timeout.
    if (pdfs.size() != 1 || !run(QStringLiteral("lpstat"), {"-o"}).trimmed().isEmpty()) {
        return QString();
    }
    return output.filePath(pdfs.front());
}

// The page as an image, cut down to what was printed on it: the window leaves its background
// colour where paper would stay white.
QImage printedWindow(const QString& pdf, const QDir& output) {
    const QString stem = output.filePath(QStringLiteral("page"));
    // -singlefile makes pdftoppm write stem.png with no page-number suffix, which is the name the
    // next line loads.
    run(QStringLiteral("pdftoppm"), {"-r", "100", "-png", "-singlefile", pdf, stem});
    const QImage page = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QRect printed;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Any pixel with a gray value below 250 counts as printed, and the union of those
            // one-pixel rectangles is the bounding box of everything on the page.
            if (qGray(page.pixel(x, y)) < 250) {
                printed |= QRect(x, y, 1, 1);
            }
        }
    }
    return page.copy(printed);
}

}  // namespace

class DetailPrintoutTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Skipping in initTestCase skips every test of the class.
        if (qEnvironmentVariableIsEmpty(outputVariable)) {
            QSKIP("needs the print system that cups_print_test.sh starts");
        }
        registerFontSubstitutes();
    }

    void printButtonPrintsTheRecordWithoutButtonsAndFrame() {
        const QDir output(qEnvironmentVariable(outputVariable));
        const auto table = testing::sampleTable();
        QtToolkit desktop;
        DetailWindowOpener opener;
        // With no main window passed, the opener does no centring.
        opener.open(nullptr, 0, *table, desktop);
        dkwj& window = *opener.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(&control<QPushButton>(window, "Command1"), Qt::LeftButton);
        for (const char* name : {"Command1", "Command14", "Shape1"}) {
            QVERIFY(control<QWidget>(window, name).isVisible());
        }

        QString pdf;
        // The assignment inside the condition keeps the path of the poll that succeeded; the macro
        // retries the check for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!(pdf = finishedPrintout(output)).isEmpty(), 60000);
        const QImage printed = printedWindow(pdf, output);
        QVERIFY(!printed.isNull());
        // The whole window, in its own proportions.
        const double scale = double(printed.width()) / window.width();
        // Example: a window 800 wide printed 1000 wide gives a scale of 1.25, so a window 500 high
        // must print between 622 and 628 high.
        QVERIFY(qAbs(printed.height() - window.height() * scale) < 3);

        // Control geometry is relative to the window, and the crop begins at the window's
        // top-left, so scaling alone places each control on the page.
        const auto onPaper = [scale](const QWidget& control) {
            const QRect r = control.geometry();
            return QRect(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                         qRound(r.height() * scale));
        };
        // Each caption and each value label must leave dark ink inside its mapped area.
        for (int line = 0; line < 11; ++line) {
            const auto& caption = control<QLabel>(window, QStringLiteral("Label%1").arg(line + 1));
            QVERIFY2(testing::holdsPixel(printed, onPaper(caption), testing::isDark),
                     qPrintable(caption.objectName()));
            QVERIFY2(testing::holdsPixel(printed, onPaper(*window.wjlbl()[line]), testing::isDark),
                     qPrintable(window.wjlbl()[line]->objectName()));
        }
        for (const char* button : {"Command1", "Command14"}) {
            const QRect area = onPaper(control<QPushButton>(window, button));
            // Where the buttons stood there must be neither their green face nor the dark ink of
            // their captions.
            QVERIFY2(!testing::holdsPixel(printed, area, testing::isButtonGreen), button);
            QVERIFY2(!testing::holdsPixel(printed, area, testing::isDark), button);
        }
        // The frame colour is read from the live control, because it follows the desktop's
        // title-bar colour.
        const QColor frameColour = control<ShapeControl>(window, "Shape1").borderColor();
        QVERIFY(!testing::holdsPixel(printed, printed.rect(), testing::near(frameColour)));
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::DetailPrintoutTest)
#include "detail_printout_test.moc"
