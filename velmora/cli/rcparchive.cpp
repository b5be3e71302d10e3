/*
 * Implements rcparchive. runRcparchive answers a lone --help or --version; otherwise
 * parseArguments builds an Arguments (command, operands, list filter, CSV flag). The archive is
 * then opened from --archive or from the configured location, and addFiles, mergeOther,
 * listRecords or checkArchive runs on it. Each of these returns an exit status, and written keeps
 * that status only if standard output flushes. An OperatorFailure while opening or working ends
 * the run with status 2. Failures of single files in add and merge are counted and give status 1.
 */
#include "cli/rcparchive.h"

#include <QDate>

#include <algorithm>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "cli/command_line.h"
#include "record/backup_import.h"
#include "record/csv_field.h"
#include "record/record_texts.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// Written whole for --help and after every argument error; its exit-status section describes the
// values runRcparchive returns.
const char* const usage =
    "用法：rcparchive [--archive 路径] add 文件|文件夹…\n"
    "      rcparchive [--archive 路径] list [--from 日期] [--to 日期] [--number 编号]\n"
    "                 [--mode 试验方式] [--outcome 试验情况] [--csv]\n"
    "      rcparchive [--archive 路径] check\n"
    "      rcparchive [--archive 路径] merge 其他档案\n"
    "      rcparchive --help | --version\n"
    "\n"
    "把触摸屏备份文件（.rcp）中的试验记录存入 Velmora 的试验记录档案（每次试验只存一次，\n"
    "不论有多少个备份文件含有它），并从档案中查找。\n"
    "\n"
    "  add [--] 文件|文件夹…\n"
    "                      添加备份文件；文件夹则添加其中及其下各层的全部 *.rcp 文件。每个文件\n"
    "                      要么整个存入，要么不存；以前添加过的文件（SHA-256 相同）跳过。损坏的\n"
    "                      文件存入损坏处之前的记录，与 Velmora 的记录列表相同。\n"
    "  list                列出档案中的记录，最早的试验在前：试验编号、日期和时间、试验方式、\n"
    "                      试验情况、谐振频率、低压输出、试验电压、低压电流、耐压时间、电感量、\n"
    "                      电容量（与 Velmora 显示的相同），以及最先带来这条记录的备份文件\n"
    "    --from 日期       只列出该日（YYYY-MM-DD）及以后的试验\n"
    "    --to 日期         只列出该日及以前的试验\n"
    "    --number 编号     试验编号：12-345 指两部分，12 或 12- 指第一部分，-345 指第二部分\n"
    "    --mode 试验方式   自动方式 或 手动方式\n"
    "    --outcome 试验情况\n"
    "                      试验完成、未找到谐振点 或 升压不成功\n"
    "    --csv             以 CSV 输出（UTF-8，RFC 4180，行尾 CR LF）：一行表头，然后每条记录的\n"
    "                      19 个显示文字（与 rcpdump --csv 相同）和备份文件名\n"
    "  check               检查档案的完整性和各项计数\n"
    "  merge [--] 其他档案\n"
    "                      把其他档案（例如现场笔记本电脑上的档案）的全部备份文件和记录\n"
    "                      并入本档案，保留每个备份文件的路径、大小、SHA-256、添加时间\n"
    "                      和添加人；本档案已有的备份文件（SHA-256 相同）跳过。每个备份\n"
    "                      文件单独存入：中断后再次运行即从中断处继续，结果与一次合并完\n"
    "                      的相同。其他档案只读取，不会改动。以 .conf 结尾的其他档案是写法\n"
    "                      与 velmora.conf 相同的配置文件，其 [archive] 节指明一个\n"
    "                      PostgreSQL 档案；否则是 SQLite 档案文件\n"
    "  --archive 路径      使用 SQLite 档案“路径”，而不是配置的档案（"
#ifdef _WIN32
    "%LOCALAPPDATA%\\velmora\\archive.sqlite）\n"
#else
    "~/.config/velmora/velmora.conf\n"
    "                      中指定的 PostgreSQL 数据库，否则 "
    "~/.local/share/velmora/archive.sqlite）\n"
#endif
    "\n"
    "退出状态：\n"
    "  0  add：每个文件都已存入或早已在档案中；merge：其他档案的每个备份文件都已并入或早已在\n"
    "     档案中；list：记录已列出；check：档案完好\n"
    "  1  add：有文件无法存入，或文件损坏、只存入了损坏处之前的记录（标准错误逐个说明）；\n"
    "     merge：其他档案中有残缺的备份文件没有并入（标准错误逐个说明）；\n"
    "     check：发现问题（标准输出逐条说明）\n"
    "  2  档案无法打开、不是试验记录档案、比本程序新或（对 add 和 merge）只读，与档案的连接断开了\n"
    "     （add 和 merge 就此停下），输出无法写出，或参数有误；merge：其他档案无法打开或不是\n"
    "     试验记录档案，或就是本档案\n";

// The --csv header must stay in step with each row: the record's columns from index 1 up, then the
// backup file's name.
const char* const csvColumnNames[] = {"year",        "month",       "day",         "hour",
                                      "minute",      "second",      "numberPart1", "numberPart2",
                                      "result",      "mode",        "frequency",   "lvOutput",
                                      "testVoltage", "lvCurrent",   "inductance",  "capacitance",
                                      "holdHours",   "holdMinutes", "holdSeconds", "backup"};

// The code of a record's text as the list shows it: its index in `texts`.
template <std::size_t count>
std::optional<int> codeOf(const std::array<std::string_view, count>& texts,
                          const std::string& text) {
    // The text must match an entry exactly; its position is the code, so a match on the second
    // entry gives 1.
    const auto found = std::find(texts.begin(), texts.end(), text);
    if (found == texts.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - texts.begin());
}

// add and merge both write to the archive: they create a missing one, demand write access, and
// take file operands, with "--" ending the options.
bool takesFiles(const std::string& command) {
    return command == "add" || command == "merge";
}

struct Arguments {
    std::optional<std::string> archive;
    std::string command;
    std::vector<std::string> operands;  // add's files and folders; merge's other archive
    // Set only by list's options; add, merge and check leave it empty.
    RecordFilter filter;
    bool csv = false;
};

// Nothing, with the reason in `error`, for arguments that cannot be used.
std::optional<Arguments> parseArguments(std::span<const std::string> args, std::string& error) {
    Arguments parsed;
    // After "--" every argument of add or merge is a file, even one named like an option.
    bool optionsEnded = false;
    // Shared with optionValue, which advances it past the value it takes.
    std::size_t i = 0;
    const auto optionValue = [&](const std::string& option) -> std::optional<std::string> {
        // A value option given last, such as "list --from", has no value; the caller replaces this
        // error with its own, more specific one.
        if (i + 1 >= args.size()) {
            error = option + " 需要一个值";
            return std::nullopt;
        }
        // Pre-increment consumes the value, so the loop's own ++i moves past it.
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Before the command only one --archive and the command name are accepted; a second
        // --archive is reported as unknown.
        if (parsed.command.empty()) {
            if (arg == "--archive" && !parsed.archive) {
                // An empty value such as --archive "" is rejected just as a missing one is.
                if (!(parsed.archive = optionValue(arg)) || parsed.archive->empty()) {
                    error = "--archive 需要一个文件";
                    return std::nullopt;
                }
            } else if (arg == "add" || arg == "list" || arg == "check" || arg == "merge") {
                parsed.command = arg;
            } else {
                error = "未知的命令或选项：" + arg;
                return std::nullopt;
            }
        } else if (takesFiles(parsed.command) && arg == "--" && !optionsEnded) {
            optionsEnded = true;
        } else if (takesFiles(parsed.command) && (optionsEnded || !arg.starts_with('-'))) {
            parsed.operands.push_back(arg);
        } else if (parsed.command == "list" && (arg == "--from" || arg == "--to")) {
            const auto value = optionValue(arg);
            // Exactly YYYY-MM-DD: Qt's ISO reading would also take 2026/11/18 and a time.
            const QDate day = value ? QDate::fromString(QString::fromStdString(*value),
                                                        QStringLiteral("yyyy-MM-dd"))
                                    : QDate();
            // A well-formed but impossible date such as 2026-02-30 is also invalid here.
            if (!day.isValid()) {
                error = arg + " 需要写成 YYYY-MM-DD 的日期";
                return std::nullopt;
            }
            (arg == "--from" ? parsed.filter.from : parsed.filter.to) = day;
        } else if (parsed.command == "list" && arg == "--number") {
            const auto value = optionValue(arg);
            const auto number =
                value ? parseNumberQuery(QString::fromStdString(*value)) : std::nullopt;
            if (!number) {
                error = "--number 需要试验编号，如 12-345、12 或 -345";
                return std::nullopt;
            }
            // A repeated --number replaces both parts from the earlier one.
            parsed.filter.numberPart1 = number->part1;
            parsed.filter.numberPart2 = number->part2;
        } else if (parsed.command == "list" && arg == "--mode" && !parsed.filter.mode) {
            const auto value = optionValue(arg);
            if (!(parsed.filter.mode = value ? codeOf(modeTexts, *value) : std::nullopt)) {
                error = "--mode 需要“自动方式”或“手动方式”";
                return std::nullopt;
            }
        } else if (parsed.command == "list" && arg == "--outcome" && !parsed.filter.outcome) {
            const auto value = optionValue(arg);
            if (!(parsed.filter.outcome = value ? codeOf(outcomeTexts, *value) : std::nullopt)) {
                error = "--outcome 需要“试验完成”、“未找到谐振点”或“升压不成功”";
                return std::nullopt;
            }
        } else if (parsed.command == "list" && arg == "--csv" && !parsed.csv) {
            parsed.csv = true;
        } else {
            error = parsed.command + " 不接受参数：" + arg;
            return std::nullopt;
        }
    }
    // For example "--archive x" alone gives no command.
    if (parsed.command.empty()) {
        error = "没有给出命令";
        return std::nullopt;
    }
    if (parsed.command == "add" && parsed.operands.empty()) {
        error = "add 至少需要一个文件或文件夹";
        return std::nullopt;
    }
    // merge takes exactly one other archive; two operands are refused here rather than merged in
    // turn.
    if (parsed.command == "merge" && parsed.operands.size() != 1) {
        error = "merge 需要一个其他档案：SQLite 档案文件，或指明 PostgreSQL 档案的 .conf 文件";
        return std::nullopt;
    }
    return parsed;
}

// Each operand is expanded by backupFilesIn, and each resulting file is added in turn, with one
// output line per file and a summary at the end. The counts are per file, not per operand. The
// status is archivePartly when any file failed or stopped early. A lost connection ends the run at
// once with archiveCannotRun, and no summary is printed.
int addFiles(Archive& archive, const Arguments& arguments, std::ostream& out, std::ostream& err) {
    int files = 0;
    int failed = 0;
    int newRecords = 0;
    int knownRecords = 0;
    for (const std::string& operand : arguments.operands) {
        for (const QString& file : backupFilesIn(QString::fromStdString(operand))) {
            ++files;
            const std::string name = file.toStdString();
            try {
                const AddOutcome added = archive.addBackupFile(file);
                // Each line as soon as its file is done: a killed add still leaves its log.
                if (added.alreadyAdded) {
                    out << name << "：早已在档案中" << std::endl;
                    // A file added before counts toward the file total but adds no records and is
                    // no failure.
                    continue;
                }
                out << name << "：新记录 " << added.newRecords << " 条，已知记录 "
                    << added.knownRecords << " 条" << std::endl;
                newRecords += added.newRecords;
                knownRecords += added.knownRecords;
                // A damaged file: the records before the damage are stored and counted above, yet
                // the file still counts as failed.
                if (added.stoppedAt) {
                    ++failed;
                    err << "rcparchive: " << name << "：" << *added.stoppedAt << '\n';
                }
                // Ignored extra records are told, but they do not affect the exit status.
                if (added.moreRecordsIgnored) {
                    err << "rcparchive: " << name << "：" << moreRecordsIgnoredText() << '\n';
                }
            } catch (const ArchiveConnectionLost& lost) {
                // Every file after it would fail the same way.
                err << "rcparchive: " << name << "：" << lost.what() << "；其余的文件没有添加\n";
                return archiveCannotRun;
            } catch (const OperatorFailure& failure) {
                // Any other operator failure spoils only this file; the loop goes on with the next
                // one.
                ++failed;
                err << "rcparchive: " << name << "：" << failure.what() << '\n';
            }
        }
    }
    // Reached only when every file was tried.
    out << "共 " << files << " 个文件，新记录 " << newRecords << " 条，已知记录 " << knownRecords
        << " 条\n";
    return failed > 0 ? archivePartly : archiveOk;
}

// Merges the archive named by the single operand. mergeArchive reports each backup through the
// callback, which prints a line at once and adds to the totals. Refused backups are told on err
// and make the status archivePartly.
int mergeOther(Archive& archive, const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const ArchiveLocation other =
        mergedArchiveLocation(QString::fromStdString(arguments.operands.front()));
    err << "rcparchive: 合并来源：" << other.describe().toStdString() << '\n';
    int refused = 0;
    int newRecords = 0;
    int knownRecords = 0;
    int backups = 0;
    const auto merged = [&](const MergedBackup& backup, int done, int) {
        // Keeps the latest done count, so the summary shows how many backups the merge reached.
        backups = done;
        const std::string name = backup.name.toStdString();
        if (backup.refused) {
            ++refused;
            err << "rcparchive: " << name << "：" << *backup.refused << std::endl;
        } else if (backup.outcome.alreadyAdded) {
            out << name << "：早已在档案中" << std::endl;
        } else {
            // Each line as soon as its backup is stored: a killed merge still leaves its log.
            out << name << "：新记录 " << backup.outcome.newRecords << " 条，已知记录 "
                << backup.outcome.knownRecords << " 条" << std::endl;
            newRecords += backup.outcome.newRecords;
            knownRecords += backup.outcome.knownRecords;
        }
    };
    mergeArchive(archive, other, {merged, {}, {}});
    out << "共 " << backups << " 个备份文件，新记录 " << newRecords << " 条，已知记录 "
        << knownRecords << " 条\n";
    return refused > 0 ? archivePartly : archiveOk;
}

// One record of the list: its texts as Velmora shows them, the time as the report writes it.
std::string listText(const TestRecord& r) {
    using C = Column;
    // Example: year "2011", month "07", day "04", hour "09", minute "30", second "15" give
    // "2011-07-04 09:30:15" after the test number.
    std::string line = testNumberText(r) + "  " + r[C::year] + "-" + r[C::month] + "-" + r[C::day] +
                       " " + r[C::hour] + ":" + r[C::minute] + ":" + r[C::second];
    for (const std::string& text :
         {r[C::mode], r[C::result], r[C::frequency], r[C::lvOutput], r[C::testVoltage],
          r[C::lvCurrent], holdTimeText(r), r[C::inductance], r[C::capacitance]}) {
        line += "  " + text;
    }
    return line;
}

// Pages through the matching records 1000 at a time, each query starting after the key of the
// previous page's last record. A page shorter than 1000 ends the listing. When the total is an
// exact multiple of 1000, one more query returns an empty page and ends it. A record the decoder
// cannot read is skipped without a word, but its key still moves the paging on.
int listRecords(Archive& archive, const Arguments& arguments, std::ostream& out) {
    constexpr int page = 1000;
    // One decoder serves every page.
    ArchivedRecordDecoder decoder;
    if (arguments.csv) {
        for (std::size_t c = 0; c < std::size(csvColumnNames); ++c) {
            out << (c == 0 ? "" : ",") << csvColumnNames[c];
        }
        out << "\r\n";
    }
    for (RecordKey after;;) {
        const std::vector<ArchivedRecord> records =
            archive.findRecords(arguments.filter, {}, after, page);
        for (const ArchivedRecord& archived : records) {
            const std::optional<TestRecord> record = decoder.decode(archived.raw);
            if (!record) {
                continue;
            }
            const std::string backup = archived.backupName().toStdString();
            if (arguments.csv) {
                // Column 0 is not written, matching the header, which starts at year.
                for (std::size_t c = 1; c < columnCount; ++c) {
                    out << (c == 1 ? "" : ",") << csvField(record->columns[c]);
                }
                out << ',' << csvField(backup) << "\r\n";
            } else {
                out << listText(*record) << "  " << backup << '\n';
            }
        }
        // Exactly 1000 rows may mean more follow, so only a short page stops the loop.
        if (records.size() < page) {
            return archiveOk;
        }
        after = records.back().key;
    }
}

// Prints the archive's location, schema version and counts, then each problem. The status is
// archivePartly if any problem was found.
int checkArchive(Archive& archive, std::ostream& out) {
    const ArchiveCheck check = archive.check();
    out << "档案：" << archive.location().describe().toStdString() << '\n'
        << "结构版本：" << check.schemaVersion << '\n'
        << "备份文件：" << check.backups << '\n'
        << "记录：" << check.records << '\n'
        << "备份文件中的记录：" << check.links << '\n';
    for (const QString& problem : check.problems) {
        out << "问题：" << problem.toStdString() << '\n';
    }
    out << (check.problems.isEmpty() ? "完好\n" : "有损坏\n");
    return check.problems.isEmpty() ? archiveOk : archivePartly;
}

// A status survives only if standard output flushes: an add that returned 1 on a full disk ends
// with 2.
int written(std::ostream& out, std::ostream& err, int status) {
    return flushStandardOutput(out, err, "rcparchive", "输出") ? status : archiveCannotRun;
}

}  // namespace

int runRcparchive(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  ArchiveLocation (*configured)()) {
    // Only as the sole argument; "--help list" goes to the parser and is refused there.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcparchive") + "\n");
        return written(out, err, archiveOk);
    }
    std::string error;
    const auto arguments = parseArguments(args, error);
    if (!arguments) {
        // The reason, a blank line and the full usage go to err, and the run ends with status 2.
        err << "rcparchive: " << error << "\n\n" << usage;
        return archiveCannotRun;
    }
    try {
        // --archive always names a SQLite file; without it, configured() decides, and it may
        // throw.
        const ArchiveLocation location =
            arguments->archive
                ? ArchiveLocation::sqlite(QString::fromStdString(*arguments->archive))
                : configured();
        // A script's log tells which archive it went to, whatever the configuration said.
        err << "rcparchive: 试验记录档案：" << location.describe().toStdString() << '\n';
        // list and check open only an archive that already exists, so they never create an empty
        // one by mistake.
        Archive archive(location, takesFiles(arguments->command)
                                      ? Archive::Access::createWhenMissing
                                      : Archive::Access::existingOnly);
        if (takesFiles(arguments->command)) {
            // A read-only archive is refused before any file is tried.
            archive.requireWritable();
        }
        if (arguments->command == "add") {
            return written(out, err, addFiles(archive, *arguments, out, err));
        }
        if (arguments->command == "merge") {
            return written(out, err, mergeOther(archive, *arguments, out, err));
        }
        if (arguments->command == "list") {
            return written(out, err, listRecords(archive, *arguments, out));
        }
        // The parser allows only four commands, so what remains here is check.
        return written(out, err, checkArchive(archive, out));
    } catch (const OperatorFailure& failure) {
        // Sends any output already produced before the error line.
        out.flush();
        err << "rcparchive: " << failure.what() << '\n';
        return archiveCannotRun;
    }
}

}  // namespace velmora
