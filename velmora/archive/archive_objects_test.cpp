// Test objects, their claims and the verdict of every test, on both engines.
#include <gtest/gtest.h>

#include <map>

#include "archive/archive_cases_test_support.h"
#include "archive/archive_merge.h"
#include "archive/archive_schema.h"
#include "archive/import_archiving.h"
#include "archive/test_object.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// minuteSecond lets two tests share a number and still be separate records, as 12-345 does twice
// below.
RecordFields test(int part1, int part2, std::uint16_t minuteSecond = 3015) {
    RecordFields fields;
    fields.numberPart1 = static_cast<std::uint16_t>(part1);
    fields.numberPart2 = static_cast<std::uint16_t>(part2);
    fields.minuteSecond = minuteSecond;
    return fields;
}

// Builds an object with a valid kind and a location, leaving group and note empty.
TestObject object(const QString& name, std::vector<NumberClaim> claims,
                  TestRequirement requirement = {}) {
    return {name,        QStringLiteral("电缆"), QStringLiteral("一号站"), {}, {},
            requirement, std::move(claims)};
}

// Dereferences the parse result, so it is only for texts that parse.
NumberClaim claim(const char* text) {
    return *parseNumberClaim(QString::fromUtf8(text));
}

class TestObjectCases : public ArchiveCases {
  protected:
    // Each test's number ("12-345") and its object's name, by number, for the tests a filter
    // selects.
    static std::map<QString, QString> objectsOf(Archive& archive, const RecordFilter& filter = {}) {
        std::map<QString, QString> objects;
        ArchivedRecordDecoder decoder;
        for (const ArchivedRecord& record :
             archive.findRecords(filter, {RecordOrderKey::number, false}, {}, 1000)) {
            const TypedFields fields = typedFields(*decoder.decode(record.raw));
            objects[QStringLiteral("%1-%2").arg(fields.numberPart1).arg(fields.numberPart2)] =
                record.objectName;
        }
        return objects;
    }

    // Returns the refusal message, or "nothing refused" when no OperatorFailure is thrown, so
    // comparing with an expected message also fails when nothing was refused.
    static std::string refusal(const std::function<void()>& change) {
        try {
            change();
        } catch (const OperatorFailure& failure) {
            return failure.what();
        }
        return "nothing refused";
    }
};

TEST(NumberClaims, AreReadAsTypedAndOverlapOnlyWhereANumberFallsUnderBoth) {
    // Surrounding spaces and leading zeros are accepted; a trailing dash with nothing after it
    // yields a whole-first-part claim.
    EXPECT_EQ(parseNumberClaim(" 012-345 "), (NumberClaim{12, 345}));
    EXPECT_EQ(parseNumberClaim("12-"), (NumberClaim{12, std::nullopt}));
    // Each of these texts parses to nothing.
    for (const char* refused : {"", "-345", "12-3456", "a-1", "12-34-5", "1000-"}) {
        EXPECT_FALSE(parseNumberClaim(refused)) << refused;
    }
    EXPECT_EQ(claim("12-345").text(), "12-345");
    EXPECT_EQ(claim("12-").text(), "12-");

    struct Pair {
        const char* a;
        const char* b;
        bool overlap;
    };
    // Overlap is checked in both orders, so it must be symmetric.
    for (const Pair& pair : {Pair{"12-345", "12-345", true}, Pair{"12-", "12-345", true},
                             Pair{"12-", "12-", true}, Pair{"12-345", "12-346", false},
                             Pair{"12-", "13-", false}, Pair{"12-345", "13-345", false}}) {
        EXPECT_EQ(claim(pair.a).overlaps(claim(pair.b)), pair.overlap) << pair.a << pair.b;
        EXPECT_EQ(claim(pair.b).overlaps(claim(pair.a)), pair.overlap) << pair.a << pair.b;
    }
}

// Every reason alone and together, against each part of a requirement set alone or with the
// others, in the record's own units (a hundredth below the limit fails, the limit itself holds).
TEST(Verdicts, NameEveryReasonInOrder) {
    // full requires voltage 5000, hold 3600 and frequency from 2000 to 30000. good has outcome 0
    // and meets every lower limit exactly.
    const TestRequirement full{5000, 3600, 2000, 30000};
    const VerdictValues good{0, 5000, 3600, 2000};
    struct Case {
        const char* what;
        TestRequirement requirement;
        VerdictValues test;
        const char* verdict;
    };
    // A non-zero or empty outcome gives "not completed". Reasons are listed in a fixed order,
    // joined by 、.
    const Case cases[] = {
        {"nothing required", {}, {1, 0, 0, 0}, "无要求"},
        {"every limit met exactly", full, good, "合格"},
        {"upper frequency met exactly", full, {0, 5000, 3600, 30000}, "合格"},
        {"not completed", full, {1, 5000, 3600, 2000}, "不合格：试验未完成"},
        {"empty outcome", full, {std::nullopt, 5000, 3600, 2000}, "不合格：试验未完成"},
        {"voltage a hundredth low", full, {0, 4999, 3600, 2000}, "不合格：电压不足"},
        {"a second short", full, {0, 5000, 3599, 2000}, "不合格：耐压时间不足"},
        {"frequency below", full, {0, 5000, 3600, 1999}, "不合格：频率超出范围"},
        {"frequency above", full, {0, 5000, 3600, 30001}, "不合格：频率超出范围"},
        {"everything",
         full,
         {2, 1, 1, 1},
         "不合格：试验未完成、电压不足、耐压时间不足、频率超出范围"},
        {"not completed and low", full, {1, 10, 3600, 2000}, "不合格：试验未完成、电压不足"},
        {"voltage only required", {5000, {}, {}, {}}, {0, 5000, 1, 1}, "合格"},
        {"time only required", {{}, 60, {}, {}}, {0, 0, 59, 0}, "不合格：耐压时间不足"},
        {"maximum frequency only", {{}, {}, {}, 30000}, {0, 0, 0, 30001}, "不合格：频率超出范围"},
        {"a part only, not completed", {5000, {}, {}, {}}, {2, 9000, 0, 0}, "不合格：试验未完成"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verdictOf(c.requirement, c.test).toStdString(), c.verdict) << c.what;
    }
}

// Claim 12-345 takes 2 tests, because two tests carry that number, and 13- takes 1. The later
// refusals must leave the content digest unchanged.
TEST_P(TestObjectCases, ClaimsTakeHeldAndNewTestsAndAnOverlapIsRefusedNamingItsObject) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup(
        "day1.rcp", {test(12, 345), test(12, 346), test(13, 1), test(14, 2), test(12, 345, 3016)}));
    ASSERT_TRUE(archive.holdsTestObjects());

    EXPECT_EQ(archive.addTestObject(object("3号线A相", {claim("12-345")})), 2);
    EXPECT_EQ(archive.addTestObject(object("3号线B相", {claim("13-")})), 1);
    const QByteArray before = contentDigest();
    const std::string said = refusal([&] {
        archive.addTestObject(object("3号线C相", {claim("14-2"), claim("12-")}));
    });
    EXPECT_EQ(said, "试验编号 12- 与试品“3号线A相”认领的 12-345 重叠，没有改动");
    // A duplicate name is refused even when the object brings no claims.
    EXPECT_EQ(refusal([&] { archive.addTestObject(object("3号线A相", {})); }),
              "档案中已有名为“3号线A相”的试品");
    EXPECT_EQ(contentDigest(), before);

    // An add, Velmora's import and a merge all go through the claims.
    archive.addBackupFile(backup("day2.rcp", {test(13, 7), test(15, 1)}));
    // day2 arrives through addBackupFile and day3 through archiveImportedFile. 13-7 and 13-8 still
    // reach 3号线B相 through its claim 13-, with no further call.
    ASSERT_EQ(archiveImportedFile(backup("day3.rcp", {test(13, 8)}), [this] { return location_; }),
              std::nullopt);
    const std::map<QString, QString> expected = {
        {"12-345", "3号线A相"}, {"12-346", ""}, {"13-1", "3号线B相"}, {"13-7", "3号线B相"},
        {"13-8", "3号线B相"},   {"14-2", ""},   {"15-1", ""}};
    std::map<QString, QString> found = objectsOf(archive);
    EXPECT_EQ(found, expected);

    RecordFilter ofB;
    ofB.object = QStringLiteral("3号线B相");
    EXPECT_EQ(archive.countRecords(ofB), 3);
    RecordFilter ofNone;
    // A null object name filters to tests with no object: 12-346, 14-2 and 15-1.
    ofNone.object = QString();
    EXPECT_EQ(archive.countRecords(ofNone), 3);

    // A claim dropped lets go of its tests; one added takes the held ones.
    TestObject b = *archive.testObject(QStringLiteral("3号线B相"));
    b.claims = {claim("13-7"), claim("15-")};
    // Swapping 13- for 13-7 and 15- releases 13-1 and 13-8, keeps 13-7 and takes 15-1. That gives
    // a count of 2 both for the call and for B's tests.
    EXPECT_EQ(archive.changeTestObject(QStringLiteral("3号线B相"), b), 2);
    EXPECT_EQ(archive.countRecords(ofB), 2);
    EXPECT_EQ(archive.testObject(QStringLiteral("3号线B相"))->claims, b.claims);
    EXPECT_TRUE(archive.check().problems.isEmpty())
        << archive.check().problems.join('\n').toStdString();
}

// 12-1 goes to 甲 by hand and 12-2 to no object by hand. 20-1 goes to 甲 by record id.
TEST_P(TestObjectCases, AHandAssignmentIsNeverUndoneByAClaim) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("day.rcp", {test(12, 1), test(12, 2), test(12, 3), test(20, 1)}));
    archive.addTestObject(object("甲", {}));
    archive.addTestObject(object("乙", {}));

    RecordFilter first;
    first.numberPart1 = 12;
    first.numberPart2 = 1;
    EXPECT_EQ(archive.assignTests(first, QStringLiteral("甲")), 1);
    first.numberPart2 = 2;
    EXPECT_EQ(archive.assignTests(first, std::nullopt), 1);  // none, by hand
    const std::vector<ArchivedRecord> twenty = archive.findRecords(
        [] {
            RecordFilter f;
            f.numberPart1 = 20;
            return f;
        }(),
        {}, {}, 1);
    EXPECT_EQ(archive.assignTests({twenty.front().id()}, QStringLiteral("甲")), 1);

    // 乙 claims all of 12: only the test the claims still decide is taken.
    TestObject yi = *archive.testObject(QStringLiteral("乙"));
    yi.claims = {claim("12-")};
    // Of the 12- tests, only 12-3 is neither hand-assigned nor held, so the call returns 1. The
    // later 12-4 is assigned when it is added.
    EXPECT_EQ(archive.changeTestObject(QStringLiteral("乙"), yi), 1);
    archive.addBackupFile(backup("later.rcp", {test(12, 4)}));
    const std::map<QString, QString> expected = {
        {"12-1", "甲"}, {"12-2", ""}, {"12-3", "乙"}, {"12-4", "乙"}, {"20-1", "甲"}};
    EXPECT_EQ(objectsOf(archive), expected);
    EXPECT_TRUE(archive.check().problems.isEmpty())
        << archive.check().problems.join('\n').toStdString();

    // Removing an object frees its tests for the claims of others.
    archive.removeTestObject(QStringLiteral("甲"));
    EXPECT_FALSE(archive.testObject(QStringLiteral("甲")));
    // 12-1 loses its hand mark and falls to 乙's 12- claim, while 20-1, which no claim covers, ends
    // with no object. 12-2 stays with no object by hand, because it never belonged to 甲.
    const std::map<QString, QString> afterRemoval = {
        {"12-1", "乙"}, {"12-2", ""}, {"12-3", "乙"}, {"12-4", "乙"}, {"20-1", ""}};
    EXPECT_EQ(objectsOf(archive), afterRemoval);
    EXPECT_TRUE(archive.check().problems.isEmpty())
        << archive.check().problems.join('\n').toStdString();
}

// The verdict a search filters by is the verdict the list shows, for every mix of values, and
// follows the requirement the moment it changes.
TEST_P(TestObjectCases, VerdictFiltersAgreeWithTheShownVerdictAndFollowTheRequirement) {
    // 3 outcomes × 2 voltages × 4 frequencies make 24 tests numbered 7-0 to 7-23. A lone 8-1 goes
    // to an object with no requirement.
    std::vector<RecordFields> tests;
    for (const std::uint8_t outcome : {0, 1, 9}) {
        for (const std::uint16_t voltage : {4999, 5000}) {
            for (const std::uint16_t frequency : {1999, 2000, 30000, 30001}) {
                RecordFields t = test(7, static_cast<int>(tests.size()));
                t.outcome = outcome;
                t.testVoltage = voltage;
                t.frequency = frequency;
                tests.push_back(t);
            }
        }
    }
    tests.push_back(test(8, 1));
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("mix.rcp", tests));
    archive.addTestObject(object("电缆一", {claim("7-")}, {5000, 330, 2000, 30000}));
    archive.addTestObject(object("电缆二", {claim("8-")}));

    // For each filter it also checks that countRecords agrees with the number of records
    // findRecords returns.
    const auto verdicts = [&](std::optional<VerdictKind> kind) {
        RecordFilter filter;
        filter.verdict = kind;
        std::map<QString, int> counted;
        for (const ArchivedRecord& r : archive.findRecords(filter, {}, {}, 1000)) {
            ++counted[r.verdict];
        }
        EXPECT_EQ(archive.countRecords(filter),
                  static_cast<qint64>(archive.findRecords(filter, {}, {}, 1000).size()));
        return counted;
    };
    const std::map<QString, int> all = verdicts(std::nullopt);
    // Only outcome 0 with voltage 5000 and frequency 2000 or 30000 passes, which gives 2. The 4
    // failing on all three counts are outcomes 1 and 9 at 4999 with 1999 or 30001.
    EXPECT_EQ(all.at("合格"), 2);
    EXPECT_EQ(all.at("无要求"), 1);
    EXPECT_EQ(all.at("不合格：试验未完成、电压不足、频率超出范围"), 4);
    EXPECT_EQ(all.at("不合格：电压不足"), 2);
    int failed = 0;
    for (const auto& [text, count] : verdicts(VerdictKind::failed)) {
        EXPECT_TRUE(text.startsWith("不合格：")) << text.toStdString();
        failed += count;
    }
    // Every 7- test but the 2 that pass fails, 24 - 2 = 22.
    EXPECT_EQ(failed, 22);
    EXPECT_EQ(verdicts(VerdictKind::passed), (std::map<QString, int>{{"合格", 2}}));
    EXPECT_EQ(verdicts(VerdictKind::noRequirement), (std::map<QString, int>{{"无要求", 1}}));

    TestObject cable = *archive.testObject(QStringLiteral("电缆一"));
    cable.requirement = {4999, {}, {}, {}};
    archive.changeTestObject(cable.name, cable);
    // With only voltage 4999 required, all 8 completed tests pass: outcome 0 × 2 voltages × 4
    // frequencies.
    EXPECT_EQ(verdicts(VerdictKind::passed), (std::map<QString, int>{{"合格", 8}}));
    cable.requirement = {};
    archive.changeTestObject(cable.name, cable);
    // With no requirement left, all 24 of 7- join 8-1, giving 25.
    EXPECT_EQ(verdicts(VerdictKind::noRequirement), (std::map<QString, int>{{"无要求", 25}}));
}

// An archive of schema 2 is upgraded by a program that may change it, and read as it is by one
// that may not: its tests listed with no object, and nothing written.
TEST_P(TestObjectCases, ASchema2ArchiveIsUpgradedOnlyWhereItMayBeChanged) {
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("old.rcp", {test(12, 1), test(12, 2)}));
    }
    // The archive is made with the current schema and then turned back to schema 2.
    executeAll(toSchemaVersion2());
    const QByteArray version2 = contentDigest();
    {
        // A read-only open must neither upgrade nor write; the digest comparison below confirms
        // this.
        Archive reading(location_, Archive::Access::readOnly);
        EXPECT_FALSE(reading.holdsTestObjects());
        EXPECT_EQ(reading.findRecords({}, {}, {}, 9).size(), 2U);
        RecordFilter ofSome;
        ofSome.object = QStringLiteral("甲");
        EXPECT_EQ(reading.countRecords(ofSome), 0);
        EXPECT_TRUE(reading.testObjects().empty());
    }
    EXPECT_EQ(contentDigest(), version2);

    Archive archive(location_, Archive::Access::existingOnly);
    EXPECT_TRUE(archive.holdsTestObjects());
    // Opening with existingOnly upgrades the archive, after which a claim of 12- takes both of its
    // tests.
    EXPECT_EQ(archive.addTestObject(object("甲", {claim("12-")})), 2);
    EXPECT_EQ(archive.check().schemaVersion, archiveSchemaVersion);
    EXPECT_TRUE(archive.check().problems.isEmpty())
        << archive.check().problems.join('\n').toStdString();
}

// Another archive's objects come by name with their claims and hand assignments; an object of the
// same name keeps this archive's requirement and says so; a repeated merge changes nothing more.
TEST_P(TestObjectCases, AMergeCarriesObjectsClaimsAndHandAssignments) {
    const ArchiveLocation field = ArchiveLocation::sqlite(path(scratch_.path() / "field.sqlite"));
    {
        Archive other(field, Archive::Access::createWhenMissing);
        other.addBackupFile(
            backup("field.rcp", {test(12, 1), test(12, 2), test(13, 1), test(14, 1)}));
        other.addTestObject(object("甲", {claim("12-")}, {5000, {}, {}, {}}));
        other.addTestObject(object("乙", {claim("13-"), claim("14-1")}));
        RecordFilter fourteen;
        fourteen.numberPart1 = 14;
        // 14-1 is claimed by 乙 but assigned by hand to 甲, and the merge must carry that over.
        other.assignTests(fourteen, QStringLiteral("甲"));
    }
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("office.rcp", {test(13, 1), test(13, 2)}));
    archive.addTestObject(object("甲", {}, {6000, {}, {}, {}}));
    archive.addTestObject(object("丙", {claim("13-2")}));

    QStringList notices;
    MergeWatch watch;
    watch.objectNotice = [&notices](const QString& notice) { notices << notice; };
    // 甲 keeps this archive's 6000 and reports the difference. 乙's 13- is refused for overlapping
    // 丙's 13-2, so 13-1 stays with no object; 乙 keeps only 14-1, and 14-1 goes to 甲 by hand.
    mergeArchive(archive, field, watch);
    EXPECT_EQ(notices.join('\n').toStdString(),
              "试品“甲”在两个档案中的要求不同，保留了本档案的要求\n"
              "试品“乙”认领的 13- 没有合并：试验编号 13- 与试品“丙”认领的 13-2 重叠，没有改动");
    const std::map<QString, QString> expected = {
        {"12-1", "甲"}, {"12-2", "甲"}, {"13-1", ""}, {"13-2", "丙"}, {"14-1", "甲"}};
    EXPECT_EQ(objectsOf(archive), expected);
    EXPECT_EQ(archive.testObject(QStringLiteral("甲"))->requirement.minVoltage, 6000);
    EXPECT_EQ(archive.testObject(QStringLiteral("乙"))->claims,
              std::vector<NumberClaim>{claim("14-1")});

    const QByteArray merged = contentDigest();
    notices.clear();
    // A second merge changes nothing but reports the same two notices again.
    mergeArchive(archive, field, watch);
    EXPECT_EQ(contentDigest(), merged);
    EXPECT_EQ(notices.size(), 2);
    EXPECT_TRUE(archive.check().problems.isEmpty())
        << archive.check().problems.join('\n').toStdString();
}

// Damage to objects, claims and assignments made behind the archive's back, one kind at a time.
TEST_P(TestObjectCases, CheckFindsDamagedAssignmentsAndClaims) {
    struct Damage {
        const char* name;
        QStringList statements;
        QString problem;
    };
    // Object ids are 1 for 甲 and 2 for 乙 from addTestObject, so 99 names no object. The overlap
    // inserts 12-9 for 乙 against 甲's 12-, and the bad frequency range hits both objects.
    const Damage damages[] = {
        {"object gone",
         {"UPDATE records SET object_id = 99 WHERE number_part1 = 12 AND number_part2 = 1"},
         "1 条记录所属的试品不存在"},
        {"claim not applied",
         {"UPDATE records SET object_id = NULL WHERE number_part1 = 12 AND number_part2 = 1"},
         "1 条记录所属的试品与认领其试验编号的试品不符"},
        {"hand mark",
         {"UPDATE records SET object_by_hand = 7 WHERE number_part2 = 2"},
         "1 条记录的人工指定标记无效"},
        {"claim of nobody",
         {"INSERT INTO number_claims (number_part1, number_part2, object_id) VALUES (30, 1, 99)"},
         "1 个认领的试验编号所属的试品不存在"},
        {"overlap",
         {"INSERT INTO number_claims (number_part1, number_part2, object_id) VALUES (12, 9, 2)"},
         "有 1 处认领的试验编号相互重叠"},
        {"requirement",
         {"UPDATE test_objects SET min_frequency = 5, max_frequency = 4"},
         "2 个试品的要求无效"},
    };
    for (const Damage& damage : damages) {
        // Each damage starts from a fresh archive that checks clean before the raw statements run.
        useNewArchive(damage.name);
        {
            Archive archive(location_, Archive::Access::createWhenMissing);
            archive.addBackupFile(backup("day.rcp", {test(12, 1), test(12, 2), test(13, 1)}));
            archive.addTestObject(object("甲", {claim("12-")}));
            archive.addTestObject(object("乙", {claim("13-1")}));
            ASSERT_TRUE(archive.check().problems.isEmpty()) << damage.name;
        }
        executeAll(damage.statements);
        const QStringList problems =
            Archive(location_, Archive::Access::existingOnly).check().problems;
        EXPECT_TRUE(problems.contains(damage.problem))
            << damage.name << ": " << problems.join('\n').toStdString();
    }
}

// Every TEST_P runs once on SQLite and once on PostgreSQL, named by engine.
INSTANTIATE_TEST_SUITE_P(Engines, TestObjectCases,
                         ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                             return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace velmora
