// Tables as a spreadsheet reads them back, and tables that cannot be written.
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_folder.h"
#include "support/xlsx_sheet.h"
#include "system/operator_failure.h"
#include "table/table_export.h"

namespace velmora {
namespace {

class TableExport : public ::testing::Test {
  protected:
    QString inScratch(const char* name) const {
        return QString::fromStdString((scratch_.path() / name).string());
    }
    static void writeRows(TableFile& table) {
        table.row({"试验编号", "谐振频率", "备注"});
        table.row({"012-345", "50.05HZ", "A, \"B\""});
        table.row({"003-107", "0.00HZ", ""});
    }

    testing::ScratchFolder scratch_;
};

TEST_F(TableExport, CsvIsUtf8WithAByteOrderMarkAndRfc4180Quoting) {
    const auto table = tableFileFor(inScratch("t.csv"));
    writeRows(*table);
    table->finish();
    QFile csv(inScratch("t.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(),
              "\xEF\xBB\xBF试验编号,谐振频率,备注\r\n012-345,50.05HZ,\"A, \"\"B\"\"\"\r\n"
              "003-107,0.00HZ,\r\n");
}

TEST_F(TableExport, XlsxHoldsEveryRowAndTheChineseTexts) {
    const auto table = tableFileFor(inScratch("t.XLSX"));
    writeRows(*table);
    table->finish();
    EXPECT_FALSE(QFile::exists(inScratch("t.XLSX.part")));
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("t.XLSX"));
    ASSERT_EQ(sheet.size(), 3u);
    ASSERT_EQ(sheet[1].size(), 3u);
    EXPECT_EQ(sheet[0][0].text, "试验编号");
    EXPECT_EQ(sheet[1][2].text, "A, \"B\"");
    // Values are written as the texts given, their units included: a string, not a number.
    EXPECT_EQ(sheet[1][1].text, "50.05HZ");
    EXPECT_FALSE(sheet[1][1].number);
}

TEST_F(TableExport, ATableThatCannotBeWrittenSaysWhereAndLeavesNoFile) {
    for (const char* name : {"missing/t.csv", "missing/t.xlsx"}) {
        try {
            const auto table = tableFileFor(inScratch(name));
            writeRows(*table);
            table->finish();
            ADD_FAILURE() << name << " was written into a folder that does not exist";
        } catch (const OperatorFailure& failure) {
            EXPECT_NE(
                std::string(failure.what()).find("无法写入表格 " + inScratch(name).toStdString()),
                std::string::npos)
                << failure.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "missing"));
}

TEST_F(TableExport, ATableNotFinishedLeavesNoFile) {
    for (const char* name : {"t.csv", "t.xlsx"}) {
        writeRows(*tableFileFor(inScratch(name)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace velmora
