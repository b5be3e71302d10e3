// rcpreport through the real LibreOffice: three records of the sample as Word reports and PDFs,
// read back with antiword and pdftotext, readers that share nothing with LibreOffice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "cli/report_batch.h"
#include "record/backup_import.h"
#include "report/report_fields.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;

using testing::commandOutput;

// The readers lay the texts out in their own way (table rules, spaces between CJK and Latin).
std::string withoutSpaces(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) || c == '|'; });
    return text;
}

TEST(RcpreportWithLibreOffice, WritesThreeReportsAndTheirPdfsInOneRun) {
    testing::ScratchFolder scratch;
    const std::string folder = (scratch.path() / "reports").string();
    const std::string output =
        commandOutput("XDG_CACHE_HOME='" + (scratch.path() / "cache").string() +
                      "' '" RCPREPORT "' -o '" + folder + "' --pdf '" SAMPLE_BACKUP "' 3,1-2");

    RecordTable table;
    CounterOnlyView view;
    scanRecords(*readBackupFile(SAMPLE_BACKUP), table, view);
    std::ostringstream expected;
    for (const int row : {2, 0, 1}) {
        const std::string stem = folder + "/" + testReportName(table.row(row));
        expected << stem << ".doc\n" << stem << ".pdf\n";
        const std::string doc = withoutSpaces(commandOutput("antiword '" + stem + ".doc'"));
        const std::string pdf = withoutSpaces(commandOutput("pdftotext '" + stem + ".pdf' -"));
        for (const ReportField& field : reportFields(table.row(row))) {
            EXPECT_THAT(doc, HasSubstr(withoutSpaces(field.text))) << stem << " " << field.bookmark;
            EXPECT_THAT(pdf, HasSubstr(withoutSpaces(field.text))) << stem << " " << field.bookmark;
        }
    }
    EXPECT_EQ(output, expected.str());
}

}  // namespace
}  // namespace velmora
