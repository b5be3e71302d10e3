// The archive window on an offscreen display: add the sample, filter, view, export reports
// through the tests' office and a table in both formats.
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive_window/archive_model.h"
#include "archive_window/archive_window.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"
#include "support/xlsx_sheet.h"

namespace velmora {
namespace {

class ArchiveWindowTest : public ::testing::Test {
  protected:
    ArchiveWindowTest()
        : window_(
              toolkit_, [this] { return ArchiveLocation::sqlite(inScratch("archive.sqlite")); },
              {REPORT_TEMPLATE, inScratch("reports").toStdString()},
              [this] { return startOffice_(); }) {
        window_.show();
    }

    QString inScratch(const char* name) const {
        return QString::fromStdString((scratch_.path() / name).string());
    }
    void click(const char* caption) {
        window_.findChild<QPushButton*>(QString::fromUtf8(caption))->click();
    }
    QString counts() const { return window_.findChild<QLabel*>("counts")->text(); }
    void selectAll() { window_.findChild<QTableView*>()->selectAll(); }

    testing::ScratchFolder scratch_;
    testing::ScriptedToolkit toolkit_;
    testing::OfficeLog office_;
    OfficeStarter startOffice_ = testing::fakeOffice(office_);
    ArchiveWindow window_;
};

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
              "100.0H|0.1uF|demo.rcp");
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

    for (const char* name : {"table.csv", "table.xlsx"}) {
        toolkit_.saveChoices.push_back(inScratch(name));
        click("导出表格…");
        EXPECT_TRUE(toolkit_.notices.last().startsWith("表格已保存"))
            << toolkit_.notices.last().toStdString();
    }
    QFile csv(inScratch("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.size(), 6);  // header, four records, the end
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF记录编号,时间标签")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("003-")) << lines[1].toStdString();
    QFile xlsx(inScratch("table.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(2) == "PK");
    // The workbook holds the same table as the CSV: its header, then the four records.
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("table.xlsx"));
    ASSERT_EQ(sheet.size(), 5u);
    for (std::size_t row = 0; row < sheet.size(); ++row) {
        QStringList texts;
        for (const testing::XlsxCell& cell : sheet[row]) {
            texts << cell.text;
        }
        const QByteArray csvLine = lines[static_cast<qsizetype>(row)].trimmed();
        EXPECT_EQ(texts.join(','), QString::fromUtf8(row == 0 ? csvLine.mid(3) : csvLine)) << row;
    }
    EXPECT_EQ(sheet[0][0].text, "记录编号");
    EXPECT_EQ(sheet[1][2].text, "自动方式");
    // Every cell is stored as the text the window shows, a value with its unit included.
    EXPECT_EQ(sheet[1][4].text, "50.33HZ");
    EXPECT_FALSE(sheet[1][4].number);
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

// The table export tells its progress to the end, and a cancelled one leaves no file of either
// kind.
TEST_F(ArchiveWindowTest, ATableExportShowsItsProgressAndACancelLeavesNoFile) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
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
            fromTheTop.sort(column, order);
            ASSERT_EQ(fromTheTop.rowCount(), 1000);
            std::vector<QStringList> expected;
            for (int row = 0; row < fromTheTop.rowCount(); ++row) {
                expected.push_back(fromTheTop.rowTexts(row));
            }
            for (const std::vector<int>& visit : visits) {
                ArchiveModel jumping(archive);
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
