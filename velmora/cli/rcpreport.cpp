/*
 * Runs rcpreport from start to end: it parses the arguments, reads and scans the backup file,
 * picks the records by their 1-based list number, and hands them to writeReports with callbacks.
 * The written callback prints and flushes each file path on stdout. The written and failed
 * callbacks both advance a BatchProgress, which the started callback creates. goOn stops the batch
 * once the interrupt flag is raised or stdout has refused the list. The exit status is then picked
 * from the outcome in a fixed order: not started, list lost, stopped, some failed, ok.
 */
#include "cli/rcpreport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/command_line.h"
#include "cli/record_selection.h"
#include "record/backup_import.h"
#include "record/record_texts.h"
#include "report/report_batch.h"
#include "system/shown_text.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

const char* const usage =
    "用法：rcpreport [-o 文件夹] [--pdf] [--] 备份文件.rcp [RECORDS]\n"
    "\n"
    "为触摸屏备份文件（.rcp）中的记录写出试验报告，每份都与 Velmora 的“导出试验报告”\n"
    "填写得完全一样，全部在办公软件的一次会话中完成（每隔几百份报告换一个新的办公软件，\n"
    "使它的内存保持在 400 MiB 以下）。\n"
    "\n"
    "  RECORDS    要写报告的记录，按 Velmora 记录列表中的序号（rcpdump 可列出）：7 或\n"
    "             1-5,9,12-14；省略则为全部记录\n"
    "  -o 文件夹  把报告写入该文件夹（没有则建立），而不是 Velmora 导出报告的文件夹\n"
    "  --pdf      每份报告另外用办公软件自己的导出功能在 .doc 旁写一份 PDF\n"
    "  --         选项到此结束：其后的文件名可以以“-”开头\n"
    "  --help     显示本说明\n"
    "  --version  显示版本\n"
    "\n"
    "每份报告以它自己的试验命名：YYYYMMDD-HHMMSS-<编号>-<编号>.doc，取自记录的日期、时间和\n"
    "试验编号；已有的文件从不覆盖，报告改在扩展名前加 -2、-3、…。所用的报告模板与 Velmora\n"
    "导出时相同。\n"
    "\n"
    "标准输出每行列出一个已写成的文件。标准错误显示进度（在终端上是带数量和剩余时间的\n"
    "进度条，否则每份报告一行）和失败。Ctrl+C（或 SIGTERM，或关闭终端）会结束办公软件，\n"
    "保留已完成的报告，删除正在写的那份；再来一次则删除它并立即结束程序。\n"
    "\n"
    "退出状态：\n"
    "  0    所选的报告都已写成并检查过\n"
    "  1    有报告失败（标准错误逐个说明）；其余的保留\n"
    "  2    参数有误、备份文件无法读取、没有报告模板、报告文件夹无法建立、没有办公软件，或标准\n"
    "       输出不接受已写成文件的清单\n"
    "  130  被 Ctrl+C（SIGINT）、SIGTERM 或 SIGHUP 中断\n";

struct Arguments {
    std::string folder;
    bool pdf = false;
    std::string backupFile;
    std::optional<std::string> records;
};

// Options and operands may be mixed until "--". Each of --pdf and -o is taken once; a repeat, -o
// with no non-empty value after it, or a lone "-" gives nullopt. For example,
// {"-o","out","b.rcp","1-3"} gives folder "out", backupFile "b.rcp" and records "1-3".
std::optional<Arguments> parseArguments(std::span<const std::string> args) {
    Arguments parsed;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool folderGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument counts as an operand, so arg[0] is only read on a non-empty string.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--pdf" && !parsed.pdf) {
            parsed.pdf = true;
        } else if (arg == "-o" && !folderGiven && i + 1 < args.size() && !args[i + 1].empty()) {
            folderGiven = true;
            parsed.folder = args[++i];
        } else {
            return std::nullopt;
        }
    }
    // One or two operands are accepted, the first being the backup file and the second the
    // selection; an empty backup name is refused.
    if (operands.empty() || operands.size() > 2 || operands[0].empty()) {
        return std::nullopt;
    }
    parsed.backupFile = operands[0];
    if (operands.size() == 2) {
        parsed.records = operands[1];
    }
    return parsed;
}

std::string recordLabel(int number, const TestRecord& record) {
    return "第 " + sequenceText(std::to_string(number)) + " 条记录（" + testNumberText(record) +
           "）";
}

}  // namespace

int runRcpreport(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                 const BatchSetting& setting) {
    // --help and --version count only as the sole argument; anywhere else they reach the option
    // checks below.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcpreport") + "\n");
        return flushStandardOutput(out, err, "rcpreport", "文字") ? batchOk : batchCannotRun;
    }
    // Checked before parseArguments so that an unknown option is named. A known option used
    // wrongly falls through to the generic message below.
    if (const auto unknown = firstUnknownOption(args, {"--pdf"}, {"-o"})) {
        err << "rcpreport: 未知的选项 " << *unknown << "\n\n" << usage;
        return batchCannotRun;
    }
    const auto arguments = parseArguments(args);
    if (!arguments) {
        err << "rcpreport: 需要一个备份文件，其后可跟 RECORDS，都在选项之后\n\n" << usage;
        return batchCannotRun;
    }

    // The arguments are UTF-8, which Windows' paths do not take from a plain string.
    const std::filesystem::path backupFile = fileSystemPath(arguments->backupFile);
    std::error_code readFailure;
    const auto bytes = readBackupFile(backupFile, readFailure);
    if (!bytes) {
        err << "rcpreport: " << backupReadFailureText(backupFile, readFailure) << '\n';
        return batchCannotRun;
    }
    RecordTable table;
    CounterOnlyView view;
    const ScanOutcome scan = scanRecords(*bytes, table, view);
    const int listed = static_cast<int>(scan.listed);
    // The records before the undecodable one are still reported on; this only warns. With listed =
    // 4, the message names record 5.
    if (scan.end == ScanOutcome::End::undecodable) {
        err << "rcpreport: " << arguments->backupFile << " 的记录列表在第 " << listed + 1
            << " 条记录之前结束，这条记录无法解码（rcpdump 可说明原因）\n";
    }

    // The numbers are 1-based as in the record list, hence table.row(number - 1) below. Their
    // order follows the selection, not the table.
    std::vector<int> numbers;
    if (arguments->records) {
        RecordSelection selection = parseRecordSelection(*arguments->records, listed);
        if (!selection.error.empty()) {
            err << "rcpreport: RECORDS：" << selection.error << '\n';
            return batchCannotRun;
        }
        numbers = std::move(selection.numbers);
    } else {
        for (int number = 1; number <= listed; ++number) {
            numbers.push_back(number);
        }
    }
    // An empty backup is not an error: the run ends with batchOk after saying so.
    if (numbers.empty()) {
        err << "rcpreport: " << arguments->backupFile << " 中没有试验记录\n";
        return batchOk;
    }

    std::vector<TestRecord> records;
    for (const int number : numbers) {
        records.push_back(table.row(number - 1));
    }
    // i indexes records and numbers alike, since both were filled in the same order.
    const auto label = [&numbers, &records](std::size_t i) {
        return recordLabel(numbers[i], records[i]);
    };
    // progress stays empty until started runs. written and failed dereference it, so they rely on
    // started having come first.
    std::optional<BatchProgress> progress;
    bool listLost = false;
    // With a report folder given, the program's own folder is no report folder: nothing is
    // written there, not even a probe.
    const ReportLocations locations = setting.locations(arguments->folder.empty());
    const ReportBatch batch{
        .templateFile = locations.templateFile,
        .folder = arguments->folder.empty() ? locations.reportFolder : arguments->folder,
        .startOffice = setting.startOffice,
        .pdf = arguments->pdf,
        .goOn =
            [&setting, &listLost] {
                // Checked by the batch between steps. A lost list stops it just as an interrupt
                // does, without waiting for the remaining records.
                return !listLost &&
                       (setting.interrupted == nullptr || !setting.interrupted->load());
            },
        .filesInProgress = setting.filesInProgress,
        .started =
            [&progress, &err, &setting, &records] {
                progress.emplace(err, static_cast<int>(records.size()), setting.progressBar);
            },
        .written =
            [&](std::size_t i, const std::vector<std::string>& files) {
                // On a terminal the paths would run into the bar: it is drawn again below them.
                progress->clear();
                // A folder's name may hold a line end or an escape sequence: each path is one
                // line, and nothing of it reaches the terminal as a control.
                for (const std::string& file : files) {
                    out << visibleText(file) << '\n';
                }
                // The list of written files is what a script reads: without it the run is lost.
                listLost = !flushStandardOutput(out, err, "rcpreport", "已写成的报告清单");
                // After a failed flush the bar is not advanced; goOn then ends the batch.
                if (!listLost) {
                    progress->advance(label(i));
                }
            },
        .failed =
            [&](std::size_t i, const std::string& failure) {
                progress->tell("rcpreport: " + label(i) + "失败：" + visibleText(failure));
                progress->advance(label(i));
            },
    };
    // The vector records has the order of numbers, and the callbacks get indices into it.
    const ReportBatchOutcome outcome = writeReports(batch, records);
    if (outcome.end == ReportBatchOutcome::End::notStarted) {
        err << "rcpreport: " << outcome.whyNotStarted << '\n';
        return batchCannotRun;
    }
    // A lost list takes precedence over every other outcome. The bar is left unfinished, as the
    // flush failure has already been told on stderr.
    if (listLost) {
        return batchCannotRun;
    }
    progress->finish();
    // An interrupted run exits 130 even if some reports failed before it.
    if (outcome.end == ReportBatchOutcome::End::stopped) {
        err << "rcpreport: 已中断；已完成的 " << outcome.written << " 份报告保留\n";
        return batchInterrupted;
    }
    // Failures were each told by the failed callback; this adds the total. For example, 2 failed
    // out of 3 gives exit 1.
    if (outcome.failed > 0) {
        err << "rcpreport: " << records.size() << " 份报告中有 " << outcome.failed << " 份失败\n";
        return batchSomeFailed;
    }
    return batchOk;
}

}  // namespace velmora
