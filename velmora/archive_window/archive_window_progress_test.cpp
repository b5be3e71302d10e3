// The window's long commands through the toolkit's progress box: a cancel of an add, a merge and
// a report export, and what the record table may read while an add writes.
#include <QDir>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive_window/archive_model.h"
#include "archive_window/archive_window_test_support.h"

namespace velmora {
namespace {

using ArchiveWindowProgressTest = testing::ArchiveWindowFixture;

// Records numbered 20-0, 20-1, … that the sample does not hold.
std::vector<RecordFields> otherRecords(int count, std::uint16_t year = 2011) {
    std::vector<RecordFields> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[static_cast<std::size_t>(i)].numberPart1 = 20;
        records[static_cast<std::size_t>(i)].numberPart2 = static_cast<std::uint16_t>(i);
        records[static_cast<std::size_t>(i)].year = year;
    }
    return records;
}

// A cancel in the second of three files keeps the first whole and adds nothing of the others.
TEST_F(ArchiveWindowProgressTest, ACancelledAddKeepsTheFilesBeforeAndNothingAfter) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP, writeBackup("b.rcp", otherRecords(5)),
                                     writeBackup("c.rcp", otherRecords(3, 2012))});
    toolkit_.cancelProgressAt = 200;  // the second file's last step
    click("添加备份文件…");
    EXPECT_EQ(toolkit_.progressLabels, QStringList({"正在添加备份文件…"}));
    EXPECT_EQ(toolkit_.progressTotals.front(), 300) << "a hundred steps a file";
    EXPECT_EQ(toolkit_.notices.last(),
              "添加了 1 个备份文件：36 条新记录，0 条记录已在档案中。\n"
              "已取消：正在添加的文件没有存入，其余的文件没有添加。");
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");
}

// The merge learns its count of backups as it goes; a cancel in the second keeps the first.
TEST_F(ArchiveWindowProgressTest, ACancelledMergeKeepsTheBackupsBefore) {
    const QString laptop = inScratch("laptop.sqlite");
    {
        Archive other(ArchiveLocation::sqlite(laptop), Archive::Access::createWhenMissing);
        other.addBackupFile(SAMPLE_BACKUP);
        other.addBackupFile(writeBackup("b.rcp", otherRecords(5)));
    }
    toolkit_.fileChoices.push_back(laptop);
    toolkit_.cancelProgressAt = 1;  // while the second backup is stored
    click("合并其他档案…");
    ASSERT_FALSE(toolkit_.progressTotals.empty());
    EXPECT_EQ(toolkit_.progressTotals.front(), std::nullopt) << "shown before the count is known";
    EXPECT_EQ(toolkit_.progressTotals.back(), 2);
    EXPECT_EQ(toolkit_.notices.last(),
              "合并了 1 个备份文件：36 条新记录，0 条记录已在档案中。\n"
              "已取消：正在合并的备份文件没有存入，其余的没有合并。");
    EXPECT_EQ(counts(), "共 36 条记录，显示 36 条");

    toolkit_.cancelProgressAt.reset();
    toolkit_.fileChoices.push_back(laptop);
    click("合并其他档案…");
    EXPECT_EQ(toolkit_.notices.last(),
              "合并了 1 个备份文件：5 条新记录，0 条记录已在档案中。\n1 个备份文件本档案已有。");
}

// Two of four reports written, then the cancel: the other two are neither written nor begun.
TEST_F(ArchiveWindowProgressTest, ACancelledReportExportKeepsTheReportsWritten) {
    toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
    click("添加备份文件…");
    window_.findChild<QLineEdit*>()->setText("3-");
    ASSERT_EQ(counts(), "共 36 条记录，显示 4 条");
    selectAll();
    toolkit_.cancelProgressAt = 2;
    click("导出试验报告");
    EXPECT_EQ(toolkit_.progressLabels.last(), "正在导出试验报告…");
    EXPECT_EQ(toolkit_.progressTotals.back(), 4);
    const QString folder = QDir::toNativeSeparators(inScratch("reports"));
    EXPECT_EQ(toolkit_.notices.last(),
              "导出了 2 份试验报告，保存在 " + folder + "\n已取消：其余的报告没有导出。");
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path() / "reports")) {
        EXPECT_EQ(entry.path().extension(), ".doc") << entry.path();
        ++reports;
    }
    EXPECT_EQ(reports, 2);
}

// A row the view asks for while an add writes would be read on the add's connection, inside its
// transaction, and show records that a cancel then takes back. The table reads nothing then: a
// row not fetched before is empty until the add ends.
TEST_F(ArchiveWindowProgressTest, NoRowIsReadInsideAnAddsTransaction) {
    std::vector<RecordFields> held(1000);
    for (std::size_t i = 0; i < held.size(); ++i) {
        held[i].numberPart1 = static_cast<std::uint16_t>(i % 7);
        held[i].numberPart2 = static_cast<std::uint16_t>(i / 7);
    }
    toolkit_.filesChoices.push_back({writeBackup("held.rcp", held)});
    click("添加备份文件…");
    ASSERT_EQ(counts(), "共 1000 条记录，显示 1000 条");

    // Older than every record held: the last rows of the newest-first table.
    toolkit_.filesChoices.push_back({writeBackup("older.rcp", otherRecords(5, 2000))});
    QStringList lastRowWhileAdding;
    toolkit_.atProgressStep = [&](int done) {
        if (done == 100) {  // every record stored, nothing committed yet
            lastRowWhileAdding = window_.model()->rowTexts(999);
        }
    };
    toolkit_.cancelProgressAt = 100;
    click("添加备份文件…");
    ASSERT_TRUE(toolkit_.notices.last().contains("已取消"))
        << toolkit_.notices.last().toStdString();
    ASSERT_EQ(counts(), "共 1000 条记录，显示 1000 条");
    const QStringList lastRow = window_.model()->rowTexts(999);
    EXPECT_TRUE(lastRowWhileAdding.isEmpty() || lastRowWhileAdding == lastRow)
        << "read inside the add: " << lastRowWhileAdding.join('|').toStdString();
    EXPECT_FALSE(lastRow.isEmpty()) << "the table reads again once the add ends";
}

}  // namespace
}  // namespace velmora
