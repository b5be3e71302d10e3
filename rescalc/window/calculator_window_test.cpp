/*
 * Tests the calculator window through its widgets. Each test function gets a fresh window: init
 * creates and shows it, and cleanup destroys it. Controls are found by the object names in the
 * layout table. Text goes into boxes as simulated keystrokes, and the result labels are read back.
 * The checks cover design rectangles, stacking, colours, borders, focus and recomputation on every
 * content change. They also check that page switches compute nothing and that long results shrink
 * to 6 pt and are cut only at their end.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <utility>

#include "window/calculator_layout.h"
#include "window/calculator_window.h"
#include "window/result_label.h"

namespace rescalc {

// Each private slot is run by QTest as one test function, with init before it and cleanup after
// it.
class CalculatorWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void opensWithEverythingEmpty();
    void controlsSitAtTheirDesignRectangles();
    void boxesAndLabelsStayAboveTheCaptions();
    void labelsLookAsDesigned();
    void resultLabelsHaveTheEditBoxBorder();
    void windowHasItsCaptionFrameAndIcon();
    void examplesTypedIntoTheBoxes_data();
    void examplesTypedIntoTheBoxes();
    void everyKeystrokeRecomputes();
    void deletingCuttingAndPastingRecompute();
    void pagesKeepTheirTextsAndComputeNothingWhenSwitched();
    void longResultsShrinkAndAreCutOnlyAtTheirEnd_data();
    void longResultsShrinkAndAreCutOnlyAtTheirEnd();
    void caretStartsInTheFirstBoxOfThePageInView();

  private:
    // Looks up a control by object name anywhere under the window. qFatal ends the whole run,
    // because a name missing from the window makes every later check meaningless.
    template <typename Widget>
    Widget* control(const char* name) const {
        auto* widget = window_->findChild<Widget*>(QString::fromUtf8(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    QTabWidget* tabs() const { return control<QTabWidget>(tabControl.name); }
    // Types text into a named box after bringing its page into view.
    QLineEdit* typeInto(const char* box, const QString& text);
    QString resultText(const char* label) const { return control<QLabel>(label)->text(); }

    // Owned here so that cleanup can destroy the window and the next test starts with empty boxes
    // and a new calculator.
    std::unique_ptr<CalculatorWindow> window_;
};

QLineEdit* CalculatorWindowTest::typeInto(const char* box, const QString& text) {
    auto* edit = control<QLineEdit>(box);
    // The box's parent is its DesignedTabPage, which is the widget the tab control holds, so this
    // selects the box's page.
    tabs()->setCurrentWidget(edit->parentWidget());
    // keyClicks sends one key per character, so every character makes its own content change.
    QTest::keyClicks(edit, text);
    return edit;
}

void CalculatorWindowTest::init() {
    window_ = std::make_unique<CalculatorWindow>();
    window_->show();
    // Waits until the window is really on screen, so its show and move handling has run before any
    // geometry or visibility is checked.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CalculatorWindowTest::cleanup() {
    window_.reset();
}

void CalculatorWindowTest::opensWithEverythingEmpty() {
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(tabs()->count(), 4);
    for (int page = 0; page < tabs()->count(); ++page) {
        const PageDesign& design = calculatorPages()[static_cast<std::size_t>(page)];
        QCOMPARE(tabs()->tabText(page), QString::fromUtf8(design.title));
        for (const PageControl& expected : design.controls) {
            if (expected.role == ControlRole::input) {
                QCOMPARE(control<QLineEdit>(expected.name)->text(), QString());
            } else {
                // Labels must show their designed text; the result labels are designed empty.
                QCOMPARE(control<QLabel>(expected.name)->text(), QString::fromUtf8(expected.text));
            }
        }
    }
    // Result labels named one by one, so the check doesn't rely on roles in the table.
    for (const char* label : {"标签13", "标签14", "标签18", "标签26"}) {
        QCOMPARE(resultText(label), QString());
    }
}

void CalculatorWindowTest::controlsSitAtTheirDesignRectangles() {
    QCOMPARE(tabs()->geometry(), tabControl.geometry);
    QCOMPARE(control<QLabel>(hintLabel.name)->geometry(), hintLabel.geometry);
    QCOMPARE(control<QLabel>(creditLabel.name)->geometry(), creditLabel.geometry);
    for (int page = 0; page < tabs()->count(); ++page) {
        tabs()->setCurrentIndex(page);
        // The hint and the credit lie above the tab control on every page.
        for (const WindowControl& overlay : {hintLabel, creditLabel}) {
            // childAt returns the topmost widget at a point, so finding the overlay at its own
            // centre means it isn't hidden behind the tab control.
            QCOMPARE(window_->childAt(overlay.geometry.center()), control<QLabel>(overlay.name));
        }
        for (int other = 0; other < tabs()->count(); ++other) {
            for (const PageControl& design :
                 calculatorPages()[static_cast<std::size_t>(other)].controls) {
                auto* widget = control<QWidget>(design.name);
                // Only the selected page's controls may be visible.
                QCOMPARE(widget->isVisible(), other == page);
                if (other == page) {
                    // Mapping to the tab control gives the position the design uses, whatever
                    // height the style gives the tab row.
                    QCOMPARE(QRect(widget->mapTo(tabs(), QPoint(0, 0)), widget->size()),
                             design.geometry);
                }
            }
        }
    }
}

void CalculatorWindowTest::boxesAndLabelsStayAboveTheCaptions() {
    for (int page = 0; page < tabs()->count(); ++page) {
        tabs()->setCurrentIndex(page);
        for (const PageControl& design :
             calculatorPages()[static_cast<std::size_t>(page)].controls) {
            if (design.role == ControlRole::caption) {
                continue;
            }
            auto* widget = control<QWidget>(design.name);
            const QPoint centre = widget->geometry().center();
            // Because caption rectangles reach under their neighbours, a lowered caption must not
            // be what childAt finds at a box's or label's centre.
            QCOMPARE(widget->parentWidget()->childAt(centre), widget);
        }
    }
}

void CalculatorWindowTest::labelsLookAsDesigned() {
    const auto colour = [](const QLabel* label) {
        return label->palette().color(QPalette::WindowText);
    };
    for (const PageDesign& page : calculatorPages()) {
        for (const PageControl& design : page.controls) {
            if (design.role == ControlRole::input) {
                continue;
            }
            auto* label = control<QLabel>(design.name);
            const bool isResult = design.role == ControlRole::result;
            // Results are red; captions and units are black.
            QCOMPARE(colour(label), isResult ? QColor(255, 0, 0) : QColor(0, 0, 0));
            QCOMPARE(label->alignment(),
                     Qt::AlignVCenter | (isResult ? Qt::AlignHCenter : Qt::AlignLeft));
            if (!isResult) {
                // Result labels are left out here, because their border comes from the edit-box
                // frame they paint.
                QCOMPARE(label->frameShape(), QFrame::NoFrame);
            }
        }
    }
    auto* hint = control<QLabel>(hintLabel.name);
    QCOMPARE(hint->text(), QStringLiteral("  填入谐振参数可自动计算未知量"));
    QCOMPARE(colour(hint), QColor(0, 136, 255));
    QVERIFY(hint->wordWrap());
    auto* credit = control<QLabel>(creditLabel.name);
    QVERIFY(credit->text().startsWith(QStringLiteral("rescalc ")));
    QVERIFY(!credit->autoFillBackground());
}

// Compares a result label's border pixels with an edit box of the same page, both grabbed as
// images.
void CalculatorWindowTest::resultLabelsHaveTheEditBoxBorder() {
    // Each result label has the size of its page's edit boxes.
    const std::pair<const char*, const char*> resultAndBox[] = {
        {"标签13", "编辑框1"}, {"标签14", "编辑框3"}, {"标签18", "编辑框5"}, {"标签26", "编辑框7"}};
    for (const auto& [resultName, boxName] : resultAndBox) {
        auto* box = control<QLineEdit>(boxName);
        // A focused box may draw a different border, so focus is removed before grabbing.
        box->clearFocus();
        const QImage boxImage = box->grab().toImage();
        const QImage resultImage = control<QLabel>(resultName)->grab().toImage();
        QCOMPARE(resultImage.size(), boxImage.size());
        // For an 88 by 24 box, right is 87 and bottom is 23, so the samples are (43, 0), (0, 11),
        // (87, 11) and (43, 23), one on each edge.
        const int right = boxImage.width() - 1;
        const int bottom = boxImage.height() - 1;
        for (const QPoint edge : {QPoint(right / 2, 0), QPoint(0, bottom / 2),
                                  QPoint(right, bottom / 2), QPoint(right / 2, bottom)}) {
            QCOMPARE(resultImage.pixelColor(edge), boxImage.pixelColor(edge));
        }
    }
}

void CalculatorWindowTest::windowHasItsCaptionFrameAndIcon() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("谐振参数计算器"));
    // No window manager frames the window here, so the client area is the outer rectangle.
    QCOMPARE(window_->frameGeometry(), windowFrame);
    // Only two of the icon's sizes are required here.
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(48, 48)));
}

// Each row lists boxes in typing order, the text for each, the result label and the text it must
// show. The second page's row types the capacitance box before the frequency box.
void CalculatorWindowTest::examplesTypedIntoTheBoxes_data() {
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");

    QTest::newRow("page 1") << QStringList{"编辑框1", "编辑框2"} << QStringList{"10", "0.1"}
                            << "标签13"
                            << "159.15";
    // Only one box is filled, so the other input stays empty while the result is computed.
    QTest::newRow("page 1, one box") << QStringList{"编辑框2"} << QStringList{"1"} << "标签13"
                                     << "Infinity";
    QTest::newRow("page 2") << QStringList{"编辑框4", "编辑框3"} << QStringList{"1", "50"}
                            << "标签14"
                            << "10.1";
    QTest::newRow("page 3") << QStringList{"编辑框5", "编辑框6"} << QStringList{"50", "0.1"}
                            << "标签18"
                            << "101.32118";
    QTest::newRow("page 4") << QStringList{"编辑框7", "编辑框8", "编辑框9"}
                            << QStringList{"35", "45", "0.5"} << "标签26"
                            << "4.95";
    QTest::newRow("page 4, one box") << QStringList{"编辑框8"} << QStringList{"50"} << "标签26"
                                     << "0";
}

void CalculatorWindowTest::examplesTypedIntoTheBoxes() {
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, texts);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        // control takes a UTF-8 C string, so the name is converted back from the row's QString.
        typeInto(boxes[i].toUtf8().constData(), texts[i]);
    }
    QCOMPARE(resultText(label.toUtf8().constData()), shown);
}

// The result must follow each keystroke, not just the finished number.
void CalculatorWindowTest::everyKeystrokeRecomputes() {
    typeInto("编辑框4", "1");
    QLineEdit* frequency = typeInto("编辑框3", "5");
    // With frequency 5 the result is 1013.2. The next 0 turns it into 50, and the result drops to
    // about a hundredth, 10.1.
    QCOMPARE(resultText("标签14"), QStringLiteral("1013.2"));
    QTest::keyClicks(frequency, "0");
    QCOMPARE(resultText("标签14"), QStringLiteral("10.1"));
}

void CalculatorWindowTest::deletingCuttingAndPastingRecompute() {
    typeInto("编辑框7", "10");
    typeInto("编辑框8", "50");
    QLineEdit* capacitance = typeInto("编辑框9", "1");
    // With 10, 50 and 1, the result is 3.14.
    QCOMPARE(resultText("标签26"), QStringLiteral("3.14"));

    // Backspace empties the capacitance box, and the result falls to 0.
    QTest::keyClick(capacitance, Qt::Key_Backspace);
    QCOMPARE(resultText("标签26"), QStringLiteral("0"));

    QApplication::clipboard()->setText(QStringLiteral("0.5"));
    // Pasting 0.5 halves the earlier capacitance, so 3.14 becomes 1.57.
    QTest::keySequence(capacitance, QKeySequence::Paste);
    QCOMPARE(resultText("标签26"), QStringLiteral("1.57"));

    QLineEdit* frequency = control<QLineEdit>("编辑框8");
    frequency->selectAll();
    // Cutting the whole frequency puts 50 on the clipboard and leaves the box empty.
    QTest::keySequence(frequency, QKeySequence::Cut);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("50"));
    QCOMPARE(resultText("标签26"), QStringLiteral("0"));

    // Undo restores 50, and the result must be recomputed back to 1.57.
    QTest::keySequence(frequency, QKeySequence::Undo);
    QCOMPARE(resultText("标签26"), QStringLiteral("1.57"));
}

// Typing into one page must leave the other pages' boxes and results as they were.
void CalculatorWindowTest::pagesKeepTheirTextsAndComputeNothingWhenSwitched() {
    typeInto("编辑框5", "50");
    typeInto("编辑框6", "10");
    typeInto("编辑框7", "10");
    QCOMPARE(resultText("标签18"), QStringLiteral("1.013212"));
    QCOMPARE(resultText("标签26"), QStringLiteral("0"));

    typeInto("编辑框3", "60");
    QCOMPARE(resultText("标签14"), QStringLiteral("Infinity"));
    QCOMPARE(resultText("标签18"), QStringLiteral("1.013212"));
    QCOMPARE(resultText("标签26"), QStringLiteral("0"));
    QCOMPARE(control<QLineEdit>("编辑框5")->text(), QStringLiteral("50"));

    // A handler run by a page switch would overwrite this text.
    control<QLabel>("标签18")->setText(QStringLiteral("untouched"));
    // Visits every page, the third one twice, so any handler tied to page changes would run.
    for (int page : {2, 0, 1, 3, 2}) {
        tabs()->setCurrentIndex(page);
    }
    QCOMPARE(resultText("标签18"), QStringLiteral("untouched"));
    // Nothing was typed on the first page, so its result must still be empty.
    QCOMPARE(resultText("标签13"), QString());
}

}  // namespace rescalc

namespace rescalc {

// Each row gives voltage, frequency and capacitance texts for the fourth page and the length of
// the full result they produce. A negative voltage gives a negative result.
void CalculatorWindowTest::longResultsShrinkAndAreCutOnlyAtTheirEnd_data() {
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("capacitance");
    QTest::addColumn<int>("resultLength");
    QTest::newRow("negative, 14 characters") << "-4031500"
                                             << "10000"
                                             << "10000" << 14;
    QTest::newRow("27 characters") << "1000000000"
                                   << "10000000000"
                                   << "10000000000" << 27;
    QTest::newRow("negative, 28 characters") << "-1000000000"
                                             << "10000000000"
                                             << "10000000000" << 28;
}

// The label shows the whole result, or its beginning (sign and leading digits) followed by "…";
// never a piece from its middle.
void CalculatorWindowTest::longResultsShrinkAndAreCutOnlyAtTheirEnd() {
    QFETCH(QString, voltage);
    QFETCH(QString, frequency);
    QFETCH(QString, capacitance);
    QFETCH(int, resultLength);
    typeInto("编辑框7", voltage);
    typeInto("编辑框8", frequency);
    typeInto("编辑框9", capacitance);
    // The cast checks the label really is a ResultLabel and gives access to the full result it
    // holds.
    auto* label = dynamic_cast<ResultLabel*>(control<QLabel>("标签26"));
    QVERIFY(label != nullptr);
    const QString result = label->result();
    QCOMPARE(result.size(), resultLength);
    // The sign must match the voltage's.
    QCOMPARE(result.startsWith(QLatin1Char('-')), voltage.startsWith(QLatin1Char('-')));
    // The tooltip always carries the full result, however it is shown.
    QCOMPARE(label->toolTip(), result);
    // The font may shrink, but never below 6 pt.
    QVERIFY(label->font().pointSizeF() >= 6.0);
    const QString shown = label->text();
    // The text is cut only once the font has reached its smallest size. What remains is a prefix
    // of the result, longer than 8 characters, plus an ellipsis.
    if (shown != result) {
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        QVERIFY(result.startsWith(shown.chopped(1)));
        QVERIFY(shown.size() > 8);
        QCOMPARE(label->font().pointSizeF(), 6.0);
    }
    // Whatever is shown must fit inside the frame's contents.
    QVERIFY(QFontMetricsF(label->font()).horizontalAdvance(shown) <= label->contentsRect().width());
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Logs the shown form and size so that they can be inspected by eye in the test output.
    qInfo("%s shown as %s at %.1f pt", qPrintable(result), qPrintable(shown),
          label->font().pointSizeF());
}

// The first box of the first page has focus from the start.
void CalculatorWindowTest::caretStartsInTheFirstBoxOfThePageInView() {
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("编辑框1"));
    const char* firstBoxes[] = {"编辑框1", "编辑框3", "编辑框5", "编辑框7"};
    // The order visits every page and ends on the first. The first page was already selected at
    // the start, so it needs a real change to emit currentChanged.
    for (int page : {2, 1, 3, 0}) {
        tabs()->setCurrentIndex(page);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(firstBoxes[page]));
    }
}

}  // namespace rescalc

// QTEST_MAIN creates the QApplication that widgets need and runs every private slot. The moc
// include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(rescalc::CalculatorWindowTest)
#include "calculator_window_test.moc"
