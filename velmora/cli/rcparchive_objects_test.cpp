// rcparchive's test objects as scripts use them: object add/set/remove/list, assign, and list's
// object filters and columns, through the real program on a scratch SQLite archive; and the
// requirement's option texts, read by the functions themselves.
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/rcparchive_objects.h"
#include "support/finished_program.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

// parseHundredths reads the digits as text, so each case gives exact hundredths or nothing. A
// fractional part needs one or two digits, and the whole part needs at least one. Surrounding
// spaces and leading zeros are accepted. A sign, comma, exponent, full-width digits, a unit or
// inner spaces give nothing. So does anything above 655.35, i.e. 65535 hundredths: "655.36" fails.
TEST(RequirementTexts, HundredthsAreReadAsTextToTwoDecimals) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"52.5", 5250},
        {"52.50", 5250},
        {"52", 5200},
        {" 52.05 ", 5205},
        {"0.01", 1},
        {"0", 0},
        {"655.35", 65535},
        {"020.5", 2050},
        // 0.29 is no exact double: read through floating point it would be 28.
        {"0.29", 29},
        {"1.15", 115},
        {"655.36", {}},
        {"52.555", {}},
        {"52.", {}},
        {".5", {}},
        {"+52", {}},
        {"-1", {}},
        {"52,5", {}},
        {"1e2", {}},
        {"", {}},
        {"5 2", {}},
        {"５２", {}},
        {"52.5kV", {}},
        {"9999999999", {}},
        {"0x10", {}},
    };
    // Each failing expectation prints its input text, so one bad case is named among all the
    // others.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseHundredths(QString::fromUtf8(text)), expected) << text;
    }
    // hundredthsText always writes two decimals and a whole part, so 5 hundredths becomes "0.05"
    // and 5250 becomes "52.50".
    EXPECT_EQ(hundredthsText(5250), "52.50");
    EXPECT_EQ(hundredthsText(5), "0.05");
}

// parseHoldTime wants exactly three fields. Hours may be padded; minutes and seconds must each be
// two digits below 60. "12:30:05" traces to 12·3600 + 30·60 + 5 = 45005. A six-digit hour count is
// refused.
TEST(RequirementTexts, HoldTimeIsHoursMinutesSeconds) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"1:00:00", 3600},  {"0:15:00", 900}, {"12:30:05", 45005}, {" 0:00:30 ", 30},
        {"01:00:00", 3600}, {"1:0:0", {}},    {"1:00", {}},        {"60:00", {}},
        {"1:60:00", {}},    {"1:00:60", {}},  {"-1:00:00", {}},    {"1:00:00:00", {}},
        {"1时0分0秒", {}},  {"", {}},         {"a:bc:de", {}},     {"123456:00:00", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseHoldTime(QString::fromUtf8(text)), expected) << text;
    }
    // holdTimeText writes hours unpadded and minutes and seconds with two digits each.
    EXPECT_EQ(holdTimeText(3600), "1:00:00");
    EXPECT_EQ(holdTimeText(45005), "12:30:05");
}

// Each end is read like a hundredths text, so "20.555" fails on its third decimal. "20-700" fails
// because 70000 exceeds 65535. A leading dash marks an open minimum, not a sign. Equal ends are
// accepted, while spaces around the dash are not.
TEST(RequirementTexts, FrequencyIsARangeWithEitherEndLeftOut) {
    const std::pair<const char*, std::optional<FrequencyRange>> cases[] = {
        {"20-300", FrequencyRange{2000, 30000}},
        {"20.5-300", FrequencyRange{2050, 30000}},
        {"20.05-300.25", FrequencyRange{2005, 30025}},
        {"20-", FrequencyRange{2000, {}}},
        {"-300", FrequencyRange{{}, 30000}},
        {"50-50", FrequencyRange{5000, 5000}},
        {" 20-300 ", FrequencyRange{2000, 30000}},
        {"300-20", {}},
        {"-", {}},
        {"20", {}},
        {"20~300", {}},
        {"20 - 300", {}},
        {"20-30-40", {}},
        {"20-700", {}},
        {"20.555-300", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseFrequencyRange(QString::fromUtf8(text)), expected) << text;
    }
}

// A leading '=', '+', '-', '@', tab or CR gets an apostrophe. A '=' inside the text is left alone.
// CR and comma also make the field quoted, so "=a,b" becomes the quoted "'=a,b".
TEST(RequirementTexts, TypedTextsASpreadsheetWouldRunAreDefused) {
    EXPECT_EQ(typedTextCsvField("3号线B相"), "3号线B相");
    EXPECT_EQ(typedTextCsvField("=SUM(A1)"), "'=SUM(A1)");
    EXPECT_EQ(typedTextCsvField("+1"), "'+1");
    EXPECT_EQ(typedTextCsvField("-1"), "'-1");
    EXPECT_EQ(typedTextCsvField("@x"), "'@x");
    EXPECT_EQ(typedTextCsvField("\tx"), "'\tx");
    // The apostrophe goes in first, then the whole field is quoted, because a bare CR would end
    // the CSV row.
    EXPECT_EQ(typedTextCsvField("\rx"), "\"'\rx\"");
    EXPECT_EQ(typedTextCsvField("=a,b"), "\"'=a,b\"");
    EXPECT_EQ(typedTextCsvField("a=b"), "a=b");
    EXPECT_EQ(typedTextCsvField(""), "");
}

using testing::Finished;

// std::getline splits on '\n' only, so CSV rows keep their trailing '\r'. A final newline yields
// no empty last line, which is why count() of an empty output is 0.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The line of test `number` ("003-108") in a plain list; empty when there is none.
std::string lineOf(const std::string& list, const std::string& number) {
    // The two spaces after the number are plain list's column gap. They keep a prefix such as
    // "003-10" from matching "003-108".
    for (const std::string& line : linesOf(list)) {
        if (line.starts_with(number + "  ")) {
            return line;
        }
    }
    return {};
}

class RcparchiveObjectsTest : public ::testing::Test {
  protected:
    // Every test starts from an archive that holds the sample backup's tests, added before any
    // object exists. The 36 in the counts below rests on it.
    void SetUp() override {
        const Finished added = rcparchive({"add", SAMPLE_BACKUP});
        ASSERT_EQ(added.status, 0) << added.err;
    }

    // Every run is pointed by --archive at the scratch a.sqlite, runs in the scratch folder, and
    // is given 60000 ms to finish.
    Finished rcparchive(QStringList args) const {
        args.prepend(QString::fromStdString((scratch_.path() / "a.sqlite").string()));
        args.prepend("--archive");
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(scratch_.path().string()));
        process.start(RCPARCHIVE, args);
        return testing::finish(process, 60000, QStringLiteral("rcparchive"));
    }
    // The output of a run that must succeed.
    std::string ok(const QStringList& args) const {
        // A failed run does not stop the test. Its output is still returned, so later checks
        // report too.
        const Finished run = rcparchive(args);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << ": " << run.err;
        return run.out;
    }
    std::size_t count(const QStringList& args) const { return linesOf(ok(args)).size(); }

    // Circuit 3, phase B: the sample's tests 003-107 (no resonance: 0 kV, 0 s, 0 Hz) and
    // 003-108 to 003-110 (52.00 kV, 1:00:00, 50.33 Hz).
    void addCircuitThree() const {
        // The claim "3-" takes in every test whose first number part is 3. In the sample that is
        // 003-107 to 003-110, hence the 4 in the reply.
        EXPECT_EQ(ok({"object", "add", "3号线B相", "--kind", "电缆", "--location", "北郊站",
                      "--group", "3号线", "--note", "交接试验", "--voltage", "52", "--time",
                      "1:00:00", "--frequency", "20-300", "--number", "3-"}),
                  "已添加试品“3号线B相”；已有试验中 4 条归入它\n");
    }

    testing::ScratchFolder scratch_;
};

TEST_F(RcparchiveObjectsTest, AnObjectIsAddedListedChangedAndRemoved) {
    addCircuitThree();
    // "5-115" and "005-116" are both stored unpadded, as the list below shows, so padding of the
    // first part does not matter.
    EXPECT_EQ(ok({"object", "add", "5号柜", "--number", "5-115", "--number", "005-116"}),
              "已添加试品“5号柜”；已有试验中 2 条归入它\n");
    // Plain list omits absent parts. The kind falls back to 其他, and requirements print with two
    // decimals. Claimed numbers are joined, followed by the count of tests and the latest test
    // with its verdict.
    EXPECT_EQ(ok({"object", "list"}),
              "3号线B相  电缆  地点：北郊站  组：3号线  要求：电压≥52.00kV，耐压≥1:00:00，"
              "频率20.00–300.00Hz  编号：3-  试验：4  最近：003-110 2026-11-18 12:34:16 合格\n"
              "5号柜  其他  要求：无要求  编号：5-115、5-116  试验：2  最近：005-116 "
              "2026-11-18 14:55:11 无要求\n");
    // CSV rows end in CRLF. An absent requirement is an empty cell, and several claims share one
    // cell separated by spaces.
    EXPECT_EQ(ok({"object", "list", "--csv"}),
              "name,kind,location,group,note,minVoltage,minHoldTime,minFrequency,maxFrequency,"
              "numbers,tests,lastTestNumber,lastTestTime,lastVerdict\r\n"
              "3号线B相,电缆,北郊站,3号线,交接试验,52.00,1:00:00,20.00,300.00,3-,4,003-110,"
              "2026-11-18 12:34:16,合格\r\n"
              "5号柜,其他,,,,,,,,5-115 5-116,2,005-116,2026-11-18 14:55:11,无要求\r\n");

    // A stricter voltage fails the three that passed; clearing it lets them pass again.
    EXPECT_EQ(ok({"object", "set", "3号线B相", "--voltage", "52.5"}),
              "已更改试品“3号线B相”；新认领的编号使已有试验中 0 条归入它\n");
    // 003-108 reached 52.00 kV, below the new 52.50, so its verdict turns to a failure naming the
    // voltage.
    EXPECT_NE(lineOf(ok({"list"}), "003-108").find("3号线B相  不合格：电压不足"),
              std::string::npos);
    // An empty --location clears the location, as the CSV row below shows with an empty third
    // cell.
    ok({"object", "set", "3号线B相", "--no-voltage", "--no-frequency", "--kind", "GIS",
        "--location", ""});
    // Row [1] is the first object after the header. It keeps its '\r' because linesOf splits on
    // '\n' only.
    EXPECT_EQ(linesOf(ok({"object", "list", "--csv"}))[1],
              "3号线B相,GIS,,3号线,交接试验,,1:00:00,,,3-,4,003-110,2026-11-18 12:34:16,合格\r");
    // With only the hold time required, 003-108 to 003-110 pass again. 003-107, at 0 s, still
    // fails.
    EXPECT_EQ(count({"list", "--verdict", "合格"}), 3u);

    // Narrowed to one test, then renamed: the name goes with its tests.
    EXPECT_EQ(ok({"object", "set", "3号线B相", "--no-number", "3-", "--number", "3-110", "--name",
                  "3号线C相"}),
              "已更改试品“3号线C相”；新认领的编号使已有试验中 1 条归入它\n");
    // Dropping "3-" let go of all four tests, and claiming 3-110 took back only 003-110, under the
    // new name.
    EXPECT_EQ(count({"list", "--object", "3号线C相"}), 1u);
    // The old name is now unknown, and a list filtered by it ends with status 2 rather than
    // printing nothing.
    EXPECT_EQ(rcparchive({"list", "--object", "3号线B相"}).status, 2);

    // Removal keeps the tests and leaves them without an object.
    EXPECT_EQ(ok({"object", "remove", "3号线C相"}),
              "已删除试品“3号线C相”；它的 1 条试验不再属于任何试品\n");
    EXPECT_EQ(count({"object", "list"}), 1u);
    // The plain line of 003-110 no longer carries any object name.
    EXPECT_EQ(lineOf(ok({"list"}), "003-110").find("3号线"), std::string::npos);
    // A second removal of the same name is refused with status 2 and names the missing object.
    const Finished gone = rcparchive({"object", "remove", "3号线C相"});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("档案中没有名为“3号线C相”的试品"), std::string::npos) << gone.err;
}

TEST_F(RcparchiveObjectsTest, ATakenNameOrAnOverlappingClaimChangesNothing) {
    addCircuitThree();
    // Both listings are snapshotted, so the end of the test can show that every refusal left them
    // byte for byte unchanged.
    const std::string before = ok({"object", "list", "--csv"});
    const std::string listBefore = ok({"list", "--csv"});
    // These are a taken name, a claim inside another object's "3-", and the very same "3-". Each
    // message names the object already holding it.
    const QStringList refused[] = {
        {"object", "add", "3号线B相", "--number", "4-"},
        {"object", "add", "4号线", "--number", "4-", "--number", "3-108"},
        {"object", "add", "4号线", "--number", "3-"},
    };
    for (const QStringList& args : refused) {
        const Finished run = rcparchive(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_NE(run.err.find("3号线B相"), std::string::npos)
            << args.join(' ').toStdString() << ": " << run.err;
    }
    // "4-" does not overlap "3-", so this add succeeds and the set commands below have an object
    // to work on.
    ok({"object", "add", "4号线", "--number", "4-"});
    // 3-109 lies inside 3号线B相's "3-", so the set is refused and names that object.
    const Finished overlapping = rcparchive({"object", "set", "4号线", "--number", "3-109"});
    EXPECT_EQ(overlapping.status, 2);
    EXPECT_NE(overlapping.err.find("3号线B相"), std::string::npos) << overlapping.err;
    const Finished taken = rcparchive({"object", "set", "4号线", "--name", "3号线B相"});
    EXPECT_EQ(taken.status, 2);
    // A claim inside the object's own "4-" is refused too, and the message names 4号线 itself.
    const Finished own = rcparchive({"object", "set", "4号线", "--number", "4-111"});
    EXPECT_EQ(own.status, 2);
    EXPECT_NE(own.err.find("与试品“4号线”认领的 4- 重叠"), std::string::npos) << own.err;
    // Dropping a number the object never claimed is an error, not a silent no-op.
    const Finished notClaimed = rcparchive({"object", "set", "4号线", "--no-number", "5-"});
    EXPECT_EQ(notClaimed.status, 2);
    EXPECT_NE(notClaimed.err.find("试品“4号线”没有认领试验编号 5-"), std::string::npos)
        << notClaimed.err;

    // Once 4号线 is gone, both listings must match the snapshots taken before any refused command.
    ok({"object", "remove", "4号线"});
    EXPECT_EQ(ok({"object", "list", "--csv"}), before);
    EXPECT_EQ(ok({"list", "--csv"}), listBefore);
}

TEST_F(RcparchiveObjectsTest, TestsAreAssignedAndUnassignedByHand) {
    addCircuitThree();
    ok({"object", "add", "9号柜", "--kind", "开关柜"});
    // The filter "9-" selects the four tests with first number part 9. An assign moves tests
    // regardless of claims.
    EXPECT_EQ(ok({"assign", "9号柜", "--number", "9-"}), "已把 4 条试验指定给试品“9号柜”\n");
    // A hand assignment takes a test from the object that claims it, and no claim undoes it.
    EXPECT_EQ(ok({"assign", "9号柜", "--number", "3-107"}), "已把 1 条试验指定给试品“9号柜”\n");
    // Re-claiming "3-" brings back only 3 tests, because 003-107 stays with 9号柜 through its hand
    // assignment.
    ok({"object", "set", "3号线B相", "--no-number", "3-"});
    EXPECT_EQ(ok({"object", "set", "3号线B相", "--number", "3-"}),
              "已更改试品“3号线B相”；新认领的编号使已有试验中 3 条归入它\n");
    // 9号柜 holds its four 9- tests plus 003-107, making 5.
    EXPECT_EQ(count({"list", "--object", "9号柜"}), 5u);
    EXPECT_EQ(count({"list", "--object", "3号线B相"}), 3u);
    // With --none, the filters pick the tests to release. Here that is only 9号柜's tests with that
    // outcome, one test.
    EXPECT_EQ(ok({"assign", "--none", "--object", "9号柜", "--outcome", "未找到谐振点"}),
              "已使 1 条试验不属于任何试品\n");
    // `--object ""` selects tests of no object: 36 less the 3 of 3号线B相 and the 4 still with 9号柜
    // leaves 29.
    EXPECT_EQ(count({"list", "--object", ""}), 36u - 3 - 4);
    // Moved from one object to another by the filter of the first.
    EXPECT_EQ(ok({"assign", "3号线B相", "--object", "9号柜", "--number", "9-136"}),
              "已把 1 条试验指定给试品“3号线B相”\n");
    EXPECT_EQ(count({"list", "--object", "3号线B相"}), 4u);

    // Refused before the archive is touched: no filter at all; --none or a name missing; both
    // given; two names; an unknown verdict; and --csv, which belongs to object list only.
    const QStringList wrong[] = {
        {"assign", "9号柜"},
        {"assign", "--none"},
        {"assign", "--number", "9-"},
        {"assign", "9号柜", "--none", "--number", "9-"},
        {"assign", "9号柜", "3号线B相", "--number", "9-"},
        {"assign", "9号柜", "--verdict", "好"},
        {"assign", "9号柜", "--csv"},
    };
    for (const QStringList& args : wrong) {
        const Finished run = rcparchive(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_NE(run.err.find("用法：rcparchive"), std::string::npos)
            << args.join(' ').toStdString();
    }
    // A target object the archive lacks is refused with status 2 and its name.
    const Finished unknown = rcparchive({"assign", "10号柜", "--number", "9-"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("档案中没有名为“10号柜”的试品"), std::string::npos) << unknown.err;
    // --all counts as a filter, so every test is released. The count in the reply is not fixed
    // here, only its start.
    EXPECT_TRUE(ok({"assign", "--none", "--all"}).starts_with("已使 "));
    // All 36 sample tests are now of no object.
    EXPECT_EQ(count({"list", "--object", ""}), 36u);
}

TEST_F(RcparchiveObjectsTest, ListFiltersByObjectAndVerdictAndEndsItsCsvWithThem) {
    // Today's lines: the columns of the objects, empty, taken off.
    std::vector<std::string> before = linesOf(ok({"list", "--csv"}));
    // Each of today's rows ends in two empty cells for object and verdict. Cutting at the last
    // comma twice removes them, and the header's two names likewise. So "...,backup,,\r" becomes
    // "...,backup".
    for (std::string& line : before) {
        ASSERT_TRUE(line.ends_with('\r')) << line;
        line.resize(line.rfind(','));
        line.resize(line.rfind(','));
    }
    addCircuitThree();
    // A name beginning with '=' checks that the object cell of list --csv is made inert (see
    // 005-115 below).
    ok({"object", "add", "=5号柜", "--number", "5-"});
    EXPECT_EQ(count({"list", "--object", "3号线B相"}), 4u);
    EXPECT_EQ(count({"list", "--verdict", "合格"}), 3u);
    EXPECT_EQ(count({"list", "--verdict", "不合格"}), 1u);
    EXPECT_EQ(count({"list", "--verdict", "无要求"}), 6u);
    // Filters combine: only tests that pass and ran in manual mode are counted.
    EXPECT_EQ(count({"list", "--verdict", "合格", "--mode", "手动方式"}), 1u);
    // Every circuit 3 test belongs to an object now, so asking for the ones of no object gives
    // none.
    EXPECT_EQ(count({"list", "--object", "", "--number", "3-"}), 0u);
    // 003-107 misses every requirement: an unfinished outcome, 0 kV, 0 s and 0 Hz. The reasons are
    // joined in this order after the object's name.
    EXPECT_EQ(lineOf(ok({"list", "--object", "3号线B相"}), "003-107"),
              "003-107  2026-11-18 10:20:09  自动方式  未找到谐振点  0.00HZ  0V  0.00kV  0.0A  "
              "0时0分0秒  100.0H  0.1uF  demo.rcp  3号线B相  "
              "不合格：试验未完成、电压不足、耐压时间不足、频率超出范围");
    // A test of no object ends its plain line at the backup's name, with no empty columns after
    // it.
    EXPECT_TRUE(lineOf(ok({"list"}), "001-101").ends_with("demo.rcp"));

    const std::vector<std::string> after = linesOf(ok({"list", "--csv"}));
    // Adding objects adds no rows; it only fills the two last cells.
    ASSERT_EQ(after.size(), before.size());
    const std::string header =
        "year,month,day,hour,minute,second,numberPart1,numberPart2,result,"
        "mode,frequency,lvOutput,testVoltage,lvCurrent,inductance,"
        "capacitance,holdHours,holdMinutes,holdSeconds,backup";
    EXPECT_EQ(before[0], header);
    EXPECT_EQ(after[0], header + ",试品,判定\r");
    // Today's columns as they were, the two new ones after them.
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Every row must begin with the same cells as before, and have exactly two more commas.
        // The names used here contain no commas.
        EXPECT_TRUE(after[i].starts_with(before[i] + ",")) << before[i] << "\n" << after[i];
        EXPECT_EQ(std::count(after[i].begin(), after[i].end(), ','),
                  std::count(before[i].begin(), before[i].end(), ',') + 2)
            << after[i];
    }
    // "003-108" becomes ",003,108,", the two adjacent number cells. The empty string returned when
    // nothing matches makes the ends_with checks fail.
    const auto csvLineOf = [&](const std::string& number) {
        const std::string parts = number.substr(0, 3) + "," + number.substr(4);
        const auto found = std::find_if(after.begin(), after.end(), [&](const std::string& l) {
            return l.find("," + parts + ",") != std::string::npos;
        });
        return found == after.end() ? std::string() : *found;
    };
    EXPECT_TRUE(csvLineOf("003-108").ends_with(",demo.rcp,3号线B相,合格\r"))
        << csvLineOf("003-108");
    EXPECT_TRUE(
        csvLineOf("003-107").ends_with(",demo.rcp,3号线B相,"
                                       "不合格：试验未完成、电压不足、耐压时间不足、"
                                       "频率超出范围\r"));
    // The '=' name appears in CSV with its apostrophe, like a typed text.
    EXPECT_TRUE(csvLineOf("005-115").ends_with(",demo.rcp,'=5号柜,无要求\r"));
    // A test of no object ends with two empty cells.
    EXPECT_TRUE(csvLineOf("001-101").ends_with(",demo.rcp,,\r"));

    // "3号线" is a group, not an object's name. --object matches names only, so it is refused rather
    // than listing nothing.
    const Finished unknown = rcparchive({"list", "--object", "3号线"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("档案中没有名为“3号线”的试品"), std::string::npos) << unknown.err;
}

TEST_F(RcparchiveObjectsTest, WrongObjectArgumentsEndWithStatusTwoAndChangeNothing) {
    // Refused cases include: a kind outside the accepted texts; 52500 kV (above 655.35); a claim
    // with no first part or no digits; --no-voltage or --name on add; set with nothing to change
    // or with contradicting pairs; and repeated or valueless options.
    const QStringList wrong[] = {
        {"object"},
        {"object", "show", "x"},
        {"object", "add"},
        {"object", "add", ""},
        {"object", "add", "x", "y"},
        {"object", "add", "x", "--kind", "cable"},
        {"object", "add", "x", "--kind"},
        {"object", "add", "x", "--voltage", "52.555"},
        {"object", "add", "x", "--voltage", "52,5"},
        {"object", "add", "x", "--voltage", "52500"},
        {"object", "add", "x", "--voltage", "1", "--voltage", "2"},
        {"object", "add", "x", "--time", "60:00"},
        {"object", "add", "x", "--time", "1:60:00"},
        {"object", "add", "x", "--frequency", "300-20"},
        {"object", "add", "x", "--frequency", "20~300"},
        {"object", "add", "x", "--number", "-345"},
        {"object", "add", "x", "--number", "abc"},
        {"object", "add", "x", "--no-voltage"},
        {"object", "add", "x", "--name", "y"},
        {"object", "set", "x"},
        {"object", "set", "x", "--voltage", "1", "--no-voltage"},
        {"object", "set", "x", "--frequency", "20-", "--no-frequency"},
        {"object", "set", "x", "--number", "3-", "--no-number", "3-"},
        {"object", "set", "x", "--name", ""},
        {"object", "remove"},
        {"object", "remove", "x", "--kind", "GIS"},
        {"object", "list", "x"},
        {"object", "list", "--csv", "--csv"},
        {"list", "--verdict", "合格：是"},
        {"list", "--object"},
        {"list", "--object", "a", "--object", "b"},
    };
    for (const QStringList& args : wrong) {
        const Finished run = rcparchive(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_NE(run.err.find("用法：rcparchive"), std::string::npos)
            << args.join(' ').toStdString() << ": " << run.err;
    }
    // No wrong command added anything.
    EXPECT_EQ(ok({"object", "list"}), "");
    // Refused as soon as two claims of its own overlap, before the archive is asked.
    const Finished own = rcparchive({"object", "add", "x", "--number", "3-", "--number", "3-108"});
    EXPECT_EQ(own.status, 2);
    // Claims inside one command are compared during parsing, so the overlap is named without any
    // object being made.
    EXPECT_NE(own.err.find("试验编号 3-108 与试品“x”认领的 3- 重叠"), std::string::npos) << own.err;
    EXPECT_EQ(ok({"object", "list"}), "");
}

TEST_F(RcparchiveObjectsTest, TheUsageTellsTheObjectCommands) {
    QProcess process;
    // No --archive is given: the help is printed without any archive in the scratch folder.
    process.start(RCPARCHIVE, {"--help"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string usage = process.readAllStandardOutput().toStdString();
    for (const char* told :
         {"object add 名称", "object set 名称", "object remove 名称", "object list [--csv]",
          "assign 名称|--none", "--verdict 判定", "（默认：其他）", "--all"}) {
        EXPECT_NE(usage.find(told), std::string::npos) << told;
    }
}

}  // namespace
}  // namespace velmora
