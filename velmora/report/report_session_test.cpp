/*
 * Runs seven records through a ReportSession backed by a fake office, once for each recycling
 * case. It checks how many offices were started, ended and asked to quit, and that each report
 * holds its own record's time. A case gives the memory the fake office gains with each save, or
 * none when the memory cannot be told, and the recycling limits. Because recycleOffice runs only
 * before a write, and never on an office that has written nothing, the expected counts follow from
 * where each limit falls among the seven reports.
 */
#include "report/report_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

// Seven tests a minute apart, each with its own report name.
std::vector<TestRecord> sevenTests() {
    std::vector<TestRecord> records;
    for (int minute = 0; minute < 7; ++minute) {
        RecordFields fields;
        // Minute 3 gives 315, which the check below finds as "09:03:15".
        fields.minuteSecond = static_cast<std::uint16_t>(minute * 100 + 15);
        RecordTable table;
        decodeRecord(fields.bytes(), 0, table, 0);
        records.push_back(table.row(0));
    }
    return records;
}

std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReportSession, EndsAndRestartsItsOfficeWhenItsMemoryOrItsCountOfReportsSaysSo) {
    // With 50 MiB per save and a 200 MiB limit, the office reaches 250 MiB after three reports and
    // is ended: the reports fall 3, 3 and 1 over three offices. With a 50 MiB limit, every office
    // starts above it but writes one report before it is ended, so there are seven offices. With a
    // count of 7, the seventh report reaches it, but no write follows to end the office, so there
    // is one.
    const struct {
        const char* what;
        std::optional<std::uint64_t> memoryPerSave;  // from 100 MiB at the start
        OfficeRecycling recycling;
        int offices;
    } cases[] = {
        {"memory that stays low", 0, {}, 1},
        {"memory past the limit after three reports", 50 * mebibyte, {200 * mebibyte, 500}, 3},
        {"memory that cannot be told, three reports an office",
         std::nullopt,
         {200 * mebibyte, 3},
         3},
        {"memory told and low: no count asked", mebibyte, {200 * mebibyte, 2}, 1},
        {"the count reached with the last report", std::nullopt, {200 * mebibyte, 7}, 1},
        {"an office above the limit from its start", 0, {50 * mebibyte, 500}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScratchFolder folder;
        std::filesystem::copy_file(REPORT_TEMPLATE, folder.path() / "bg.doc");
        testing::OfficeLog log;
        log.memoryPerSave = c.memoryPerSave;
        ReportSession session((folder.path() / "bg.doc").string(),
                              (folder.path() / "reports").string(), testing::fakeOffice(log), false,
                              {}, nullptr, c.recycling);
        std::filesystem::create_directories(folder.path() / "reports");
        // As rcpreport does, to tell a missing office before the first record.
        session.startOffice();
        std::vector<std::string> written;
        for (const TestRecord& record : sevenTests()) {
            const std::vector<std::string> paths = session.write(record);
            written.insert(written.end(), paths.begin(), paths.end());
        }
        session.end();

        // Every office started is also ended, the last one by session.end().
        EXPECT_EQ(log.started, c.offices);
        EXPECT_EQ(log.ended, c.offices);
        // Every office was asked to quit, none was dropped half-way.
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "quit"), c.offices);
        ASSERT_EQ(written.size(), 7U);
        for (std::size_t i = 0; i < written.size(); ++i) {
            // Each report holds its own record's texts, typed into a template as it lies on disk.
            EXPECT_NE(contentOf(written[i]).find("2011-07-04 09:0" + std::to_string(i) + ":15"),
                      std::string::npos)
                << written[i];
        }
    }
}

}  // namespace
}  // namespace velmora
