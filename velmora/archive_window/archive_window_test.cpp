// The archive window on an offscreen display: add the sample, filter, view, export reports
// through the tests' office and a table in both formats.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive_window/archive_model.h"
#include "archive_window/archive_window.h"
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
    EXPECT_EQ(window_.model()->rowTexts(0).last(), "demo.rcp");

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

TEST_F(ArchiveWindowTest, NothingSelectedIsSaidAndNoOfficeStarts) {
    click("导出试验报告");
    click("导出表格…");
    EXPECT_EQ(toolkit_.notices,
              QStringList({"未选择要导出的试验记录！", "未选择要导出的试验记录！"}));
    EXPECT_EQ(office_.started, 0);
    click("查看");
    EXPECT_EQ(toolkit_.notices.last(), "请先选择一条记录!");
}

}  // namespace
}  // namespace velmora
