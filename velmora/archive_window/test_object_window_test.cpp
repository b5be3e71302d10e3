// The archive window's test objects driven through the toolkit: the object list, the dialog that
// makes and changes an object, the table's object and verdict columns, the filters by object and
// verdict, assignment by hand and the table files.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/schema2_test_support.h"
#include "archive_window/archive_model.h"
#include "archive_window/archive_window_test_support.h"
#include "archive_window/record_filter_bar.h"
#include "archive_window/test_object_dialog.h"
#include "archive_window/test_object_panel.h"
#include "support/xlsx_sheet.h"

namespace velmora {
namespace {

// What the operator types into the object dialog.
struct Entries {
    // Field names follow the dialog widgets' object names, which fill uses to find them.
    QString name;
    QString kind = QStringLiteral("电缆");
    QString location;
    QString group;
    QString voltage;
    QString holdTime;
    QString minFrequency;
    QString maxFrequency;
    // One claim per line; "12-345\n7-" becomes {12, 345} and {7, no second part}, as the dialog
    // test checks.
    QString claims;
};

// Finds each widget by object name and overwrites it, so every field is set, including those left
// empty.
void fill(QDialog& dialog, const Entries& entries) {
    const auto set = [&dialog](const char* field, const QString& text) {
        dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(text);
    };
    set("name", entries.name);
    dialog.findChild<QComboBox*>("kind")->setCurrentText(entries.kind);
    set("location", entries.location);
    set("group", entries.group);
    set("voltage", entries.voltage);
    set("holdTime", entries.holdTime);
    set("minFrequency", entries.minFrequency);
    set("maxFrequency", entries.maxFrequency);
    dialog.findChild<QPlainTextEdit*>("claims")->setPlainText(entries.claims);
}

// Returned as a queued dialog answer that the scripted toolkit runs instead of an operator. accept
// may still be refused by the dialog, as TestObjectDialogTest shows.
std::function<void(QDialog&)> fillAndAccept(const Entries& entries) {
    return [entries](QDialog& dialog) {
        fill(dialog, entries);
        dialog.accept();
    };
}

// Requires 10 kV, at least 0:05:00 and 20–300 Hz. Its claim "5-" takes every test numbered
// 5-something, three in the fixture, as the first test's notice expects.
const Entries cablePhase{"3号线B相", "电缆", "东区变电站", "3号线", "10",
                         "0:05:00",  "20",   "300",        "5-"};
// No requirement, so its test's verdict reads as having none; it claims only 6-1.
const Entries transformer{"1号主变", "变压器", "", "", "", "", "", "", "6-1"};

// The hour shows in the last-test text: 5-3 at hour 11 reads "005-003 2011-0704/11-3015".
RecordFields test(int part1, int part2, int hour) {
    RecordFields record;
    record.numberPart1 = static_cast<std::uint16_t>(part1);
    record.numberPart2 = static_cast<std::uint16_t>(part2);
    record.hour = static_cast<std::uint16_t>(hour);
    return record;
}

// Five tests, sorted by number: 5-1 passes the cable's requirement (10.50 kV, 0:05:30,
// 50.05 Hz), 5-2 falls short of its voltage, 5-3 did not finish; 6-1 is the transformer's, 7-1
// of no object.
class TestObjectWindowTest : public testing::ArchiveWindowFixture {
  protected:
    // 5-2's voltage of 900 fails the 10 kV requirement but passes once editing lowers it to 9.
    // 5-3's outcome of 1 marks it as not finished.
    void SetUp() override {
        std::vector<RecordFields> records = {test(5, 1, 9), test(5, 2, 10), test(5, 3, 11),
                                             test(6, 1, 9), test(7, 1, 9)};
        records[1].testVoltage = 900;
        records[2].outcome = 1;
        toolkit_.filesChoices.push_back({writeBackup("lab.rcp", records)});
        click("添加备份文件…");
        // Sorting by number makes model row i the i-th test in the order of the fixture comment,
        // which the row indexes below rely on.
        window_.findChild<QTableView*>()->sortByColumn(0, Qt::AscendingOrder);
    }

    // The answer is queued before the click because the click runs the dialog at once.
    void create(const Entries& entries) {
        toolkit_.dialogAnswers.push_back(fillAndAccept(entries));
        click("新建试品…");
    }
    QTableWidget& objectList() const { return *window_.findChild<QTableWidget*>("objects"); }
    QStringList objectRow(int row) const {
        QStringList texts;
        for (int column = 0; column < objectList().columnCount(); ++column) {
            texts << objectList().item(row, column)->text();
        }
        return texts;
    }
    void selectObject(const QString& name) {
        const QList<QTableWidgetItem*> found = objectList().findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        objectList().selectRow(found.front()->row());
    }
    // Each shown test's number, object and verdict.
    QStringList objectColumns() const {
        QStringList rows;
        for (int row = 0; row < window_.model()->rowCount(); ++row) {
            const QStringList texts = window_.model()->rowTexts(row);
            rows << texts.value(0) + '|' + texts.value(12) + '|' + texts.value(13);
        }
        return rows;
    }
    // Picks a filter entry by its shown text from the combo box named `filter`.
    void choose(const char* filter, const char* text) {
        auto* box = window_.findChild<QComboBox*>(filter);
        box->setCurrentIndex(box->findText(QString::fromUtf8(text)));
    }
};

TEST_F(TestObjectWindowTest, NewObjectsClaimTheirTestsAndShowTheirVerdicts) {
    create(cablePhase);
    EXPECT_EQ(toolkit_.dialogTitles, QStringList({"新建试品"}));
    EXPECT_EQ(toolkit_.notices.last(),
              "已新建试品“3号线B相”，它的试验编号认领了 3 条已有的试验记录。");
    create(transformer);

    ASSERT_EQ(objectList().rowCount(), 2);
    // The last-test column holds 5-3 for the cable, its latest at hour 11, and the list verdict is
    // that test's verdict.
    EXPECT_EQ(objectRow(0), QStringList({"1号主变", "变压器", "", "", "无要求", "1",
                                         "006-001 2011-0704/09-3015", "无要求"}));
    EXPECT_EQ(objectRow(1), QStringList({"3号线B相", "电缆", "东区变电站", "3号线",
                                         "电压≥10.00kV，耐压≥0:05:00，频率20.00–300.00Hz", "3",
                                         "005-003 2011-0704/11-3015", "不合格：试验未完成"}));
    EXPECT_EQ(objectColumns(),
              QStringList({"005-001|3号线B相|合格", "005-002|3号线B相|不合格：电压不足",
                           "005-003|3号线B相|不合格：试验未完成", "006-001|1号主变|无要求",
                           "007-001||"}));

    // A failed test stands out by its colour beside its text, in the table and in the list.
    const QAbstractItemModel& table = *window_.model();
    // Row 1 is 5-2 (failed), row 0 is 5-1 (passed) and row 3 is 6-1 (no requirement); in the list,
    // row 1 is the cable, whose last verdict failed.
    for (const int role : {Qt::ForegroundRole, Qt::BackgroundRole}) {
        EXPECT_TRUE(table.index(1, 13).data(role).isValid()) << role;
        EXPECT_FALSE(table.index(0, 13).data(role).isValid()) << role;
        EXPECT_FALSE(table.index(3, 13).data(role).isValid()) << role;
        EXPECT_TRUE(objectList().item(1, 7)->data(role).isValid()) << role;
        EXPECT_FALSE(objectList().item(0, 7)->data(role).isValid()) << role;
    }
}

// The object and verdict filters combine with each other and with the number's.
TEST_F(TestObjectWindowTest, FiltersByObjectAndVerdictCombineWithTheOthers) {
    create(cablePhase);
    create(transformer);
    struct Case {
        const char* object;
        const char* verdict;
        const char* number;
        int shown;
    };
    // Counts traced: failed 2 (5-2, 5-3), passed 1 (5-1), no requirement 1 (6-1), no object 1
    // (7-1). The cable, failed and "-2" leave only 5-2; the transformer has no passed test.
    const Case cases[] = {
        {"全部", "全部", "", 5},         {"3号线B相", "全部", "", 3}, {"无试品", "全部", "", 1},
        {"全部", "不合格", "", 2},       {"全部", "合格", "", 1},     {"全部", "无要求", "", 1},
        {"3号线B相", "不合格", "-2", 1}, {"1号主变", "合格", "", 0},
    };
    for (const Case& c : cases) {
        choose("object", c.object);
        choose("verdict", c.verdict);
        window_.findChild<QLineEdit*>()->setText(c.number);
        EXPECT_EQ(counts(), QStringLiteral("共 5 条记录，显示 %1 条").arg(c.shown))
            << c.object << ", " << c.verdict << ", " << c.number;
    }
    // A double click on an object in the list shows its tests.
    choose("verdict", "全部");
    // Row 0 is the transformer. The verdict filter is reset first so that the count reflects the
    // object filter alone.
    objectList().cellDoubleClicked(0, 0);
    EXPECT_EQ(window_.findChild<QComboBox*>("object")->currentText(), "1号主变");
    EXPECT_EQ(counts(), "共 5 条记录，显示 1 条");
}

// The archive's refusal is told, and the dialog comes again with what was entered.
TEST_F(TestObjectWindowTest, ARefusedObjectIsToldAndItsEntriesComeBack) {
    create(cablePhase);
    QString nameOnSecondRun;
    // 5-3 is already claimed by 3号线B相 through "5-", so the archive refuses this object and its
    // notice names the owner.
    toolkit_.dialogAnswers.push_back(
        fillAndAccept({"3号线C相", "电缆", "", "", "", "", "", "", "5-3"}));
    // The third run only reads the name and does not accept, so runDialog returns false and the
    // loop ends; that makes three dialog titles.
    toolkit_.dialogAnswers.push_back([&nameOnSecondRun](QDialog& dialog) {
        nameOnSecondRun = dialog.findChild<QLineEdit*>("name")->text();
    });
    click("新建试品…");
    EXPECT_EQ(toolkit_.dialogTitles.size(), 3);
    EXPECT_TRUE(toolkit_.notices.last().contains("3号线B相"))
        << toolkit_.notices.last().toStdString();
    EXPECT_EQ(nameOnSecondRun, "3号线C相");
    // The refused object was never added.
    EXPECT_EQ(objectList().rowCount(), 1);
}

// A changed requirement changes the verdicts at once; the dialog shows the object as it was.
TEST_F(TestObjectWindowTest, EditingAnObjectChangesItsVerdictsAtOnce) {
    create(cablePhase);
    selectObject("3号线B相");
    Entries shown;
    toolkit_.dialogAnswers.push_back([&shown](QDialog& dialog) {
        const auto text = [&dialog](const char* field) {
            return dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->text();
        };
        shown = {text("name"),
                 dialog.findChild<QComboBox*>("kind")->currentText(),
                 text("location"),
                 text("group"),
                 text("voltage"),
                 text("holdTime"),
                 text("minFrequency"),
                 text("maxFrequency"),
                 dialog.findChild<QPlainTextEdit*>("claims")->toPlainText()};
        // Lowering the voltage to 9 lets 5-2's test pass, which the column check below expects.
        Entries lower = cablePhase;
        lower.voltage = "9";
        fill(dialog, lower);
        dialog.accept();
    });
    click("编辑试品…");
    EXPECT_EQ(toolkit_.dialogTitles.last(), "编辑试品");
    // The dialog shows numbers reformatted with two decimals: the entered "10" returns as "10.00".
    EXPECT_EQ(QStringList({shown.name, shown.kind, shown.location, shown.group, shown.voltage,
                           shown.holdTime, shown.minFrequency, shown.maxFrequency, shown.claims}),
              QStringList({"3号线B相", "电缆", "东区变电站", "3号线", "10.00", "0:05:00", "20.00",
                           "300.00", "5-"}));
    EXPECT_EQ(objectColumns().mid(0, 2),
              QStringList({"005-001|3号线B相|合格", "005-002|3号线B相|合格"}));
}

// Removing asks first; the tests stay, of no object.
TEST_F(TestObjectWindowTest, RemovingAnObjectAsksAndLeavesItsTestsUnassigned) {
    create(cablePhase);
    selectObject("3号线B相");
    // The first removal is declined, so the list keeps its row; the second is confirmed.
    toolkit_.yesNoAnswers = {false, true};
    click("删除试品");
    EXPECT_EQ(toolkit_.questions.last(),
              "删除试品“3号线B相”？它的试验记录仍留在档案中，不再属于任何试品。");
    EXPECT_EQ(objectList().rowCount(), 1);
    click("删除试品");
    EXPECT_EQ(objectList().rowCount(), 0);
    EXPECT_EQ(objectColumns().first(), "005-001||");
    EXPECT_EQ(counts(), "共 5 条记录，显示 5 条");
}

// Tests chosen in the table are assigned to the object chosen in the list, and taken back.
TEST_F(TestObjectWindowTest, SelectedTestsAreAssignedAndUnassignedByHand) {
    create(transformer);
    // The number filter leaves only 7-1 shown, so selectAll selects just that test.
    window_.findChild<QLineEdit*>()->setText("7-1");
    selectAll();
    click("归入所选试品");
    // This refusal comes from the window before the panel is asked, since its text differs from
    // the panel's own notice.
    EXPECT_EQ(toolkit_.notices.last(), "请先在左侧选择一个试品！");
    selectObject("1号主变");
    selectAll();
    click("归入所选试品");
    EXPECT_EQ(toolkit_.notices.last(), "已将 1 条试验记录归入试品“1号主变”。");
    EXPECT_EQ(objectColumns(), QStringList({"007-001|1号主变|无要求"}));
    // The transformer's test count is now 2: 6-1 by claim and 7-1 by hand.
    EXPECT_EQ(objectRow(0).at(5), "2");

    selectAll();
    click("移出试品");
    EXPECT_EQ(toolkit_.notices.last(), "已将 1 条试验记录移出试品。");
    EXPECT_EQ(objectColumns(), QStringList({"007-001||"}));
}

// Both table files carry the object and the verdict, last.
TEST_F(TestObjectWindowTest, TheTableFilesCarryTheObjectAndTheVerdict) {
    create(cablePhase);
    window_.findChild<QLineEdit*>()->setText("5-2");
    selectAll();
    exportTables();
    QFile csv(inScratch("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // A header, one data row, and an empty piece after the final newline. The CRLF endings leave
    // the "\r" at each line's end.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",来源备份,试品,判定\r")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",lab.rcp,3号线B相,不合格：电压不足\r"))
        << lines[1].toStdString();
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("table.xlsx"));
    ASSERT_EQ(sheet.size(), 2u);
    ASSERT_EQ(sheet[1].size(), 14u);
    EXPECT_EQ(sheet[0][13].text, "判定");
    EXPECT_EQ(sheet[1][12].text, "3号线B相");
    EXPECT_EQ(sheet[1][13].text, "不合格：电压不足");
}

// Entries the dialog cannot take keep it open and say why; a part left empty asks nothing.
TEST(TestObjectDialogTest, RefusesWhatItCannotReadAndTakesEmptyPartsAsNone) {
    // Each case changes one field of a valid entry and names the text the problem label must start
    // with.
    struct Case {
        Entries entries;
        const char* problem;
    };
    const Entries good{"甲", "GIS", "", "", "52.5", "1:00:00", "20.5", "", "12-345\n7-"};
    const auto with = [&good](auto change) {
        Entries changed = good;
        change(changed);
        return changed;
    };
    const Case cases[] = {
        {with([](Entries& e) { e.name = " "; }), "请填写试品名称。"},
        {with([](Entries& e) { e.voltage = "52.555"; }), "最低试验电压"},
        {with([](Entries& e) { e.voltage = "52.5kV"; }), "最低试验电压"},
        {with([](Entries& e) { e.holdTime = "1:60:00"; }), "最短耐压时间"},
        {with([](Entries& e) { e.holdTime = "90"; }), "最短耐压时间"},
        {with([](Entries& e) { e.maxFrequency = "-300"; }), "频率"},
        {with([](Entries& e) { e.claims = "12-345 abc"; }), "试验编号“abc”"},
    };
    for (const Case& c : cases) {
        TestObjectDialog dialog({}, nullptr);
        fillAndAccept(c.entries)(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.problem;
        EXPECT_TRUE(dialog.findChild<QLabel*>("problem")->text().startsWith(c.problem))
            << dialog.findChild<QLabel*>("problem")->text().toStdString();
    }

    TestObjectDialog dialog({}, nullptr);
    fillAndAccept(good)(dialog);
    // "52.5" kV is stored as 5250, "1:00:00" as 3600 seconds and "20.5" Hz as 2050; an empty
    // maximum frequency becomes nullopt.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const TestObject object = dialog.object();
    EXPECT_EQ(object.kind, "GIS");
    EXPECT_EQ(object.requirement, (TestRequirement{5250, 3600, 2050, std::nullopt}));
    EXPECT_EQ(object.claims, (std::vector<NumberClaim>{{12, 345}, {7, std::nullopt}}));
}

// An archive of the schema before objects, read as it is, shows no object list and refuses the
// object commands with a notice; the filter asks nothing of objects.
TEST(TestObjectPanelTest, AnArchiveWithoutObjectsRefusesThemWithANotice) {
    testing::ScratchFolder scratch;
    const QString file = QString::fromStdString((scratch.path() / "old.sqlite").string());
    // A temporary Archive creates the current schema. The statements below then rewrite it to
    // schema 2 through a separate connection.
    Archive(ArchiveLocation::sqlite(file), Archive::Access::createWhenMissing);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "behind");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        for (const QString& sql : toSchemaVersion2()) {
            ASSERT_TRUE(QSqlQuery(db).exec(sql)) << sql.toStdString();
        }
    }
    QSqlDatabase::removeDatabase("behind");
    // Opened read-only, so the older schema is read as it is.
    Archive old(ArchiveLocation::sqlite(file), Archive::Access::readOnly);
    ASSERT_FALSE(old.holdsTestObjects());

    testing::ScriptedToolkit toolkit;
    QWidget window;
    TestObjectPanel panel(toolkit, &window);
    panel.setArchive(&old);
    window.show();
    EXPECT_FALSE(panel.isVisible());
    panel.createObject();
    panel.assignTests({1}, QStringLiteral("甲"));
    EXPECT_TRUE(toolkit.dialogTitles.isEmpty());
    // One notice from createObject and one from assignTests; neither reaches a dialog.
    ASSERT_EQ(toolkit.notices.size(), 2);
    EXPECT_TRUE(toolkit.notices.front().contains("没有试品"))
        << toolkit.notices.front().toStdString();

    RecordFilterBar filters(&window);
    // Even with 甲 chosen, the filter carries no object.
    filters.setObjects({QStringLiteral("甲")}, false);
    filters.chooseObject(QStringLiteral("甲"));
    ASSERT_TRUE(filters.filter());
    EXPECT_EQ(filters.filter()->object, std::nullopt);
}

}  // namespace
}  // namespace velmora
