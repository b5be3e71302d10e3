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
#include "system/shown_text.h"
#include "table/table_export.h"

namespace velmora {
namespace {

class TableExport : public ::testing::Test {
  protected:
    // Gives a file name in the scratch folder as a QString, the form the table functions take.
    QString inScratch(const char* name) const {
        return QString::fromStdString((scratch_.path() / name).string());
    }
    // A header with units, then rows of texts, numbers and a time.
    static void writeRows(TableFile& table) {
        // Only the second column has a unit, so only its header gains one in a workbook.
        table.header({{"试验编号", ""}, {"谐振频率", "Hz"}, {"时间标签", ""}, {"备注", ""}});
        // Texts differ from values here ("50.05HZ" against 50.05), which shows which of the two
        // each format writes, and the last cell holds a comma and quotes for CSV quoting.
        table.row({{"012-345", {}},
                   {"50.05HZ", TableNumber{50.05, 2}},
                   {"2011-0704/09-3015", TableDateTime{{2011, 7, 4}, {9, 30, 15}}},
                   {"A, \"B\"", {}}});
        // The third cell has a time's text but no value, so it stays text, and the last cell is
        // empty.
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
    // The CSV keeps the texts, not the values. The cell with a comma and quotes is quoted, with
    // its quotes doubled, and the empty cell leaves a trailing comma.
    EXPECT_EQ(csv.readAll(),
              "\xEF\xBB\xBF试验编号,谐振频率,时间标签,备注\r\n"
              "012-345,50.05HZ,2011-0704/09-3015,\"A, \"\"B\"\"\"\r\n"
              "003-107,120V,2026-1318/10-2009,\r\n");
}

// Numbers and times are stored as such, in the formats the texts show them, the units in the
// header; texts stay texts.
TEST_F(TableExport, XlsxHoldsNumbersTimesAndTexts) {
    // The upper-case extension still gives a workbook.
    const auto table = tableFileFor(inScratch("t.XLSX"));
    writeRows(*table);
    table->finish();
    // After finish the .part file has been renamed away.
    EXPECT_FALSE(QFile::exists(inScratch("t.XLSX.part")));
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("t.XLSX"));
    ASSERT_EQ(sheet.size(), 3u);
    // A spreadsheet stores a time as days since 1899-12-30 plus the day's fraction: 9:30:15 is
    // 34215 seconds, about 0.396 of a day.
    const double timeSerial = QDate(1899, 12, 30).daysTo(QDate(2011, 7, 4)) +
                              QTime(0, 0).secsTo(QTime(9, 30, 15)) / 86400.0;
    struct Expected {
        std::size_t row;
        std::size_t column;
        QString text;  // a number as written, or the string
        bool number;
        QString format;
    };
    // The time-like text in the second data row carries no value, so it is expected as a plain
    // string; the empty cell in that row is not checked.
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
        // The column is checked first, so that a short row fails the test instead of indexing past
        // its end.
        ASSERT_LT(expected.column, sheet[expected.row].size()) << where.toStdString();
        const testing::XlsxCell& cell = sheet[expected.row][expected.column];
        // Numbers are compared as values, since the sheet's text of a double may differ in its
        // last digits.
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

// A text a person typed or a file named never runs as a formula, in CSV and .xlsx alike; a
// number's own text is the number's, even a negative one.
TEST_F(TableExport, TextsASpreadsheetWouldRunGetALeadingApostrophe) {
    struct Case {
        std::string text;
        std::string written;
    };
    // Each text that starts with =, +, -, @, tab or carriage return gains an apostrophe. A sign
    // later in the text, a leading space or an apostrophe already in place leaves the text
    // unchanged.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"/media/usb/a=b.rcp", "/media/usb/a=b.rcp"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"试验=1", "试验=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inertCellText(c.text), c.written) << c.text;
    }
    // The same rows go to both formats, each with a negative number whose text "-5" must not gain
    // an apostrophe.
    for (const char* name : {"cells.csv", "cells.xlsx"}) {
        const auto table = tableFileFor(inScratch(name));
        table->header({{"备份文件", ""}, {"值", "V"}});
        for (const Case& c : cases) {
            table->row({{c.text, {}}, {"-5", TableNumber{-5, 0}}});
        }
        table->finish();
    }
    QFile csv(inScratch("cells.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray csvText = csv.readAll();
    const testing::XlsxRows sheet = testing::firstSheetOf(inScratch("cells.xlsx"));
    // There is one row per case after the header row.
    ASSERT_EQ(sheet.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // This mirrors RFC 4180: a field holding a comma, quote, CR or LF is quoted with its
        // quotes doubled. The HYPERLINK case and the case led by a carriage return are quoted this
        // way.
        const bool quoted = c.written.find_first_of(",\"\r\n") != std::string::npos;
        std::string field = c.written;
        if (quoted) {
            field.clear();
            for (char ch : c.written) {
                field += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            }
            field = '"' + field + '"';
        }
        // The leading line feed makes the field start its own line, rather than match inside
        // another field.
        EXPECT_TRUE(csvText.contains(QByteArray::fromStdString("\n" + field + ",-5\r\n")))
            << c.text << " in " << csvText.toStdString();
        ASSERT_GE(sheet[i + 1].size(), 2u);
        // The workbook writes a carriage return as OOXML's escape, which a spreadsheet reads back.
        EXPECT_EQ(QString(sheet[i + 1][0].text).replace("_x000D_", "\r"),
                  QString::fromStdString(c.written))
            << c.text;
        // The formula-like text is stored as a string and the -5 as a number.
        EXPECT_FALSE(sheet[i + 1][0].number) << c.text;
        EXPECT_TRUE(sheet[i + 1][1].number);
        EXPECT_EQ(sheet[i + 1][1].text.toDouble(), -5);
    }
}

TEST_F(TableExport, ATableThatCannotBeWrittenSaysWhereAndLeavesNoFile) {
    // Both formats are tried in a folder that does not exist, and either the constructor or finish
    // must throw.
    for (const char* name : {"missing/t.csv", "missing/t.xlsx"}) {
        try {
            const auto table = tableFileFor(inScratch(name));
            writeRows(*table);
            table->finish();
            ADD_FAILURE() << name << " was written into a folder that does not exist";
        } catch (const OperatorFailure& failure) {
            // The message names the path as the operator sees it, with native separators.
            EXPECT_NE(std::string(failure.what())
                          .find("无法写入表格 " +
                                QDir::toNativeSeparators(inScratch(name)).toStdString()),
                      std::string::npos)
                << failure.what();
        }
    }
    // No folder was made on the way, and so no file either.
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "missing"));
}

// Each table is destroyed at the end of its statement without finish, and neither format may leave
// a file, the .part one included.
TEST_F(TableExport, ATableNotFinishedLeavesNoFile) {
    for (const char* name : {"t.csv", "t.xlsx"}) {
        writeRows(*tableFileFor(inScratch(name)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace velmora
