/*
 * Exercises the detail window and its opener with a scripted toolkit that records notices and
 * printed images instead of showing or printing them. init gives each test a fresh sample table,
 * toolkit, opener, and a main window shown at a fixed geometry. cleanup destroys the opener before
 * the main window and then flushes deferred deletes, so a window closed in one test is gone before
 * the next test starts. The tests cover the no-selection notice, the texts and design geometry,
 * reuse of the one window, closing and reopening, dragging by the background, and printing with
 * and without a printer.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "desktop/qt_toolkit.h"
#include "support/scripted_toolkit.h"
#include "viewer/detail_test_support.h"
#include "viewer/detail_window.h"
#include "viewer/detail_window_opener.h"
#include "widgets/font_substitutes.h"
#include "widgets/shape_control.h"
#include "widgets/twips.h"

namespace velmora {
namespace {

using testing::control;

// Must match the opener's notice text exactly, because the comparison is against the list of
// notices the toolkit recorded.
const QString noSelectionNotice = QStringLiteral("请先选择一条记录!");

// The value labels' texts in label order 0 to 10.
QStringList shownTexts(const dkwj& window) {
    QStringList texts;
    for (const QLabel* label : window.wjlbl()) {
        texts << label->text();
    }
    return texts;
}

int detailWindowCount() {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Only visible detail windows count; a closed window waiting for deferred deletion is
        // hidden and is not counted.
        count += qobject_cast<const dkwj*>(widget) != nullptr && widget->isVisible();
    }
    return count;
}

}  // namespace

class DetailWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<RecordTable> table;
    std::unique_ptr<testing::ScriptedToolkit> toolkit;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<DetailWindowOpener> opener;

    // Opens the row through the opener and returns the one detail window, stopping the test run if
    // no window appears or it is never exposed; when a window is already open it returns that same
    // window.
    dkwj& openRow(int row) {
        opener->open(mainWindow.get(), row, *table, *toolkit);
        dkwj* window = opener->window();
        if (window == nullptr) {
            qFatal("no detail window");
        }
        if (!QTest::qWaitForWindowExposed(window)) {
            qFatal("detail window not exposed");
        }
        return *window;
    }

    // Where a point of the window's client area lies, in whole twips.
    static QPoint inTwips(const dkwj& window, QPoint pixels) {
        // Uses the window's own twips-per-pixel factors, as mouseMoveEvent does, and rounds
        // because the anchor holds float twips.
        return QPoint(qRound(pixels.x() * twipsPerPixelX(window)),
                      qRound(pixels.y() * twipsPerPixelY(window)));
    }

    // A point of the background, clear of every label and button.
    static QPoint backgroundPoint(const dkwj& window) {
        const QLabel& firstValue = *window.wjlbl()[0];
        // At 15 twips per pixel, 8 pixels below the first value label (bottom at 615 twips) falls
        // in the 255-twip gap before the second line at 870. 40 pixels to its right (5775 twips)
        // stays well left of the buttons at 9960.
        return QPoint(firstValue.geometry().right() + 40, firstValue.geometry().bottom() + 8);
    }

    static void verifyDesignGeometry(const dkwj& window) {
        // The window must have remembered its design client size, 12000 by 6225 twips, whatever
        // its current size.
        QCOMPARE(window.FormOldWidth, 12000);
        QCOMPARE(window.FormOldHeight, 6225);
        QCOMPARE(control<QPushButton>(window, "Command1").geometry(),
                 pixelRect(window, {9960, 4440, 1875, 735}));
        QCOMPARE(control<QPushButton>(window, "Command14").geometry(),
                 pixelRect(window, {9960, 5280, 1875, 735}));
        // The last value label is the only one with the wider 3855-twip design width.
        QCOMPARE(window.wjlbl()[10]->geometry(), pixelRect(window, {2160, 5460, 3855, 255}));
    }

  private slots:
    void initTestCase() {
        registerFontSubstitutes();
        // Points the print system at a socket path that does not exist, so a real desktop toolkit
        // in this process finds no printer.
        qputenv("CUPS_SERVER", QByteArray("/nonexistent/velmora-no-print-system.sock"));
    }

    void init() {
        table = testing::sampleTable();
        toolkit = std::make_unique<testing::ScriptedToolkit>();
        mainWindow = std::make_unique<QWidget>();
        // The main window is shown at a fixed geometry so that centring has a real frame to
        // measure.
        mainWindow->setGeometry(100, 80, 718, 410);
        mainWindow->show();
        opener = std::make_unique<DetailWindowOpener>();
    }

    void cleanup() {
        // The opener goes first, deleting any open detail window while the main window still
        // exists; flushing deferred deletes then removes windows closed during the test.
        opener.reset();
        mainWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openingWithoutSelectionOnlyShowsTheNotice() {
        opener->open(mainWindow.get(), -1, *table, *toolkit);
        // A -1 selection must produce the notice and nothing else: no window is created and none
        // is shown.
        QCOMPARE(toolkit->notices, QStringList{noSelectionNotice});
        QVERIFY(opener->window() == nullptr);
        QCOMPARE(detailWindowCount(), 0);
    }

    void openingShowsTheSelectedRecord() {
        const dkwj& window = openRow(0);
        QCOMPARE(shownTexts(window),
                 QStringList({"012-345", "2011-0704/09-3015", "自动方式", "试验完成", "50.05HZ",
                              "120V", "10.50kV", "3.5A", "0时5分30秒", "45.6H", "7.8uF"}));
        QVERIFY(toolkit->notices.isEmpty());
        // Blank, not empty: an empty title would show the program's name.
        QCOMPARE(window.windowTitle(), QStringLiteral(" "));
        // The opener centres the detail window's frame on the main window's frame.
        QCOMPARE(window.frameGeometry().center(), mainWindow->frameGeometry().center());
        QVERIFY(!window.isModal());
        QVERIFY(QTest::qWaitForWindowActive(opener->window()));
        // Focus starts on the close button, and Tab must then reach the print button, following
        // the tab order set when the window is built.
        QCOMPARE(window.focusWidget(), &control<QPushButton>(window, "Command14"));
        QTest::keyClick(opener->window(), Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), &control<QPushButton>(window, "Command1"));
    }

    void windowFollowsItsDesign() {
        const dkwj& window = openRow(0);
        verifyDesignGeometry(window);
        for (int line = 0; line < 11; ++line) {
            const double top = 360 + 510 * line;
            const QLabel& caption =
                control<QLabel>(window, QStringLiteral("Label%1").arg(line + 1));
            QCOMPARE(caption.geometry(), pixelRect(window, {600, top, 1575, 255}));
            QCOMPARE(caption.font().family(), QStringLiteral("黑体"));
            QCOMPARE(caption.font().pointSizeF(), 14.25);
            QVERIFY(caption.font().bold());
            QCOMPARE(window.wjlbl()[line]->font(), caption.font());
            // Neither kind of label paints its own background, so the window's menu colour shows
            // through behind them.
            QVERIFY(!window.wjlbl()[line]->autoFillBackground());
            QVERIFY(!caption.autoFillBackground());
            QCOMPARE(caption.focusPolicy(), Qt::NoFocus);
            // The last value label is wider and is checked in verifyDesignGeometry.
            if (line < 10) {
                QCOMPARE(window.wjlbl()[line]->geometry(),
                         pixelRect(window, {2160, top, 3615, 255}));
            }
        }
        QCOMPARE(control<QLabel>(window, "Label4").text(), QStringLiteral("试验情况："));
        const QPushButton& print = control<QPushButton>(window, "Command1");
        QCOMPARE(print.text(), QStringLiteral("打印"));
        QCOMPARE(print.font().family(), QStringLiteral("宋体"));
        QCOMPARE(print.font().pointSizeF(), 18.0);
        QVERIFY(!print.font().bold());
        QCOMPARE(print.palette().color(QPalette::Button), QColor(128, 255, 128));
        const QPushButton& close = control<QPushButton>(window, "Command14");
        QCOMPARE(close.text(), QStringLiteral("关闭"));
        QCOMPARE(close.font(), print.font());
        QCOMPARE(close.palette().color(QPalette::Button), QColor(128, 255, 128));

        const auto& frame = control<ShapeControl>(window, "Shape1");
        QCOMPARE(frame.borderWidth(), 4);
        // The frame reaches past the client area's bottom edge, as its design rectangle is 7200
        // twips high against a 6225-twip client.
        QVERIFY(frame.geometry().bottom() > window.rect().bottom());
        QCOMPARE(window.palette().color(QPalette::Window),
                 QApplication::palette("QMenu").color(QPalette::Window));
    }

    void openingAgainRefillsTheOneWindow() {
        dkwj* first = &openRow(0);
        dkwj* second = &openRow(1);
        // A second open while the window is shown reuses it and only replaces the texts.
        QCOMPARE(second, first);
        QCOMPARE(detailWindowCount(), 1);
        QCOMPARE(shownTexts(*second).mid(0, 4),
                 QStringList({"007-008", "2011-0704/09-3015", "手动方式", "未找到谐振点"}));

        // The window keeps copies: a later import overwriting the row changes nothing shown.
        table->row(1) = TestRecord{};
        // The label still holds the text set when row 1 was shown.
        QCOMPARE(second->wjlbl()[0]->text(), QStringLiteral("007-008"));
    }

    void closingDestroysAndReopeningStartsFromTheDesign() {
        dkwj& window = openRow(0);
        // Doubling the width must double the button widths through the layout; QTRY_COMPARE allows
        // for a deferred relayout.
        window.resize(window.width() * 2, window.height());
        QTRY_COMPARE(control<QPushButton>(window, "Command1").width(),
                     pixelRect(window, {0, 0, 2 * 1875, 0}).width());

        QPointer<dkwj> closed = &window;
        QTest::mouseClick(&control<QPushButton>(window, "Command14"), Qt::LeftButton);
        // The window is hidden as soon as it closes, so the opener reports none even before the
        // deferred deletion.
        QVERIFY(opener->window() == nullptr);
        QTRY_VERIFY(closed.isNull());

        const dkwj& reopened = openRow(1);
        // A new window is built, so its geometry comes from the design and not from the earlier
        // resize.
        verifyDesignGeometry(reopened);
        QCOMPARE(reopened.wjlbl()[0]->text(), QStringLiteral("007-008"));
        QCOMPARE(detailWindowCount(), 1);
    }

    void closingAndReopeningRightAwayGivesOneWindow() {
        dkwj& window = openRow(0);
        // The old window is closed but not yet deleted; the opener must still build a new window
        // rather than reuse the hidden one.
        window.close();
        const dkwj& reopened = openRow(1);
        QCOMPARE(detailWindowCount(), 1);
        QCOMPARE(reopened.wjlbl()[0]->text(), QStringLiteral("007-008"));
    }

    void plainMoveSetsAnchorAndLeftDragMovesByDisplacement() {
        dkwj& window = openRow(0);
        QWindow* handle = window.windowHandle();
        const QPoint grip = backgroundPoint(window);
        QTest::mouseMove(handle, grip);
        // A move with no button held sets the anchor to the pointer's position in twips.
        QCOMPARE(QPoint(opener->dragAnchor().x, opener->dragAnchor().y), inTwips(window, grip));

        const QPoint before = window.pos();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(12, -7));
        // With the left button alone held, the window moves by the pointer's displacement from the
        // anchor.
        QCOMPARE(window.pos(), before + QPoint(12, -7));
        // The window followed, so the pointer is back over the anchor point.
        QTest::mouseMove(handle, grip + QPoint(-3, 4));
        // The window already sits 12,-7 further on, so a pointer at grip plus -3,4 moves it to
        // before plus 9,-3.
        QCOMPARE(window.pos(), before + QPoint(9, -3));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
        // Dragging never changed the anchor.
        QCOMPARE(QPoint(opener->dragAnchor().x, opener->dragAnchor().y), inTwips(window, grip));
    }

    void otherButtonStatesDoNotDrag_data() {
        QTest::addColumn<QList<Qt::MouseButton>>("held");
        // The rows cover the right button alone, the middle button alone, and left with right,
        // which dragButtons treats as not the left button alone.
        QTest::newRow("right") << QList<Qt::MouseButton>{Qt::RightButton};
        QTest::newRow("middle") << QList<Qt::MouseButton>{Qt::MiddleButton};
        QTest::newRow("left and right") << QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton};
    }

    void otherButtonStatesDoNotDrag() {
        QFETCH(QList<Qt::MouseButton>, held);
        dkwj& window = openRow(0);
        QWindow* handle = window.windowHandle();
        const QPoint grip = backgroundPoint(window);
        QTest::mouseMove(handle, grip);
        const DragAnchor anchor = opener->dragAnchor();
        const QPoint before = window.pos();
        for (Qt::MouseButton button : held) {
            QTest::mousePress(handle, button, {}, grip);
        }
        QTest::mouseMove(handle, grip + QPoint(20, 10));
        // The window must stay put and the anchor must stay the same for every row.
        QCOMPARE(window.pos(), before);
        QCOMPARE(opener->dragAnchor(), anchor);
        for (Qt::MouseButton button : held) {
            QTest::mouseRelease(handle, button, {}, grip + QPoint(20, 10));
        }
    }

    void firstMoveWithButtonAlreadyDownUsesTheOldAnchor() {
        dkwj& window = openRow(0);
        const QPoint before = window.pos();
        // The button went down outside the window; no move without it came first.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), window.mapToGlobal(QPointF(30, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the window with the left button held and no earlier plain move, so
        // dragStep uses the opener's unchanged anchor and the window moves by the pointer's whole
        // position, 30,20.
        QApplication::sendEvent(&window, &move);
        QCOMPARE(window.pos(), before + QPoint(30, 20));
    }

    void movesOverLabelsAndButtonsAreNotTheBackgrounds() {
        dkwj& window = openRow(0);
        QWindow* handle = window.windowHandle();
        const QPoint grip = backgroundPoint(window);
        QTest::mouseMove(handle, grip);
        const DragAnchor anchor = opener->dragAnchor();
        for (const QWidget* over :
             {static_cast<const QWidget*>(window.wjlbl()[3]),
              static_cast<const QWidget*>(&control<QLabel>(window, "Label2")),
              static_cast<const QWidget*>(&control<QPushButton>(window, "Command1"))}) {
            // Labels and buttons keep their pointer movements, so the window never sees them and
            // the anchor stays where the background move left it.
            QTest::mouseMove(handle, over->geometry().center());
            QCOMPARE(opener->dragAnchor(), anchor);
        }
        // A press on a label keeps the pointer's movements with the label until the release.
        const QPoint onLabel = window.wjlbl()[5]->geometry().center();
        const QPoint before = window.pos();
        QTest::mousePress(handle, Qt::LeftButton, {}, onLabel);
        QTest::mouseMove(handle, onLabel + QPoint(0, 60));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, onLabel + QPoint(0, 60));
        QCOMPARE(window.pos(), before);
        // The frame lets the pointer through to the background.
        QTest::mouseMove(handle, QPoint(2, 100));
        QCOMPARE(QPoint(opener->dragAnchor().x, opener->dragAnchor().y),
                 inTwips(window, QPoint(2, 100)));
    }

    void dragAnchorOutlivesTheWindow() {
        dkwj& window = openRow(0);
        const QPoint grip = backgroundPoint(window);
        QTest::mouseMove(window.windowHandle(), grip);
        window.close();
        // Deletes the closed window so that the reopened one is a new object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        dkwj& reopened = openRow(0);
        // The anchor lives in the opener, so the new window starts with the one set over the old
        // window.
        QCOMPARE(QPoint(opener->dragAnchor().x, opener->dragAnchor().y), inTwips(reopened, grip));
        const QPoint before = reopened.pos();
        QMouseEvent move(QEvent::MouseMove, grip + QPointF(5, 6),
                         reopened.mapToGlobal(grip + QPointF(5, 6)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&reopened, &move);
        // A left-held move 5,6 away from the kept anchor moves the new window by 5,6.
        QCOMPARE(reopened.pos(), before + QPoint(5, 6));
    }

    void printingLeavesOutButtonsAndFrame() {
        dkwj& window = openRow(0);
        QTest::mouseClick(&control<QPushButton>(window, "Command1"), Qt::LeftButton);
        QCOMPARE(toolkit->printedImages.size(), std::size_t(1));
        const QImage& page = toolkit->printedImages.front();
        const QColor frameColour = control<ShapeControl>(window, "Shape1").borderColor();
        // The scripted toolkit keeps the image it was given; that image must show neither the
        // buttons' green nor the frame's colour.
        QVERIFY(!testing::holdsPixel(page, page.rect(), testing::isButtonGreen));
        QVERIFY(!testing::holdsPixel(page, page.rect(), testing::near(frameColour)));
        for (const QLabel* value : window.wjlbl()) {
            QVERIFY(testing::holdsPixel(page, value->geometry(), testing::isDark));
        }
        QVERIFY(toolkit->notices.isEmpty());
        for (const char* name : {"Command1", "Command14", "Shape1"}) {
            QVERIFY(control<QWidget>(window, name).isVisible());
        }
        // After printing, the window grabbed from the screen shows the buttons and the frame
        // again.
        const QImage shown = window.grab().toImage();
        QVERIFY(testing::holdsPixel(shown, shown.rect(), testing::isButtonGreen));
        QVERIFY(testing::holdsPixel(shown, shown.rect(), testing::near(frameColour)));
    }

    void failedPrintingPrintsNothingAndSaysNothing_data() {
        QTest::addColumn<bool>("printerThrows");
        QTest::newRow("no printer") << false;
        QTest::newRow("printer throws") << true;
    }

    void failedPrintingPrintsNothingAndSaysNothing() {
        QFETCH(bool, printerThrows);
        // The printer is unavailable in both rows, and in one it also throws; Command1_Click
        // swallows the exception.
        toolkit->printerAvailable = false;
        toolkit->printerThrows = printerThrows;
        dkwj& window = openRow(0);
        QTest::mouseClick(&control<QPushButton>(window, "Command1"), Qt::LeftButton);
        // Nothing is printed and nothing is said, yet the buttons and the frame are shown again.
        QVERIFY(toolkit->printedImages.empty());
        QVERIFY(toolkit->notices.isEmpty());
        for (const char* name : {"Command1", "Command14", "Shape1"}) {
            QVERIFY(control<QWidget>(window, name).isVisible());
        }
    }

    void printingOnADesktopWithoutAnyPrinter() {
        QtToolkit desktop;
        opener->open(mainWindow.get(), 0, *table, desktop);
        dkwj& window = *opener->window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With the print system pointed at a missing socket, the real toolkit reports that it did
        // not print.
        QVERIFY(!desktop.printWindowImage(window));
        QTest::mouseClick(&control<QPushButton>(window, "Command1"), Qt::LeftButton);
        // Clicking print on this desktop must leave no modal dialog open.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        for (const char* name : {"Command1", "Command14", "Shape1"}) {
            QVERIFY(control<QWidget>(window, name).isVisible());
        }
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::DetailWindowTest)
#include "detail_window_test.moc"
