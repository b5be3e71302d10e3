// rcparchive's options of objects and of list's filters, read before the archive is opened.
#include <QDate>

#include <algorithm>

#include "cli/rcparchive_objects.h"
#include "record/csv_field.h"
#include "record/record_texts.h"
#include "system/shown_text.h"

namespace velmora {
namespace {

// The code of a text as the list shows it: its index in `texts`.
template <std::size_t count>
std::optional<int> codeOf(const std::array<std::string_view, count>& texts,
                          const std::string& text) {
    // Linear search for an exact match. The position of the first match is the code, so the order
    // of `texts` fixes the codes, and a text that differs even by a blank gives nullopt.
    const auto found = std::find(texts.begin(), texts.end(), text);
    if (found == texts.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - texts.begin());
}

// Puts "、" between items and " 或 " before the last. With three kinds A, B and C this gives "A、B 或
// C"; with one kind it gives that kind alone.
std::string kindsText() {
    std::string text;
    for (std::size_t k = 0; k < testObjectKinds.size(); ++k) {
        text += k == 0 ? "" : k + 1 == testObjectKinds.size() ? " 或 " : "、";
        text += testObjectKinds[k];
    }
    return text;
}

// A value option of object add and set: its text, or a message in `error`.
struct ValueTaker {
    // The index and the error are references to the caller's own variables. Taking a value moves
    // the caller's i onto it, and a missing value leaves its message in the caller's error.
    std::span<const std::string> args;
    std::size_t& i;
    std::string& error;

    std::optional<QString> operator()(const std::string& option) const {
        // The option is the last argument, so no value follows: i is left unchanged and nullopt is
        // returned.
        if (i + 1 >= args.size()) {
            error = option + " 需要一个值";
            return std::nullopt;
        }
        return QString::fromStdString(args[++i]);
    }
};

// Takes one option of object add or set at args[i]; false with `error` set when it is none or
// its value is wrong.
bool takeObjectOption(std::span<const std::string> args, std::size_t& i, ObjectArguments& p,
                      std::string& error) {
    const std::string& arg = args[i];
    // --name and the --no-* options are taken only under set; under add they fall through to the
    // final "not accepted" error.
    const bool set = p.subcommand == "set";
    const ValueTaker value{args, i, error};
    // Each single-valued option may appear once; `part` is an optional already filled by an
    // earlier occurrence of that option.
    const auto once = [&](auto& part) {
        if (part) {
            error = arg + " 只能给出一次";
            return false;
        }
        return true;
    };
    if (arg == "--kind" || arg == "--location" || arg == "--group" || arg == "--note" ||
        (set && arg == "--name")) {
        // `part` binds by reference to the chosen member of p, so assigning through it fills that
        // field. The final branch, newName, is reached only for --name under set.
        auto& part = arg == "--kind"       ? p.kind
                     : arg == "--location" ? p.location
                     : arg == "--group"    ? p.group
                     : arg == "--note"     ? p.note
                                           : p.newName;
        // The order matters: once checks the field before value() overwrites it, and value() moves
        // i past the option's value.
        if (!once(part) || !(part = value(arg))) {
            return false;
        }
        // The kind must equal one of testObjectKinds exactly as written.
        if (arg == "--kind" && !codeOf(testObjectKinds, part->toStdString())) {
            error = "--kind 需要 " + kindsText();
            return false;
        }
        // Only a name that is blank after trimming is refused; the name is stored untrimmed.
        if (arg == "--name" && part->trimmed().isEmpty()) {
            error = "--name 需要新的试品名称";
            return false;
        }
        return true;
    }
    if (arg == "--voltage") {
        const auto text = value(arg);
        // Whichever check fails first keeps its own message. once and ValueTaker set error
        // themselves, so the general hint here is used only when parsing the value fails.
        if (!once(p.voltage) || !text || !(p.voltage = parseHundredths(*text))) {
            error = error.empty() ? "--voltage 需要最低试验电压的千伏数，如 52.5（至多两位小数，"
                                    "不超过 655.35）"
                                  : error;
            return false;
        }
        return true;
    }
    if (arg == "--time") {
        const auto text = value(arg);
        if (!once(p.holdSeconds) || !text || !(p.holdSeconds = parseHoldTime(*text))) {
            error = error.empty() ? "--time 需要写成 时:分:秒 的最短耐压时间，如 1:00:00 或 0:15:00"
                                  : error;
            return false;
        }
        return true;
    }
    if (arg == "--frequency") {
        const auto text = value(arg);
        if (!once(p.frequency) || !text || !(p.frequency = parseFrequencyRange(*text))) {
            error = error.empty()
                        ? "--frequency 需要频率范围的赫兹数，如 20-300、20.5-300、20-（只有"
                          "下限）或 -300（只有上限），下限不大于上限，不超过 655.35"
                        : error;
            return false;
        }
        return true;
    }
    // --number may be repeated, each claim being appended; --no-number is taken only under set.
    if (arg == "--number" || (set && arg == "--no-number")) {
        const auto text = value(arg);
        const auto claim = text ? parseNumberClaim(*text) : std::nullopt;
        if (!claim) {
            error = error.empty()
                        ? arg + " 需要试验编号：12-345（两部分）或 12-（第一部分的全部编号）"
                        : error;
            return false;
        }
        auto& own = arg == "--number" ? p.numbers : p.noNumbers;
        const auto& other = arg == "--number" ? p.noNumbers : p.numbers;
        // The same claim in both lists is refused, whichever of the two comes second. A repeat
        // within one list is appended again; adding and setting skip such repeats later.
        if (std::find(other.begin(), other.end(), *claim) != other.end()) {
            error =
                "试验编号 " + claim->text().toStdString() + " 不能既给 --number 又给 --no-number";
            return false;
        }
        own.push_back(*claim);
        return true;
    }
    // Under set these are the three clearing flags. A second occurrence of a flag, any unknown
    // option, and any clearing flag under add all reach the error below.
    bool* clear = !set                      ? nullptr
                  : arg == "--no-voltage"   ? &p.noVoltage
                  : arg == "--no-time"      ? &p.noTime
                  : arg == "--no-frequency" ? &p.noFrequency
                                            : nullptr;
    if (clear != nullptr && !*clear) {
        *clear = true;
        return true;
    }
    error = "object " + p.subcommand + " 不接受参数：" + arg;
    return false;
}

}  // namespace

// Splits on '-' and needs exactly two parts, at most one of them empty. "20-300" gives both ends,
// "20-" only min, "-300" only max. "-", "20" and "1-2-3" give nullopt.
std::optional<FrequencyRange> parseFrequencyRange(const QString& text) {
    const QStringList parts = text.trimmed().split('-');
    if (parts.size() != 2 || (parts[0].isEmpty() && parts[1].isEmpty())) {
        return std::nullopt;
    }
    FrequencyRange range;
    for (int end = 0; end < 2; ++end) {
        if (parts[end].isEmpty()) {
            continue;
        }
        // No blanks inside: "20 - 300" is written "20-300".
        if (parts[end] != parts[end].trimmed()) {
            return std::nullopt;
        }
        (end == 0 ? range.min : range.max) = parseHundredths(parts[end]);
        if (!(end == 0 ? range.min : range.max)) {
            return std::nullopt;
        }
    }
    // Equal ends pass, so "300-300" is accepted; only min above max is refused.
    if (range.min && range.max && *range.min > *range.max) {
        return std::nullopt;
    }
    return range;
}

// The text goes through inertCellText before CSV quoting.
std::string typedTextCsvField(const std::string& text) {
    return csvField(inertCellText(text));
}

bool isObjectCommand(const std::string& command) {
    return command == "object" || command == "assign";
}

// Returns taken, wrong with `error` set, or notOne when arg is no filter option. A second --mode,
// --outcome, --object or --verdict also gives notOne, while --from, --to and --number may repeat,
// the last one winning.
FilterOption takeFilterOption(std::span<const std::string> args, std::size_t& i,
                              RecordFilter& filter, std::string& error) {
    const std::string& arg = args[i];
    // Moves i onto the value only when a value exists; a missing value leaves i at the option.
    const auto value = [&]() -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            return std::nullopt;
        }
        return args[++i];
    };
    if (arg == "--from" || arg == "--to") {
        const auto text = value();
        // Exactly YYYY-MM-DD: Qt's ISO reading would also take 2026/11/18 and a time.
        const QDate day =
            text ? QDate::fromString(QString::fromStdString(*text), QStringLiteral("yyyy-MM-dd"))
                 : QDate();
        // A missing value gives a default QDate, which is invalid, so it ends here just as a bad
        // date does.
        if (!day.isValid()) {
            error = arg + " 需要写成 YYYY-MM-DD 的日期";
            return FilterOption::wrong;
        }
        (arg == "--from" ? filter.from : filter.to) = day;
        return FilterOption::taken;
    }
    if (arg == "--number") {
        const auto text = value();
        const auto number = text ? parseNumberQuery(QString::fromStdString(*text)) : std::nullopt;
        if (!number) {
            error = "--number 需要试验编号，如 12-345、12 或 -345";
            return FilterOption::wrong;
        }
        filter.numberPart1 = number->part1;
        filter.numberPart2 = number->part2;
        return FilterOption::taken;
    }
    if (arg == "--mode" && !filter.mode) {
        const auto text = value();
        // The stored code is the text's index in modeTexts.
        if (!(filter.mode = text ? codeOf(modeTexts, *text) : std::nullopt)) {
            error = "--mode 需要“自动方式”或“手动方式”";
            return FilterOption::wrong;
        }
        return FilterOption::taken;
    }
    if (arg == "--outcome" && !filter.outcome) {
        const auto text = value();
        if (!(filter.outcome = text ? codeOf(outcomeTexts, *text) : std::nullopt)) {
            error = "--outcome 需要“试验完成”、“未找到谐振点”或“升压不成功”";
            return FilterOption::wrong;
        }
        return FilterOption::taken;
    }
    // The text is stored even when it is empty.
    if (arg == "--object" && !filter.object) {
        // An empty name asks for the tests of no object.
        const auto text = value();
        if (!text) {
            error = "--object 需要试品名称（空的名称指不属于任何试品的试验）";
            return FilterOption::wrong;
        }
        filter.object = QString::fromStdString(*text);
        return FilterOption::taken;
    }
    if (arg == "--verdict" && !filter.verdict) {
        const auto text = value();
        if (!(filter.verdict =
                  text ? parseVerdictKind(QString::fromStdString(*text)) : std::nullopt)) {
            error = "--verdict 需要“合格”、“不合格”或“无要求”";
            return FilterOption::wrong;
        }
        return FilterOption::taken;
    }
    return FilterOption::notOne;
}

// Under object the first argument must be the subcommand; assign has none, and its subcommand
// stays empty. An argument without a leading '-' is the name, and at most one name is allowed.
// Options are handed to list, assign or add/set handling by command.
std::optional<ObjectArguments> parseObjectArguments(const std::string& command,
                                                    std::span<const std::string> args,
                                                    std::string& error) {
    ObjectArguments p;
    p.command = command;
    std::size_t i = 0;
    if (command == "object") {
        if (args.empty() ||
            (args[0] != "add" && args[0] != "set" && args[0] != "remove" && args[0] != "list")) {
            error = "object 需要 add、set、remove 或 list";
            return std::nullopt;
        }
        p.subcommand = args[i++];
    }
    bool named = false;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with('-')) {
            if (named || p.subcommand == "list") {
                error = (command == "assign" ? command : "object " + p.subcommand) +
                        " 不接受参数：" + arg;
                return std::nullopt;
            }
            p.name = QString::fromStdString(arg);
            named = true;
        } else if (p.subcommand == "list") {
            if (arg != "--csv" || p.csv) {
                error = "object list 不接受参数：" + arg;
                return std::nullopt;
            }
            p.csv = true;
        } else if (command == "assign") {
            // --none and --all are each taken once. --all only marks the command as filtered
            // without adding a condition. A repeat goes to takeFilterOption, which returns notOne.
            if ((arg == "--none" && !p.none) || (arg == "--all" && !p.filtered)) {
                (arg == "--none" ? p.none : p.filtered) = true;
                continue;
            }
            // On wrong, takeFilterOption has set the message already; only notOne gets the "not
            // accepted" message here.
            const FilterOption taken = takeFilterOption(args, i, p.filter, error);
            if (taken == FilterOption::notOne) {
                error = "assign 不接受参数：" + arg;
            }
            if (taken != FilterOption::taken) {
                return std::nullopt;
            }
            p.filtered = true;
        } else if (p.subcommand == "remove" || !takeObjectOption(args, i, p, error)) {
            if (error.empty()) {
                error = "object remove 不接受参数：" + arg;
            }
            return std::nullopt;
        }
    }
    if (command == "assign") {
        // Exactly one of a name or --none is needed: named == p.none is true both when neither is
        // given and when both are.
        if (named == p.none) {
            error = "assign 需要一个试品名称，或者 --none（不属于任何试品），二者取一";
            return std::nullopt;
        }
        if (!p.filtered) {
            // Assigning the whole archive by a slip would undo every claim's work at once.
            error =
                "assign 至少需要一个筛选条件（与 list 的相同）；确实要指定档案中的全部试验时"
                "给出 --all";
            return std::nullopt;
        }
    } else if (p.subcommand != "list" && (!named || p.name.trimmed().isEmpty())) {
        error = "object " + p.subcommand + " 需要试品名称";
        return std::nullopt;
    }
    // Only set can reach this, since the --no-* options are taken only under set.
    if ((p.voltage && p.noVoltage) || (p.holdSeconds && p.noTime) ||
        (p.frequency && p.noFrequency)) {
        error = "同一项要求不能既给出又清除（如 --voltage 与 --no-voltage）";
        return std::nullopt;
    }
    // A set that changes nothing is refused rather than written back unchanged.
    if (p.subcommand == "set" && !p.kind && !p.location && !p.group && !p.note && !p.newName &&
        !p.voltage && !p.holdSeconds && !p.frequency && !p.noVoltage && !p.noTime &&
        !p.noFrequency && p.numbers.empty() && p.noNumbers.empty()) {
        error = "object set 没有给出要更改的内容";
        return std::nullopt;
    }
    return p;
}

}  // namespace velmora
