/*
 * Carries out the object and assign commands on an open Archive, with arguments already checked by
 * parseObjectArguments. runObjectCommand picks a handler by command, then by subcommand: list,
 * add, set, remove or assign. Each handler reads or changes the archive through Archive's methods
 * and writes either a listing or one report line to `out`. Mistakes an operator can correct are
 * thrown as OperatorFailure before the archive is changed, and otherwise each handler returns
 * archiveOk. New number claims are checked for overlap only against the same object's other
 * claims.
 */
#include "cli/rcparchive_objects.h"

#include <algorithm>

#include "archive/archive.h"
#include "cli/rcparchive.h"
#include "record/csv_field.h"
#include "record/record_texts.h"
#include "system/operator_failure.h"
#include "system/shown_text.h"

namespace velmora {
namespace {

// Wraps a name in the full-width quotation marks used in every message.
std::string quoted(const QString& name) {
    return "“" + name.toStdString() + "”";
}

// The separator goes only between claims; an empty vector gives an empty string.
std::string claimsText(const std::vector<NumberClaim>& claims, const char* separator) {
    std::string text;
    for (const NumberClaim& claim : claims) {
        text += (text.empty() ? "" : separator) + claim.text().toStdString();
    }
    return text;
}

// "003-107 2026-11-18 10:20:09" for the list of objects; empty for no test.
std::pair<std::string, std::string> lastTestTexts(const std::optional<ArchivedRecord>& last) {
    // When there is no last test, or its raw record does not decode, both texts are empty. The CSV
    // cells then stay empty and the plain listing omits the recent-test part.
    if (!last) {
        return {};
    }
    ArchivedRecordDecoder decoder;
    const std::optional<TestRecord> r = decoder.decode(last->raw);
    if (!r) {
        return {};
    }
    using C = Column;
    // The time is joined from the decoded column texts as they are; nothing here pads them.
    return {testNumberText(*r), (*r)[C::year] + "-" + (*r)[C::month] + "-" + (*r)[C::day] + " " +
                                    (*r)[C::hour] + ":" + (*r)[C::minute] + ":" + (*r)[C::second]};
}

int listObjects(Archive& archive, bool csv, std::ostream& out) {
    const std::vector<TestObjectSummary> objects = archive.testObjects();
    // The header is written once, with CRLF line ends and the columns in the order written below.
    if (csv) {
        out << "name,kind,location,group,note,minVoltage,minHoldTime,minFrequency,maxFrequency,"
               "numbers,tests,lastTestNumber,lastTestTime,lastVerdict\r\n";
    }
    for (const TestObjectSummary& summary : objects) {
        const TestObject& o = summary.object;
        const TestRequirement& r = o.requirement;
        const auto [number, time] = lastTestTexts(summary.lastTest);
        if (csv) {
            // An absent requirement gives an empty cell rather than a zero.
            const auto optional = [](const std::optional<qint64>& value, auto text) {
                return value ? text(*value).toStdString() : std::string();
            };
            // Free texts go through typedTextCsvField, claims and verdict through plain csvField,
            // and the count, number and time are written as they are.
            out << typedTextCsvField(o.name.toStdString()) << ','
                << typedTextCsvField(o.kind.toStdString()) << ','
                << typedTextCsvField(o.location.toStdString()) << ','
                << typedTextCsvField(o.group.toStdString()) << ','
                << typedTextCsvField(o.note.toStdString()) << ','
                << optional(r.minVoltage, hundredthsText) << ','
                << optional(r.minHoldSeconds, [](qint64 s) { return holdTimeText(s); }) << ','
                << optional(r.minFrequency, hundredthsText) << ','
                << optional(r.maxFrequency, hundredthsText) << ','
                << csvField(claimsText(o.claims, " ")) << ',' << summary.tests << ',' << number
                << ',' << time << ',' << csvField(summary.lastVerdict.toStdString()) << "\r\n";
            continue;
        }
        // The kind is always shown; location and group only when they are not empty.
        out << visibleText(o.name.toStdString()) << "  " << o.kind.toStdString();
        if (!o.location.isEmpty()) {
            out << "  地点：" << visibleText(o.location.toStdString());
        }
        if (!o.group.isEmpty()) {
            out << "  组：" << visibleText(o.group.toStdString());
        }
        out << "  要求：" << requirementText(r).toStdString() << "  编号："
            << (o.claims.empty() ? std::string("无") : claimsText(o.claims, "、")) << "  试验："
            << summary.tests;
        if (!number.empty()) {
            out << "  最近：" << number << ' ' << time << ' ' << summary.lastVerdict.toStdString();
        }
        out << '\n';
    }
    return archiveOk;
}

// Claims of the object of `name` that overlap `claim` but are not it: a second, wider or
// narrower claim of the same numbers is a slip; the same claim again changes nothing.
void requireNoOverlapWithin(const std::vector<NumberClaim>& claims, const NumberClaim& claim,
                            const QString& name) {
    // An identical claim is allowed here; the callers skip appending it again.
    for (const NumberClaim& held : claims) {
        if (held != claim && held.overlaps(claim)) {
            throw OperatorFailure("试验编号 " + claim.text().toStdString() + " 与试品" +
                                  quoted(name) + "认领的 " + held.text().toStdString() +
                                  " 重叠；请先用 --no-number 去掉其中一个");
        }
    }
}

// Clearing the frequency drops both ends. A new --frequency replaces both ends, so "20-" leaves
// max empty even if a max was set before.
void applyRequirement(const ObjectArguments& a, TestRequirement& r) {
    if (a.noVoltage) {
        r.minVoltage.reset();
    }
    if (a.noTime) {
        r.minHoldSeconds.reset();
    }
    if (a.noFrequency) {
        r.minFrequency.reset();
        r.maxFrequency.reset();
    }
    if (a.voltage) {
        r.minVoltage = a.voltage;
    }
    if (a.holdSeconds) {
        r.minHoldSeconds = a.holdSeconds;
    }
    if (a.frequency) {
        r.minFrequency = a.frequency->min;
        r.maxFrequency = a.frequency->max;
    }
}

// Only texts given on the command line overwrite the object's; a given empty text overwrites with
// empty.
void applyTexts(const ObjectArguments& a, TestObject& o) {
    for (auto [given, part] : {std::pair{&a.kind, &o.kind}, std::pair{&a.location, &o.location},
                               std::pair{&a.group, &o.group}, std::pair{&a.note, &o.note}}) {
        if (*given) {
            *part = **given;
        }
    }
}

// The kind defaults to the last of testObjectKinds unless --kind is given. Claims are checked
// against those already collected, so "12-" together with "12-345" in one add throws, while a
// repeated claim is kept once.
int addObject(Archive& archive, const ObjectArguments& a, std::ostream& out) {
    TestObject object;
    object.name = a.name;
    object.kind = QString::fromUtf8(testObjectKinds.back());
    applyTexts(a, object);
    applyRequirement(a, object.requirement);
    for (const NumberClaim& claim : a.numbers) {
        requireNoOverlapWithin(object.claims, claim, a.name);
        if (std::find(object.claims.begin(), object.claims.end(), claim) == object.claims.end()) {
            object.claims.push_back(claim);
        }
    }
    const qint64 taken = archive.addTestObject(object);
    out << "已添加试品" << quoted(a.name) << "；已有试验中 " << taken << " 条归入它\n";
    return archiveOk;
}

// Never returns an empty optional; a missing object throws instead.
std::optional<TestObject> existing(Archive& archive, const QString& name) {
    std::optional<TestObject> object = archive.testObject(name);
    if (!object) {
        throw OperatorFailure("档案中没有名为" + quoted(name) + "的试品");
    }
    return object;
}

int setObject(Archive& archive, const ObjectArguments& a, std::ostream& out) {
    // Removals are applied before additions, so --no-number 12- with --number 12-345 narrows a
    // claim in one call.
    TestObject changed = *existing(archive, a.name);
    if (a.newName) {
        changed.name = *a.newName;
    }
    applyTexts(a, changed);
    applyRequirement(a, changed.requirement);
    for (const NumberClaim& claim : a.noNumbers) {
        const auto held = std::find(changed.claims.begin(), changed.claims.end(), claim);
        if (held == changed.claims.end()) {
            throw OperatorFailure(
                "试品" + quoted(a.name) + "没有认领试验编号 " + claim.text().toStdString() +
                "（它认领的是：" +
                (changed.claims.empty() ? std::string("无") : claimsText(changed.claims, "、")) +
                "）");
        }
        changed.claims.erase(held);
    }
    for (const NumberClaim& claim : a.numbers) {
        requireNoOverlapWithin(changed.claims, claim, a.name);
        if (std::find(changed.claims.begin(), changed.claims.end(), claim) ==
            changed.claims.end()) {
            changed.claims.push_back(claim);
        }
    }
    // The object is looked up by its old name, while `changed` carries the new one when --name was
    // given.
    const qint64 taken = archive.changeTestObject(a.name, changed);
    out << "已更改试品" << quoted(changed.name) << "；新认领的编号使已有试验中 " << taken
        << " 条归入它\n";
    return archiveOk;
}

int removeObject(Archive& archive, const ObjectArguments& a, std::ostream& out) {
    // Existence is checked first so that a missing name gets the operator message; the tests are
    // counted before removal so the report can give their number.
    existing(archive, a.name);
    RecordFilter its;
    its.object = a.name;
    const qint64 tests = archive.countRecords(its);
    archive.removeTestObject(a.name);
    out << "已删除试品" << quoted(a.name) << "；它的 " << tests << " 条试验不再属于任何试品\n";
    return archiveOk;
}

int assign(Archive& archive, const ObjectArguments& a, std::ostream& out) {
    // A filter naming an object that does not exist throws before any test is changed.
    requireObjectOfFilter(archive, a.filter);
    if (a.none) {
        const qint64 count = archive.assignTests(a.filter, std::nullopt);
        out << "已使 " << count << " 条试验不属于任何试品\n";
    } else {
        existing(archive, a.name);
        const qint64 count = archive.assignTests(a.filter, a.name);
        out << "已把 " << count << " 条试验指定给试品" << quoted(a.name) << '\n';
    }
    return archiveOk;
}

}  // namespace

// Every object subcommand except list changes the archive; assign has an empty subcommand and so
// counts as changing it too.
bool changesArchive(const ObjectArguments& arguments) {
    return arguments.subcommand != "list";
}

bool makesArchive(const ObjectArguments& arguments) {
    return arguments.subcommand == "add";
}

// An empty object name asks for tests of no object and is not looked up.
void requireObjectOfFilter(Archive& archive, const RecordFilter& filter) {
    if (filter.object && !filter.object->isEmpty() && !archive.testObject(*filter.object)) {
        throw OperatorFailure("档案中没有名为" + quoted(*filter.object) + "的试品");
    }
}

// The error stream is unused. A subcommand other than add, set or remove falls through to the
// listing.
int runObjectCommand(Archive& archive, const ObjectArguments& arguments, std::ostream& out,
                     std::ostream&) {
    if (arguments.command == "assign") {
        return assign(archive, arguments, out);
    }
    if (arguments.subcommand == "add") {
        return addObject(archive, arguments, out);
    }
    if (arguments.subcommand == "set") {
        return setObject(archive, arguments, out);
    }
    if (arguments.subcommand == "remove") {
        return removeObject(archive, arguments, out);
    }
    return listObjects(archive, arguments.csv, out);
}

}  // namespace velmora
