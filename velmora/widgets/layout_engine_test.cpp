/*
 * A Qt test of the layout engine, run through a sample window. Module1::RememberLayout records the
 * window's inner size and each control's design geometry in its tag. Resizing the shown window
 * then places each control by scaling those recorded twips, and ApplyLayout does the same when
 * called directly. The tests cover the recorded tags, scaling from the design and not from the
 * last layout, an exact return to the design, a zero size, unreadable tags and the controls of a
 * separate window.
 */
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "widgets/layout_control.h"
#include "widgets/layout_window.h"
#include "widgets/line_control.h"
#include "widgets/module1.h"
#include "widgets/shape_control.h"
#include "widgets/twips.h"

namespace velmora {
namespace {

// A window with a control of every kind the engine meets: plain, framed, a list with Qt's own
// inner widgets, a line and a shape. Designed at 3000 x 1500 twips.
class SampleWindow final : public LayoutWindow {
  public:
    SampleWindow() {
        // Design rects are left, top, width and height in twips.
        label = place(new QLabel(QStringLiteral("label"), this), {150, 150, 1200, 300});
        frame = place(new QGroupBox(this), {1500, 150, 1350, 1200});
        // The button's design rect is relative to the frame it sits in, not to the window.
        framedButton = place(new QPushButton(QStringLiteral("go"), frame), {150, 300, 900, 450});
        list = place(new QListWidget(this), {150, 600, 1200, 750});
        shape = place(new ShapeControl(ShapeControl::Outline::roundedRectangle, this),
                      {150, 450, 600, 150});
        // The line is enrolled without placeControl because its geometry is its two end points,
        // set in twips through X1, Y1, X2 and Y2.
        line = new LineControl(this);
        line->setX1(300);
        line->setY1(900);
        line->setX2(1200);
        line->setY2(1200);
        enrolControl(*line);
        // 3000 x 1500 twips is 200 x 100 pixels at 15 twips a pixel, as the resize tests take it.
        resizeInTwips(3000, 1500);
        // This must come after every control is placed and the size is set, because it records
        // what exists at that moment.
        Module1::RememberLayout(*this);
    }

    template <typename Widget>
    Widget* place(Widget* widget, const TwipsRect& design) {
        placeControl(*widget, design);
        return widget;
    }

    QLabel* label;
    QGroupBox* frame;
    QPushButton* framedButton;
    QListWidget* list;
    ShapeControl* shape;
    LineControl* line;
};

QRect pixels(const QWidget& widget, const TwipsRect& twips) {
    return pixelRect(widget, twips);
}

}  // namespace

class LayoutEngineTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SampleWindow> window;

    void resizeShown(int width, int height) {
        window->resize(width, height);
        // A shown window's resize may take effect later, so QTRY_COMPARE waits for it.
        QTRY_COMPARE(window->size(), QSize(width, height));
    }

    void verifyDesignLayout() {
        QCOMPARE(window->label->geometry(), pixels(*window, {150, 150, 1200, 300}));
        QCOMPARE(window->frame->geometry(), pixels(*window, {1500, 150, 1350, 1200}));
        QCOMPARE(window->framedButton->geometry(), pixels(*window, {150, 300, 900, 450}));
        QCOMPARE(window->list->geometry(), pixels(*window, {150, 600, 1200, 750}));
        QCOMPARE(window->shape->geometry(), pixels(*window, {150, 450, 600, 150}));
        QCOMPARE(window->line->X1(), 300.0);
        QCOMPARE(window->line->X2(), 1200.0);
        QCOMPARE(window->line->Y1(), 900.0);
        QCOMPARE(window->line->Y2(), 1200.0);
    }

  private slots:
    void init() {
        window = std::make_unique<SampleWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void remembersInnerSizeAndEveryControlOnceWithLinesByTheirEnds() {
        // A tag holds four numbers, each followed by four spaces. For the button they are 150,
        // 300, 900 and 450. For the line they are X1, X2, Y1 and Y2, so 300, 1200, 900 and 1200.
        QCOMPARE(window->FormOldWidth, 3000);
        QCOMPARE(window->FormOldHeight, 1500);
        QCOMPARE(controlTag(*window->framedButton), QStringLiteral("150    300    900    450    "));
        QCOMPARE(controlTag(*window->line), QStringLiteral("300    1200    900    1200    "));
        // The six controls are the label, frame, framed button, list, shape and line. The list's
        // inner widgets carry no tag and are not counted.
        QCOMPARE(controlsOf(*window).size(), 6);
        for (QWidget* inner : window->list->findChildren<QWidget*>()) {
            QVERIFY(!isControl(*inner));
        }
    }

    void showingAtTheRecordedSizeKeepsTheDesign() { verifyDesignLayout(); }

    void scalesAcrossAndDownFromTheDesignNotFromThePreviousLayout() {
        const QFont buttonFont = window->framedButton->font();
        // The 400 x 50 step distorts the layout, so the checks after 400 x 200 show that placement
        // comes from the recorded design.
        resizeShown(400, 50);
        resizeShown(400, 200);  // twice the width (3000 twips are 200 pixels), twice the height
        QCOMPARE(window->frame->geometry(), pixels(*window, {3000, 300, 2700, 2400}));
        QCOMPARE(window->framedButton->geometry(), pixels(*window, {300, 600, 1800, 900}));
        QCOMPARE(window->line->X2(), 2400.0);
        QCOMPARE(window->line->Y2(), 2400.0);
        // Resizing scales geometry only and leaves fonts as they were.
        QCOMPARE(window->framedButton->font(), buttonFont);
    }

    void manyResizesAndBackGiveTheDesignExactly() {
        // These odd sizes force rounding on every pass. Returning to 200 x 100 must still give the
        // design exactly, so rounding error does not build up.
        for (const QSize size :
             {QSize(123, 457), QSize(77, 31), QSize(1000, 999), QSize(201, 99)}) {
            resizeShown(size.width(), size.height());
        }
        resizeShown(200, 100);
        verifyDesignLayout();
    }

    void zeroInnerSizeCollapsesEverythingAndTheRestoreBringsItBack() {
        // While the window is hidden, the layout is applied by an explicit ApplyLayout call.
        window->hide();
        window->resize(0, 0);
        Module1::ApplyLayout(*window);
        QCOMPARE(window->innerWidthTwips(), 0.0);
        // Every scaled length is zero, so each rect collapses to an empty rect at the origin.
        QCOMPARE(window->frame->geometry(), QRect(0, 0, 0, 0));
        QCOMPARE(window->framedButton->geometry(), QRect(0, 0, 0, 0));
        QCOMPARE(window->line->X2(), 0.0);
        QCOMPARE(window->line->Y2(), 0.0);
        window->show();
        // The design comes back because scaling always starts from the tags, not from the
        // collapsed geometry.
        resizeShown(200, 100);
        verifyDesignLayout();
    }

    void tagsNotWrittenByTheEngine() {
        // An empty tag reads as four zeros; an unreadable one leaves its control alone.
        setControlTag(*window->label, QString());
        // Only the first of the four fields is unreadable, and that is enough for the control to
        // be skipped.
        setControlTag(*window->framedButton, QStringLiteral("abc    1    2    3    "));
        const QRect buttonBefore = window->framedButton->geometry();
        resizeShown(400, 200);
        QCOMPARE(window->label->geometry(), QRect(0, 0, 0, 0));
        QCOMPARE(window->framedButton->geometry(), buttonBefore);
    }

    void recordsNothingBeforeRememberSoEveryControlGoesToTheOrigin() {
        // RememberLayout is never called on this window, so even a well-formed tag places its
        // button at an empty rect at the origin.
        LayoutWindow bare;
        auto* button = new QPushButton(&bare);
        button->setGeometry(10, 10, 50, 20);
        enrolControl(*button);
        setControlTag(*button, QStringLiteral("150    150    750    300    "));
        bare.resize(100, 100);
        Module1::ApplyLayout(bare);
        QCOMPARE(button->geometry(), QRect(0, 0, 0, 0));
    }

    void controlsOfAnotherWindowAreNotTouched() {
        // Qt::Window makes the dialog a separate window even though its parent is the sample
        // window, so collectControls stops at it.
        LayoutWindow dialog(window.get(), Qt::Window);
        auto* button = new QPushButton(&dialog);
        button->setGeometry(10, 10, 50, 20);
        enrolControl(*button);
        QVERIFY(!controlsOf(*window).contains(button));
        resizeShown(400, 200);
        // Resizing the sample window leaves the dialog's button where it was.
        QCOMPARE(button->geometry(), QRect(10, 10, 50, 20));
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::LayoutEngineTest)
#include "layout_engine_test.moc"
