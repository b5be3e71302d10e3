/*
 * Qt Test cases that drive the main window the way a user would: they find controls by their
 * design object names, click buttons, select lines and press keys. init gives each case a new
 * scripted toolkit and a new window that is shown and active, and cleanup destroys them. A case
 * queues the toolkit's answers, such as file choices and yes or no replies, before the command
 * that takes them, and then checks the questions and notices the toolkit recorded. Backup fixtures
 * are records encoded into a temporary folder that lasts for the whole run. The cases check layout
 * in twips, fonts and colours, focus order, import, deletion, opening, export, exit and paging.
 */
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "manager/main_window.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scripted_toolkit.h"
#include "viewer/detail_window.h"
#include "widgets/font_substitutes.h"
#include "widgets/layout_control.h"
#include "widgets/line_control.h"
#include "widgets/shape_control.h"
#include "widgets/twips.h"

namespace velmora {

using testing::ScriptedToolkit;

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // One folder for the whole run; a fixture written under an existing name replaces the earlier
    // file.
    QTemporaryDir folder;
    std::unique_ptr<ScriptedToolkit> toolkit;
    // The window reaches this through a lambda that captures `this`, so a case can replace it
    // after the window is built and the next export uses the replacement.
    OfficeStarter startOffice;
    std::unique_ptr<MainWindow> window;

    template <typename Control = QWidget>
    Control* control(const char* name) const {
        // A missing control ends the whole run with qFatal instead of returning null, so a renamed
        // control fails at the lookup.
        auto* found = window->findChild<Control*>(QLatin1String(name));
        if (!found) {
            qFatal("no control %s", name);
        }
        return found;
    }
    QListWidget* list() const { return control<QListWidget>("List1"); }
    QString counter() const { return control<QLabel>("Label1")->text(); }
    QString selectedNumber() const { return control<QLineEdit>("Text1")->text(); }
    void click(const char* button) const { control<QPushButton>(button)->click(); }
    // The row of the item at viewport point (2, 2), which is the first line the list shows; it is
    // -1 when no line is there, as for an empty list.
    int firstVisibleLine() const { return list()->indexAt(QPoint(2, 2)).row(); }

    // A backup file of `count` records numbered from 1; the hour of record `badRecord` (from 1)
    // is out of range so that its decoding fails.
    QString backupFile(const QString& name, int count, int badRecord = 0) {
        // Records are numbered from 1 through numberPart2, so a count of 3 gives the numbers 1, 2
        // and 3.
        std::vector<RecordFields> records(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            records[i].numberPart2 = static_cast<std::uint16_t>(i + 1);
        }
        if (badRecord > 0) {
            // `badRecord` counts from 1, so a value of 5 spoils element 4.
            records[badRecord - 1].hour = 100;
        }
        const std::vector<std::uint8_t> bytes = backupFileBytes(records);
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write a fixture");
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return file.fileName();
    }

    // The path is queued before the click, because the import command takes its file from the
    // toolkit's queue.
    void importFile(const QString& path) {
        toolkit->fileChoices.push_back(path);
        click("Command7");
    }

    void select(int line) { list()->setCurrentRow(line); }

    void resizeShown(int width, int height) {
        window->resize(width, height);
        // A resize of a shown window can take effect later, so this waits until the size is
        // applied.
        QTRY_COMPARE(window->size(), QSize(width, height));
    }

  private slots:
    void initTestCase() {
        registerFontSubstitutes();
        QVERIFY(folder.isValid());
    }

    // The toolkit is built before the window, which holds a reference to it.
    void init() {
        toolkit = std::make_unique<ScriptedToolkit>();
        startOffice = testing::noOffice;
        window = std::make_unique<MainWindow>(*toolkit, [this] { return startOffice(); });
        window->show();
        QApplication::setActiveWindow(window.get());
        // Waits until the window is active, so the focus checks find focus inside it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() {
        // The window goes first, since it still refers to the toolkit.
        window.reset();
        toolkit.reset();
    }

    void opensAtTheDesignSizeInTheMiddleOfTheScreen() {
        QCOMPARE(window->windowTitle(), QStringLiteral("调频谐振文件管理"));
        // The design size is 10770 by 6150 twips, turned into pixels by pixelRect.
        QCOMPARE(window->size(), pixelRect(*window, {0, 0, 10770, 6150}).size());
        QCOMPARE(window->FormOldWidth, 10770);
        QCOMPARE(window->FormOldHeight, 6150);
        const QPoint screenCentre = window->screen()->availableGeometry().center();
        // Frame included, within the few pixels that the frame's size adds before it is known.
        QVERIFY((window->frameGeometry().center() - screenCentre).manhattanLength() <= 4);
        QCOMPARE(counter(), QStringLiteral("0"));
        QCOMPARE(list()->count(), 0);
        QCOMPARE(selectedNumber(), QString());
    }

    // One row per control: object name, parent object name, text, rectangle in twips within the
    // parent, and design font.
    void everyControlStandsAtItsDesignGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("twips");
        // The design's font as face, points and bold; no face for controls that show no text.
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        // Leaving the face empty makes the test skip the font checks, for controls that show no
        // text.
        const auto row = [](const char* name, const char* container, const char* text, QRectF twips,
                            const char* face = "", double points = 0, bool bold = false) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container)
                                << QString::fromUtf8(text) << twips << QString::fromUtf8(face)
                                << points << bold;
        };
        row("Label4", "main", "已有记录:", {1920, 240, 1215, 255}, "新宋体", 12, true);
        row("Label1", "main", "0", {3240, 120, 1095, 375}, "黑体", 14.25, true);
        row("Label3", "main", "序号  数据标识       时间标签", {1920, 600, 6255, 375}, "新宋体",
            15.75, true);
        row("List1", "main", "", {1800, 960, 6375, 5100}, "黑体", 18);
        row("Command4", "main", "▲", {720, 2160, 615, 735}, "黑体", 15.75);
        row("Command5", "main", "▼", {720, 3360, 615, 735}, "黑体", 18);
        row("Shape1", "main", "", {360, 1920, 1335, 2415});
        row("Frame1", "main", "", {8280, 960, 2295, 5100});
        row("Command7", "Frame1", "导入触摸屏文件", {150, 240, 1935, 555}, "黑体", 12);
        row("Command1", "Frame1", "删除所有记录", {150, 1080, 1935, 555}, "黑体", 12);
        row("Label2", "Frame1", "目前要打开的记录序号", {600, 1920, 1215, 615}, "MS Sans Serif",
            12);
        row("Text1", "Frame1", "", {720, 2640, 855, 405}, "黑体", 14.25);
        row("Command6", "Frame1", "导出试验报告", {150, 3120, 1935, 555}, "黑体", 14.25);
        row("Command2", "Frame1", "打开文件", {150, 3720, 1935, 555}, "黑体", 15);
        row("Command3", "Frame1", "退    出", {150, 4320, 1935, 555}, "黑体", 15);
    }

    void everyControlStandsAtItsDesignGeometry() {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(QString, text);
        QFETCH(QRectF, twips);
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QWidget* widget = control(name.toLatin1().constData());
        // Controls in Frame1 are placed relative to the frame, so their twips are measured inside
        // it and not inside the window.
        QCOMPARE(widget->parentWidget()->objectName(), container);
        QVERIFY(isControl(*widget));
        QCOMPARE(widget->geometry(),
                 pixelRect(*widget, {twips.x(), twips.y(), twips.width(), twips.height()}));
        // Only labels and buttons have their text compared; the list and the line edit are not
        // checked against the text column.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
        }
        if (!face.isEmpty()) {
            QCOMPARE(widget->font().family(), face);
            QCOMPARE(widget->font().pointSizeF(), points);
            QCOMPARE(widget->font().bold(), bold);
        }
    }

    void theLineRunsAcrossTheOutlineAndEveryControlIsEnrolledOnce() {
        auto* line = control<LineControl>("Line1");
        // The line runs at y 3120 from x 360 to x 1680, which lies inside Shape1's span of 360 to
        // 1695 (360 + 1335).
        QCOMPARE(line->X1(), 360.0);
        QCOMPARE(line->Y1(), 3120.0);
        QCOMPARE(line->X2(), 1680.0);
        QCOMPARE(line->Y2(), 3120.0);
        QCOMPARE(line->lineWidth(), 2);
        // The tag lists X1, X2, Y1 and Y2 in that order, each followed by four spaces.
        QCOMPARE(controlTag(*line), QStringLiteral("360    1680    3120    3120    "));
        QCOMPARE(control<ShapeControl>("Shape1")->outline(),
                 ShapeControl::Outline::roundedRectangle);
        // 15 controls of the design table and the line; Data1 is not built.
        QCOMPARE(controlsOf(*window).size(), 16);
    }

    void fontsAndColoursAsDesigned() {
        const QFont heading = control("Label4")->font();
        // QFontInfo gives the face that actually resolved through the registered substitutes, not
        // the face that was asked for.
        QCOMPARE(QFontInfo(heading).family(), QStringLiteral("AR PL UMing CN"));
        QVERIFY(heading.underline());
        QCOMPARE(QFontInfo(control("Command7")->font()).family(),
                 QStringLiteral("Noto Sans Mono CJK SC"));

        const QImage image = window->grab().toImage();
        const auto colourAt = [&](const char* name, QPoint offset) {
            QWidget* widget = control(name);
            // Offsets are relative to the control and are mapped into window coordinates to index
            // the grabbed image.
            return image.pixelColor(widget->mapTo(window.get(), offset));
        };
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(colourAt("Frame1", {width(control("Frame1")) / 2, 3}),
                 QApplication::palette().color(QPalette::Button));
        QCOMPARE(colourAt("Command7", {4, 18}), QColor(255, 128, 128));
        QCOMPARE(colourAt("Command3", {4, 18}), QColor(255, 128, 0));
        QCOMPARE(colourAt("Text1", {10, 13}), QColor(255, 255, 128));
        QCOMPARE(colourAt("List1", {100, 100}), QColor(Qt::black));
        QCOMPARE(image.pixelColor(control<LineControl>("Line1")->startPixel() + QPoint(30, 0)),
                 QColor(Qt::white));
        QCOMPARE(colourAt("Shape1", {1, control("Shape1")->height() / 4}), QColor(Qt::white));
        QCOMPARE(colourAt("Label1", {width(control("Label1")) - 2, 2}),
                 QApplication::palette().color(QPalette::Button));

        // Texts in their colours: white on black for the headings, blue for the count.
        const auto inkedIn = [&](const char* name, const QColor& ink) {
            const QWidget* widget = control(name);
            const QRect area(widget->mapTo(window.get(), QPoint()), widget->size());
            // Returns true at the first pixel of exactly the ink colour anywhere in the control's
            // area.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (image.pixelColor(x, y) == ink) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(inkedIn("Label4", Qt::white));
        QVERIFY(inkedIn("Label3", Qt::white));
        QVERIFY(inkedIn("Label1", QColor(0, 0, 255)));
    }

    void focusStartsOnPageDownAndFollowsTheDesignedOrder() {
        // Focus starts on Command5. The nine Tab presses below go through every focusable control
        // and come back to Command5, a full cycle.
        QCOMPARE(QApplication::focusWidget(), control("Command5"));
        // Shown from the start, not only once keys have moved it.
        QVERIFY(window->testAttribute(Qt::WA_KeyboardFocusChange));
        const char* order[] = {"Command4", "Command6", "Command3", "Command2", "Text1",
                               "Command1", "List1",    "Command7", "Command5"};
        for (const char* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
    }

    void enterPressesTheFocusedButton() {
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            // Each round queues a No, so the confirmation gets its answer and nothing is deleted.
            toolkit->yesNoAnswers.push_back(false);
            QTest::keyClick(control("Command5"), Qt::Key_Tab, Qt::ShiftModifier);  // Command7
            // Shift+Tab goes backwards through the focus order: Command5 to Command7, then List1,
            // then Command1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), control("Command1"));
            QTest::keyClick(QApplication::focusWidget(), enter);
            // One more question per round shows that both Return and Enter press the focused
            // button.
            QCOMPARE(toolkit->questions.size(), enter == Qt::Key_Return ? 1 : 2);
            control("Command5")->setFocus();
        }
        QCOMPARE(toolkit->questions.last(), QStringLiteral("确定删除所有记录？"));
    }

    void doubleWidthKeepsProportions() {
        resizeShown(2 * window->width(), window->height());
        // At double width the x positions and widths in twips double and the heights stay:
        // Command7 goes from 150 and 1935 to 300 and 3870, Frame1 from 8280 and 2295 to 16560 and
        // 4590.
        QCOMPARE(control("Command7")->geometry(), pixelRect(*window, {300, 240, 3870, 555}));
        QCOMPARE(control("Frame1")->geometry(), pixelRect(*window, {16560, 960, 4590, 5100}));
        // Fonts do not grow with the window.
        QCOMPARE(control("Command7")->font().pointSizeF(), 12.0);
    }

    void lineAtDoubleWidthAndHalfHeight() {
        // The line's coordinates follow the scale: x 360 and 1680 double to 720 and 3360, and y
        // 3120 halves to 1560.
        resizeShown(2 * window->width(), window->height() / 2);
        auto* line = control<LineControl>("Line1");
        QCOMPARE(line->X1(), 720.0);
        QCOMPARE(line->Y1(), 1560.0);
        QCOMPARE(line->X2(), 3360.0);
        QCOMPARE(line->Y2(), 1560.0);
    }

    void importListsEveryRecordAndCounts() {
        importFile(backupFile(QStringLiteral("three.rcp"), 3));
        QCOMPARE(toolkit->fileFilters, QStringList{QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp")});
        QCOMPARE(counter(), QStringLiteral("3"));
        QCOMPARE(list()->count(), 3);
        QCOMPARE(list()->item(0)->text(), QStringLiteral(" 001  012-001  2011 0704 09 3015"));
        QCOMPARE(list()->item(2)->text(), QStringLiteral(" 003  012-003  2011 0704 09 3015"));
        // Record 3 shows "003" both on its list line and in numberPart2 of table row 2.
        QCOMPARE(window->records().row(2)[Column::numberPart2], "003");
    }

    // The header names the list's three groups of columns (number, record number, time); each
    // name stands centred over its group within one character of the list, as measured on the
    // drawn window.
    void headerGroupsStandOverTheirColumns() {
#ifdef Q_OS_WIN
        // Wine draws the host's faces, whose spacing is not that of a Chinese Windows' SimHei.
        QSKIP("measured where the substitute faces are those of the design: on Linux");
#endif
        importFile(backupFile(QStringLiteral("one.rcp"), 1));
        const QImage image = window->grab().toImage();
        // The width of '0' in the list's font is both the gap that separates groups and the
        // tolerance for their centres.
        const double character = QFontMetricsF(list()->font()).horizontalAdvance(QLatin1Char('0'));
        const auto groupsIn = [&](const QRect& area) {
            std::vector<std::pair<int, int>> groups;  // first and last inked column
            // Starts far to the left, so the first inked column always opens a new group.
            int lastInked = -1000;
            for (int x = area.left(); x <= area.right(); ++x) {
                bool inked = false;
                for (int y = area.top(); y <= area.bottom() && !inked; ++y) {
                    // Light pixels count as ink, because the header and the list show light text
                    // on black.
                    inked = image.pixelColor(x, y).lightness() > 128;
                }
                if (!inked) {
                    continue;
                }
                // Single spaces join the parts of the time; two or more part the groups.
                if (x - lastInked > 1.75 * character) {
                    groups.emplace_back(x, x);
                }
                // Extends the current group; the `1.75 * character` test above is what opens a new
                // one.
                groups.back().second = lastInked = x;
            }
            return groups;
        };
        const auto areaOf = [&](QWidget* widget, QRect area) {
            return area.translated(widget->mapTo(window.get(), QPoint()));
        };
        QWidget* header = control("Label3");
        // The list's border covers the header's last row of pixels.
        QRect headerArea = areaOf(header, header->rect());
        headerArea.setBottom(std::min(headerArea.bottom(), list()->y() - 1));
        const auto names = groupsIn(headerArea);
        const QRect firstLine = list()->visualItemRect(list()->item(0));
        const auto columns = groupsIn(areaOf(list()->viewport(), firstLine));
        QCOMPARE(names.size(), std::size_t(3));
        QCOMPARE(columns.size(), std::size_t(3));
        for (std::size_t i = 0; i < 3; ++i) {
            const double offset = (names[i].first + names[i].second) / 2.0 -
                                  (columns[i].first + columns[i].second) / 2.0;
            qInfo("group %zu: header %d-%d, column %d-%d, centres %.1f px apart", i + 1,
                  names[i].first, names[i].second, columns[i].first, columns[i].second, offset);
            // The centre of each header name may lie at most one character's width from the centre
            // of its column group.
            QVERIFY(std::abs(offset) <= character);
        }
    }

    void importStopsSilentlyAtABadRecordAndKeepsWhatItListed() {
        importFile(backupFile(QStringLiteral("bad-fifth.rcp"), 8, 5));
        // The fifth of eight records cannot be decoded, so records 1 to 4 stay listed, and no
        // notice is given.
        QCOMPARE(counter(), QStringLiteral("4"));
        QCOMPARE(list()->count(), 4);
        QVERIFY(toolkit->notices.isEmpty());
    }

    void importStartsOverAndKeepsTheSelectedNumber() {
        importFile(backupFile(QStringLiteral("twenty.rcp"), 20));
        select(11);
        QCOMPARE(selectedNumber(), QStringLiteral("12"));
        importFile(backupFile(QStringLiteral("two.rcp"), 2));
        QCOMPARE(list()->count(), 2);
        QCOMPARE(counter(), QStringLiteral("2"));
        QCOMPARE(window->selectedIndex(), -1);
        QCOMPARE(selectedNumber(), QStringLiteral("12"));
        QCOMPARE(list()->item(1)->text(), QStringLiteral(" 002  012-002  2011 0704 09 3015"));
    }

    void cancelledOrUnreadableImportLeavesAnEmptyList() {
        importFile(backupFile(QStringLiteral("five.rcp"), 5));
        // nullopt stands for a cancelled file dialog.
        toolkit->fileChoices.push_back(std::nullopt);
        click("Command7");
        QCOMPARE(list()->count(), 0);
        QCOMPARE(counter(), QStringLiteral("0"));
        // Rows of the earlier import stay in the table.
        QCOMPARE(window->records().row(4)[Column::numberPart2], "005");

        // A file that does not exist leaves the list empty as well.
        importFile(folder.filePath(QStringLiteral("missing.rcp")));
        QCOMPARE(list()->count(), 0);
        QCOMPARE(counter(), QStringLiteral("0"));
    }

    void selectingALineShowsItsNumberByMouseAndKeyboard() {
        importFile(backupFile(QStringLiteral("many.rcp"), 130));
        select(0);
        QCOMPARE(selectedNumber(), QStringLiteral("1"));
        select(122);
        QCOMPARE(selectedNumber(), QStringLiteral("123"));
        QCOMPARE(window->selectedIndex(), 122);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(selectedNumber(), QStringLiteral("124"));
        list()->scrollToTop();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(2)).center());
        QCOMPARE(selectedNumber(), QStringLiteral("3"));
    }

    void deleteAllAnsweredYesEmptiesTheListButKeepsTheTableAndNumber() {
        importFile(backupFile(QStringLiteral("fifty.rcp"), 50));
        select(9);
        toolkit->yesNoAnswers.push_back(true);
        click("Command1");
        QCOMPARE(toolkit->questions, QStringList{QStringLiteral("确定删除所有记录？")});
        QCOMPARE(list()->count(), 0);
        QCOMPARE(counter(), QStringLiteral("0"));
        // Deleting clears only the list and the counter: Text1 keeps its "10" and the table keeps
        // all 50 rows.
        QCOMPARE(selectedNumber(), QStringLiteral("10"));
        QCOMPARE(window->records().row(49)[Column::numberPart2], "050");
        click("Command2");
        // With no line selected, Open and Export each give their own notice, in that order.
        click("Command6");
        QCOMPARE(toolkit->notices, (QStringList{QStringLiteral("请先选择一条记录!"),
                                                QStringLiteral("未选择要导出的试验记录！")}));
    }

    void deleteAllAnsweredNoChangesNothing() {
        importFile(backupFile(QStringLiteral("fifty.rcp"), 50));
        select(9);
        toolkit->yesNoAnswers.push_back(false);
        click("Command1");
        QCOMPARE(list()->count(), 50);
        QCOMPARE(counter(), QStringLiteral("50"));
        QCOMPARE(window->selectedIndex(), 9);
    }

    void openShowsTheSelectedLineAndTheDetailWindowKeepsIt() {
        importFile(backupFile(QStringLiteral("two.rcp"), 2));
        const auto detailWindows = [] {
            QList<dkwj*> shown;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Only visible top-level dkwj windows count, so a detail window that is hidden
                // does not count.
                if (auto* detail = qobject_cast<dkwj*>(widget); detail && detail->isVisible()) {
                    shown << detail;
                }
            }
            return shown;
        };
        select(1);
        click("Command2");
        QCOMPARE(detailWindows().size(), 1);
        const dkwj& detail = *detailWindows().front();
        QCOMPARE(detail.wjlbl()[0]->text(), QStringLiteral("012-002"));

        select(0);
        // Selecting a line alone leaves the detail window as it was.
        QCOMPARE(detail.wjlbl()[0]->text(), QStringLiteral("012-002"));
        click("Command2");
        // A second Open reuses the same detail window and shows the newly selected record in it.
        QCOMPARE(detailWindows().size(), 1);
        QCOMPARE(detail.wjlbl()[0]->text(), QStringLiteral("012-001"));
    }

    void openAndExportWithALineSelectedGiveNoNotice() {
        importFile(backupFile(QStringLiteral("three.rcp"), 3));
        select(1);
        click("Command2");
        QVERIFY(toolkit->notices.isEmpty());
        // The export goes on to start the office, which this test does not have.
        int officeStarts = 0;
        // A starter that throws, so the export fails at the point where the office would start.
        startOffice = [&officeStarts]() -> std::unique_ptr<OfficeAutomation> {
            ++officeStarts;
            throw OfficeFailure("no office in this test");
        };
        click("Command6");
        QCOMPARE(officeStarts, 1);
        QCOMPARE(toolkit->notices.size(), 1);
        // The notice ends with the failure's text.
        QVERIFY(toolkit->notices[0].endsWith(QStringLiteral("no office in this test")));
    }

    void clicksWhileAnExportRunsAreDroppedNotQueued() {
        importFile(backupFile(QStringLiteral("three.rcp"), 3));
        select(1);
        auto* button = control<QPushButton>("Command6");
        const QPointF centre = button->rect().center();
        int officeStarts = 0;
        // Two more clicks while the office starts: the window system queues them until the
        // export gives the event loop back.
        startOffice = [&]() -> std::unique_ptr<OfficeAutomation> {
            ++officeStarts;
            for (int i = 0; i < 2; ++i) {
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    // Posted events are queued and only delivered once the export returns to the
                    // event loop.
                    QCoreApplication::postEvent(
                        button,
                        new QMouseEvent(
                            type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
                }
            }
            throw OfficeFailure("no office in this test");
        };
        click("Command6");
        // Delivers the queued presses and releases; officeStarts staying at 1 shows that they
        // started no second export.
        QCoreApplication::processEvents();
        QCOMPARE(officeStarts, 1);
        QCOMPARE(toolkit->notices.size(), 1);

        // The button still takes the next click once the export has ended.
        click("Command6");
        QCoreApplication::processEvents();
        QCOMPARE(officeStarts, 2);
    }

    void exitAsksAndEndsTheProgramOnlyOnYes() {
        // The answers are taken in order: No for the first click and Yes for the second.
        toolkit->yesNoAnswers = {false, true};
        click("Command3");
        QCOMPARE(toolkit->endProgramCalls, 0);
        QVERIFY(window->isVisible());
        click("Command3");
        QCOMPARE(toolkit->questions,
                 (QStringList{QStringLiteral("确定退出？"), QStringLiteral("确定退出？")}));
        QCOMPARE(toolkit->endProgramCalls, 1);
    }

    void closingThroughTheFrameAsksNothing() {
        // Closing through the window frame hides the window without asking a question.
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(toolkit->questions.isEmpty());
    }

    void pagingScrollsByFourteenLinesAsFarAsTheListCan() {
        importFile(backupFile(QStringLiteral("hundred.rcp"), 100));
        select(3);
        QCOMPARE(firstVisibleLine(), 0);
        click("Command4");
        QCOMPARE(firstVisibleLine(), 0);
        const int expectedTops[] = {14, 28, 42, 56, 70, 84, 86, 86};
        for (const int top : expectedTops) {
            click("Command5");
            QCOMPARE(firstVisibleLine(), top);
        }
        click("Command4");
        // Page up moves the top back by 14 lines, from 86 to 72.
        QCOMPARE(firstVisibleLine(), 72);
        // Paging only scrolls.
        QCOMPARE(window->selectedIndex(), 3);
        QCOMPARE(selectedNumber(), QStringLiteral("4"));
    }

    void aPageIsWhatTheListShowsAtDesignSize() {
        importFile(backupFile(QStringLiteral("twenty.rcp"), 20));
        // Straight after the import, before the list has laid out its new lines.
        click("Command5");
        QCOMPARE(firstVisibleLine(), 6);
        const QListWidget* records = list();
        // At design size the viewport holds 14 whole lines, the same count as one page.
        QCOMPARE(records->viewport()->height() / records->visualItemRect(records->item(0)).height(),
                 14);
    }

    void pagingAShortListLeavesItAtItsTop() {
        importFile(backupFile(QStringLiteral("thirteen.rcp"), 13));
        click("Command5");
        QCOMPARE(firstVisibleLine(), 0);
        click("Command4");
        QCOMPARE(firstVisibleLine(), 0);
        list()->clear();
        click("Command5");
        click("Command4");
        // After the list is cleared, paging in both directions still leaves no line to show.
        QCOMPARE(firstVisibleLine(), -1);
    }

  private:
    static int width(const QWidget* widget) {
        return widget->width();
    }
};

}  // namespace velmora

// QTEST_MAIN creates the application and runs every private slot as a case, with init before each
// one and cleanup after.
QTEST_MAIN(velmora::MainWindowTest)
#include "main_window_test.moc"
