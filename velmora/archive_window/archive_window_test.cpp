// The archive window on an offscreen display: add the sample, filter, view, export reports
// through the tests' office and a table in both formats.
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/archive.h"
#include "archive_window/archive_model.h"
#include "archive_window/archive_window.h"
#include "archive_window/archive_window_test_support.h"
#include "archive_window/record_table.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"
#include "support/xlsx_sheet.h"

namespace velmora {
namespace {

using ArchiveWindowTest = testing::ArchiveWindowFixture;

TEST_F(ArchiveWindowTest, AddsFindsAndExportsTheSample) {
    EXPECT_EQ(window_.windowTitle(), "试验记录档案 — " + inScratch("archive.sqlite"));
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    ASSERT_FALSE(toolkit_.notices.isEmpty());
    EXPECT_EQ(toolkit_.notices.takeLast(),
              "添加了 1 个备份文件：36 条新记录，0 条记录已在档案中。");
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");
    // Columns sized on the empty archive are sized again: the time stamps show whole.
    const auto* table = window_.findChild<QTableView*>();
    const QString time = table->model()->index(0, 1).data().toString();
    EXPECT_GE(table->columnWidth(1), table->fontMetrics().horizontalAdvance(time))
        << time.toStdString();

    window_.findChild<QLineEdit*>()->setText("3-");
    EXPECT_EQ(counts(), "共 36 条记录，显示 4 条");
    window_.findChildren<QComboBox*>().at(1)->setCurrentIndex(2);  // 未找到谐振点
    EXPECT_EQ(counts(), "共 36 条记录，显示 1 条");
    EXPECT_EQ(window_.model()->rowTexts(0).join('|'),
              "003-107|2026-1118/10-2009|自动方式|未找到谐振点|0.00HZ|0V|0.00kV|0.0A|0时0分0秒|"
              "100.0H|0.1uF|demo.rcp||");
    window_.findChildren<QComboBox*>().at(1)->setCurrentIndex(0);

    selectAll();
    click("导出试验报告");
    EXPECT_EQ(office_.started, 1) << "one office session for all reports";
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path() / "reports")) {
        reports.push_back(entry.path().filename().string());
    }
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "20261118-102009-003-107.doc", "20261118-102755-003-108.doc",
                           "20261118-113130-003-109.doc", "20261118-123416-003-110.doc"}));

    exportTables();
    QFile csv(inScratch("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6);  // header, four records, the end
    EXPECT_EQ(lines[0],
              "\xEF\xBB\xBF记录编号,时间标签,试验方式,试验情况,谐振频率,低压输出,试验电压,低压电流,"
              "耐压时间,电路电感,电路电容,来源备份,试品,判定\r");
    // The CSV holds the texts the window shows, units and all.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(QString::fromUtf8(lines[row + 1].trimmed()),
                  window_.model()->rowTexts(row).join(','))
            << row;
    }
    QFile xlsx(inScratch("table.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(2) == "PK");
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("table.xlsx"));
    ASSERT_EQ(sheet.size(), 5u);
    QStringList header;
    for (const testing::XlsxCell& cell : sheet[0]) {
        header << cell.text;
    }
    EXPECT_EQ(header.join(','),
              "记录编号,时间标签,试验方式,试验情况,谐振频率(Hz),低压输出(V),试验电压(kV),"
              "低压电流(A),耐压时间(s),电路电感(H),电路电容(μF),来源备份,试品,判定");
}

// The workbook's cells hold what the window's texts stand for: the measurements as numbers in
// the decimals shown, the test's time as a date and time when the calendar has it, the rest as
// texts.
TEST_F(ArchiveWindowTest, TheWorkbookHoldsNumbersAndTimesAndTheTextsOfTheRest) {
    std::vector<RecordFields> records(5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].numberPart2 = static_cast<std::uint16_t>(100 + i);
    }
    // 2011-07-04 09:30:15, as every record is made; then times the test set wrote unchecked.
    records[1].monthDay = 1318;  // the 13th month
    records[2].monthDay = 230;   // 30 February
    records[3].year = 0;
    records[4].hour = 24;
    records[4].outcome = 3;  // no outcome text: an empty cell
    records[0].frequency = 65535;
    records[0].lvOutput = 0;
    records[0].holdHours = 2;
    toolkit_.filesChoices.push_back({writeBackup("times.rcp", records)});
    click("添加备份文件…");
    ASSERT_EQ(counts(), "共 5 条记录，显示 5 条");
    // Sorted by the number, the records' order.
    window_.findChild<QTableView*>()->sortByColumn(0, Qt::AscendingOrder);
    selectAll();
    exportTables();

    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("table.xlsx"));
    ASSERT_EQ(sheet.size(), 6u);
    const double validTime = QDate(1899, 12, 30).daysTo(QDate(2011, 7, 4)) +
                             QTime(0, 0).secsTo(QTime(9, 30, 15)) / 86400.0;
    for (std::size_t row = 1; row < sheet.size(); ++row) {
        const QStringList texts = window_.model()->rowTexts(static_cast<int>(row - 1));
        ASSERT_GE(sheet[row].size(), 12u) << row;
        const testing::XlsxCell& time = sheet[row][1];
        if (row == 1) {
            EXPECT_TRUE(time.number);
            EXPECT_NEAR(time.text.toDouble(), validTime, 1e-9);
            EXPECT_EQ(time.format, "yyyy-mm-dd hh:mm:ss");
        } else {
            EXPECT_FALSE(time.number) << row;
            EXPECT_EQ(time.text, texts[1]) << row;
        }
        for (const std::size_t text : {0u, 2u, 3u, 11u}) {
            EXPECT_FALSE(sheet[row][text].number) << row << ", " << text;
            EXPECT_EQ(sheet[row][text].text, texts[static_cast<qsizetype>(text)])
                << row << ", " << text;
        }
    }
    struct Number {
        std::size_t column;
        const char* value;
        const char* format;
    };
    const Number numbers[] = {{4, "655.35", "0.00"}, {5, "0", "0"},    {6, "10.5", "0.00"},
                              {7, "3.5", "0.0"},     {8, "7530", "0"}, {9, "45.6", "0.0"},
                              {10, "7.8", "0.0"}};
    for (const Number& number : numbers) {
        const testing::XlsxCell& cell = sheet[1][number.column];
        EXPECT_TRUE(cell.number) << number.column;
        EXPECT_NEAR(cell.text.toDouble(), QString(number.value).toDouble(), 1e-9) << number.column;
        EXPECT_EQ(cell.format, number.format) << number.column;
    }
    EXPECT_EQ(sheet[5][3].text, "") << "a record without an outcome text";

    // The CSV keeps the texts.
    QFile csv(inScratch("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1],
              "012-100,2011-0704/09-3015,自动方式,试验完成,655.35HZ,0V,10.50kV,3.5A,2时5分30秒,"
              "45.6H,7.8uF,times.rcp,,\r");
}

// A folder of many files that are no backups: the notice lists a few, each within a line's
// length, and counts the rest; its details hold every one whole, to be copied.
TEST_F(ArchiveWindowTest, AnAddThatFailsForManyFilesListsAFewAndCountsTheRest) {
    const auto folder = scratch_.path() / "many";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(SAMPLE_BACKUP, folder / "demo.rcp");
    const std::string longName = std::string(180, 'n') + ".rcp";
    std::vector<std::string> names = {longName};
    for (int i = 1; i <= 8; ++i) {
        names.push_back("notes-" + std::to_string(i) + ".rcp");
    }
    for (const std::string& name : names) {
        std::ofstream(folder / name) << "no backup\n";
    }
    toolkit_.folderChoices.push_back(QString::fromStdString(folder.string()));
    click("添加文件夹…");

    ASSERT_EQ(toolkit_.notices.size(), 1);
    const QStringList prompt = toolkit_.notices.front().split('\n');
    ASSERT_EQ(prompt.size(), 7) << toolkit_.notices.front().toStdString();
    EXPECT_EQ(prompt.front(), "添加了 1 个备份文件：36 条新记录，0 条记录已在档案中。");
    EXPECT_EQ(prompt.back(), "……还有 4 条，共 9 条，全部列在详细信息中。");
    for (const QString& line : prompt) {
        EXPECT_LE(line.size(), 201) << line.toStdString();
    }
    const QStringList details = toolkit_.lastNoticeDetails.split('\n');
    ASSERT_EQ(details.size(), 9) << toolkit_.lastNoticeDetails.toStdString();
    for (const std::string& name : names) {
        const QString whole = QString::fromStdString((folder / name).string()) +
                              "：没有试验记录：文件开头没有记录标记，不是备份文件或是空的备份文件，"
                              "没有存入档案";
        EXPECT_TRUE(details.contains(whole)) << name;
    }
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");
}

// Without an office the export stops before its first report: one start, one message, rather
// than the same failure for every selected record.
TEST_F(ArchiveWindowTest, WithoutAnOfficeOneStartIsTriedAndOneMessageTold) {
    int starts = 0;
    startOffice_ = [&starts]() -> std::unique_ptr<OfficeAutomation> {
        ++starts;
        throw OfficeFailure(
            "没有找到可用的办公软件（Microsoft Word 或 LibreOffice），无法生成试验报告。");
    };
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    toolkit_.notices.clear();

    selectAll();
    click("导出试验报告");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(toolkit_.notices,
              QStringList({"试验报告没有导出。\n没有找到可用的办公软件（Microsoft Word 或 "
                           "LibreOffice），无法生成试验报告。"}))
        << toolkit_.notices.join('|').toStdString();
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "reports") &&
                 !std::filesystem::is_empty(scratch_.path() / "reports"));
}

// A laptop's archive merged through the file dialog; a second merge finds everything there, and
// the archive itself is refused.
TEST_F(ArchiveWindowTest, MergesAnotherArchiveAndSkipsWhatItHoldsAlready) {
    const QString laptop = inScratch("laptop.sqlite");
    Archive(ArchiveLocation::sqlite(laptop), Archive::Access::createWhenMissing)
        .addBackupFile(SAMPLE_BACKUP);
    toolkit_.fileChoices.push_back(laptop);
    click("合并其他档案…");
    ASSERT_FALSE(toolkit_.notices.isEmpty());
    EXPECT_EQ(toolkit_.notices.takeLast(),
              "合并了 1 个备份文件：36 条新记录，0 条记录已在档案中。");
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");
    EXPECT_EQ(window_.model()->rowTexts(0).value(backupColumn), "demo.rcp");

    toolkit_.fileChoices.push_back(laptop);
    click("合并其他档案…");
    EXPECT_EQ(toolkit_.notices.takeLast(),
              "合并了 0 个备份文件：0 条新记录，0 条记录已在档案中。\n1 个备份文件本档案已有。");
    toolkit_.fileChoices.push_back(inScratch("archive.sqlite"));
    click("合并其他档案…");
    EXPECT_TRUE(toolkit_.notices.last().contains("合并到它自己"))
        << toolkit_.notices.last().toStdString();
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");
}

// The table export tells its progress to the end, and a cancelled one leaves no file of either
// kind.
TEST_F(ArchiveWindowTest, ATableExportShowsItsProgressAndACancelLeavesNoFile) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    toolkit_.progressLabels.clear();
    toolkit_.progressSteps.clear();
    selectAll();
    toolkit_.saveChoices.push_back(inScratch("table.csv"));
    click("导出表格…");
    EXPECT_EQ(toolkit_.progressLabels, QStringList({"正在导出表格…"}));
    ASSERT_FALSE(toolkit_.progressSteps.empty());
    EXPECT_EQ(toolkit_.progressSteps.front(), 0);
    EXPECT_EQ(toolkit_.progressSteps.back(), 37) << "the rows, then the file completed";

    toolkit_.cancelProgressAt = 36;
    for (const char* name : {"cancelled.csv", "cancelled.xlsx"}) {
        toolkit_.saveChoices.push_back(inScratch(name));
        click("导出表格…");
        EXPECT_EQ(toolkit_.notices.last(), "已取消：表格没有保存。");
    }
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
        EXPECT_EQ(entry.path().filename().string().find("cancelled"), std::string::npos)
            << entry.path();
    }
}

// While a table is exported the window still answers, yet the operator's clicks start nothing:
// no add, no sort; the table is written in the order it had.
TEST_F(ArchiveWindowTest, NothingStartsWhileATableIsExported) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    selectAll();
    QHeaderView* header = window_.findChild<QTableView*>()->horizontalHeader();
    ASSERT_GT(header->height(), 0);
    const QString newest = window_.model()->rowTexts(0).join('|');
    toolkit_.saveChoices.push_back(inScratch("table.csv"));
    toolkit_.duringProgress = [&] {
        toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
        click("添加备份文件…");
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
    };
    click("导出表格…");
    EXPECT_EQ(toolkit_.filesChoices.size(), 1u) << "an add was started";
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(window_.model()->rowTexts(0).join('|'), newest);
    EXPECT_TRUE(toolkit_.notices.last().startsWith("表格已保存"))
        << toolkit_.notices.last().toStdString();
}

// Only the columns an index orders can be sorted: a click on another leaves the order.
TEST_F(ArchiveWindowTest, OnlyTheIndexedColumnsAreSorted) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    auto* header = window_.findChild<QTableView*>()->horizontalHeader();
    const QString newest = window_.model()->rowTexts(0).join('|');
    header->setSortIndicator(4, Qt::AscendingOrder);  // 谐振频率
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(window_.model()->rowTexts(0).join('|'), newest);
    header->setSortIndicator(0, Qt::AscendingOrder);  // 记录编号
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(window_.model()->rowTexts(0).value(0), "001-101");
}

TEST_F(ArchiveWindowTest, NothingSelectedIsSaidAndNoOfficeStarts) {
    click("导出试验报告");
    click("导出表格…");
    EXPECT_EQ(toolkit_.notices,
              QStringList({"未选择要导出的试验记录！", "未选择要导出的试验记录！"}));
    EXPECT_EQ(office_.started, 0);
    click("查看");
    EXPECT_EQ(toolkit_.notices.last(), "请先选择一条记录!");
}

// Rows visited in any order (the scroll bar dragged to the end, to the middle, back to the top)
// are the rows a model read from the top shows, for every order and its ties: the pages are read
// after, before or stepped to from whichever known row lies nearest.
TEST(ArchiveModelTest, RowsReachedInAnyOrderAreTheRowsReadFromTheTop) {
    testing::ScratchFolder scratch;
    std::vector<RecordFields> records(1000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].numberPart1 = static_cast<std::uint16_t>(i % 7);
        records[i].numberPart2 = static_cast<std::uint16_t>(i / 7);
        records[i].hour = static_cast<std::uint16_t>(i % 3);
        records[i].mode = static_cast<std::uint8_t>(i % 5 == 0);
        records[i].outcome = static_cast<std::uint8_t>(i % 11 == 0 ? 9 : i % 3);
    }
    const auto file = scratch.path() / "many.rcp";
    const auto bytes = backupFileBytes(records);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Archive archive(
        ArchiveLocation::sqlite(QString::fromStdString((scratch.path() / "a.sqlite").string())),
        Archive::Access::createWhenMissing);
    archive.addBackupFile(QString::fromStdString(file.string()));

    // Rows in pages of the model's, visited far apart and then all around them.
    const std::vector<int> visits[] = {
        {999, 250, 650, 0, 450}, {450, 999, 0, 650, 250}, {0, 650, 250, 999, 450}};
    for (int column = 0; column < ArchiveModel::columns; ++column) {
        if (!ArchiveModel::sortable(column)) {
            continue;
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            ArchiveModel fromTheTop(archive);
            fromTheTop.refresh();
            fromTheTop.sort(column, order);
            ASSERT_EQ(fromTheTop.rowCount(), 1000);
            std::vector<QStringList> expected;
            for (int row = 0; row < fromTheTop.rowCount(); ++row) {
                expected.push_back(fromTheTop.rowTexts(row));
            }
            for (const std::vector<int>& visit : visits) {
                ArchiveModel jumping(archive);
                jumping.refresh();
                jumping.sort(column, order);
                for (const int row : visit) {
                    EXPECT_EQ(jumping.rowTexts(row), expected[std::size_t(row)])
                        << "column " << column << ", order " << order << ", row " << row;
                }
                for (int row = jumping.rowCount() - 1; row >= 0; --row) {
                    ASSERT_EQ(jumping.rowTexts(row), expected[std::size_t(row)])
                        << "column " << column << ", order " << order << ", row " << row;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
