// Tables as a spreadsheet reads them back, and tables that cannot be written.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>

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
    // A header with units, then rows of texts, numbers and a time.
    static void writeRows(TableFile& table) {
        table.header({{"试验编号", ""}, {"谐振频率", "Hz"}, {"时间标签", ""}, {"备注", ""}});
        table.row({{"012-345", {}},
                   {"50.05HZ", TableNumber{50.05, 2}},
                   {"2011-0704/09-3015", TableDateTime{{2011, 7, 4}, {9, 30, 15}}},
                   {"A, \"B\"", {}}});
        table.row(
            {{"003-107", {}}, {"120V", TableNumber{120, 0}}, {"2026-1318/10-2009", {}}, {"", {}}});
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
              "\xEF\xBB\xBF试验编号,谐振频率,时间标签,备注\r\n"
              "012-345,50.05HZ,2011-0704/09-3015,\"A, \"\"B\"\"\"\r\n"
              "003-107,120V,2026-1318/10-2009,\r\n");
}

// Numbers and times are stored as such, in the formats the texts show them, the units in the
// header; texts stay texts.
TEST_F(TableExport, XlsxHoldsNumbersTimesAndTexts) {
    const auto table = tableFileFor(inScratch("t.XLSX"));
    writeRows(*table);
    table->finish();
    EXPECT_FALSE(QFile::exists(inScratch("t.XLSX.part")));
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("t.XLSX"));
    ASSERT_EQ(sheet.size(), 3u);
    const double timeSerial = QDate(1899, 12, 30).daysTo(QDate(2011, 7, 4)) +
                              QTime(0, 0).secsTo(QTime(9, 30, 15)) / 86400.0;
    struct Expected {
        std::size_t row;
        std::size_t column;
        QString text;  // a number as written, or the string
        bool number;
        QString format;
    };
    const Expected cells[] = {
        {0, 0, "试验编号", false, ""},
        {0, 1, "谐振频率(Hz)", false, ""},
        {1, 0, "012-345", false, ""},
        {1, 1, "50.05", true, "0.00"},
        {1, 2, QString::number(timeSerial, 'g', 16), true, "yyyy-mm-dd hh:mm:ss"},
        {1, 3, "A, \"B\"", false, ""},
        {2, 1, "120", true, "0"},
        {2, 2, "2026-1318/10-2009", false, ""},
    };
    for (const Expected& expected : cells) {
        const QString where =
            QStringLiteral("row %1 column %2").arg(expected.row).arg(expected.column);
        ASSERT_LT(expected.column, sheet[expected.row].size()) << where.toStdString();
        const testing::XlsxCell& cell = sheet[expected.row][expected.column];
        if (expected.number) {
            EXPECT_NEAR(cell.text.toDouble(), expected.text.toDouble(), 1e-9)
                << where.toStdString();
        } else {
            EXPECT_EQ(cell.text, expected.text) << where.toStdString();
        }
        EXPECT_EQ(cell.number, expected.number) << where.toStdString();
        EXPECT_EQ(cell.format, expected.format) << where.toStdString();
    }
    // The time's column is wide enough to show it, rather than "#####".
    EXPECT_TRUE(testing::xlsxPart(inScratch("t.XLSX"), "xl/worksheets/sheet1.xml")
                    .contains(R"(<col min="3" max="3" width="20)"));
}

TEST_F(TableExport, ATableThatCannotBeWrittenSaysWhereAndLeavesNoFile) {
    for (const char* name : {"missing/t.csv", "missing/t.xlsx"}) {
        try {
            const auto table = tableFileFor(inScratch(name));
            writeRows(*table);
            table->finish();
            ADD_FAILURE() << name << " was written into a folder that does not exist";
        } catch (const OperatorFailure& failure) {
            EXPECT_NE(std::string(failure.what())
                          .find("无法写入表格 " +
                                QDir::toNativeSeparators(inScratch(name)).toStdString()),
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
