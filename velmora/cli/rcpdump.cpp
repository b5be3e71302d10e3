/*
 * Implements the rcpdump command: it checks the arguments, reads one backup file and lists its
 * records either as lines like Velmora's record list or as CSV with a header. runRcpdump handles
 * --help and --version, rejects unknown options and bad argument lists, reads the file and passes
 * the bytes to dumpRecords. dumpRecords writes the optional byte-order mark and CSV header, runs
 * scanRecords with a DumpView that receives each listed line, then flushes the output and maps the
 * scan outcome to exit status 0, 1 or 2. In CSV mode DumpView ignores the line text and reads
 * table rows in the order its appendLine calls arrive.
 */
#include "cli/rcpdump.h"

#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "record/backup_import.h"
#include "system/system_text.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

// Goes to standard output for --help and after every argument error to standard error, so its
// exit-status text must stay in step with dumpOk, dumpStoppedAtBadRecord and dumpCannotRun.
const char* const usage =
    "用法：rcpdump [--csv] [--bom] [--] 文件\n"
    "\n"
    "按 Velmora 导入时的样子列出触摸屏备份文件（.rcp）中的试验记录，用的是同一段解码程序。\n"
    "\n"
    "  rcpdump 文件        每条记录一行，与 Velmora 的记录列表相同\n"
    "  rcpdump --csv 文件  以 CSV 输出（UTF-8，RFC 4180，行尾 CR LF）：一行表头，然后每条记录的\n"
    "                      序号和 19 个显示文字\n"
    "  --bom               在输出开头加上 UTF-8 字节顺序标记，使电子表格双击打开 CSV 时\n"
    "                      中文显示正确\n"
    "  --                  选项到此结束：其后的文件名可以以“-”开头\n"
    "  rcpdump --help      显示本说明\n"
    "  rcpdump --version   显示版本\n"
    "\n"
    "退出状态：\n"
    "  0  记录已读到数据末尾、第一个没有记录标记的位置或 3200 条的上限（之后的记录与 Velmora\n"
    "     一样被忽略，标准错误中有说明）\n"
    "  1  在一条无法解码的记录处停止（文件在这条记录中间结束，或有数值超出它的栏宽）；它之前\n"
    "     的记录已列出，标准错误说明是哪条记录、它的字节偏移和原因\n"
    "  2  文件无法读取（标准错误给出系统的原因）、输出无法写出或参数有误\n";

// Index 0 never reaches the CSV output because both loops start at 1, but failureReason can still
// name it when a decode failure points at that column.
const char* const columnNames[columnCount] = {
    "spare",      "year",        "month",       "day",         "hour",
    "minute",     "second",      "numberPart1", "numberPart2", "result",
    "mode",       "frequency",   "lvOutput",    "testVoltage", "lvCurrent",
    "inductance", "capacitance", "holdHours",   "holdMinutes", "holdSeconds"};

// RFC 4180 ends every record, the header's included, with CR LF.
constexpr const char* csvLineEnd = "\r\n";

// Writes each listed record as the import lists it, or as CSV.
class DumpView : public ImportView {
  public:
    // Only references are kept, so the stream and the table must outlive the view; the table must
    // be the one scanRecords fills.
    DumpView(std::ostream& out, bool csv, const RecordTable& table)
        : out_(out), csv_(csv), table_(table) {}

    void appendLine(const std::string& line) override {
        if (!csv_) {
            out_ << line << '\n';
            return;
        }
        // The line text is dropped: the row comes from this view's own counter, starting at 0, and
        // the first field comes from counter_, which only setCounterText changes, rather than from
        // row_.
        const TestRecord& record = table_.row(row_++);
        out_ << sequenceText(counter_);
        for (std::size_t c = 1; c < columnCount; ++c) {
            out_ << ',' << csvField(record.columns[c]);
        }
        out_ << csvLineEnd;
    }
    // The sequence, then the names of columns 1 to 19.
    void writeCsvHeader() {
        out_ << "seq";
        for (std::size_t c = 1; c < columnCount; ++c) {
            out_ << ',' << columnNames[c];
        }
        out_ << csvLineEnd;
    }
    // These are the ImportView hooks that hold the sequence text; it stays "0" until the scan sets
    // it.
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

  private:
    std::ostream& out_;
    bool csv_;
    const RecordTable& table_;
    int row_ = 0;
    std::string counter_ = "0";
};

std::string failureReason(const DecodeFailure& failure) {
    // failure.column indexes columnNames directly, so it must be below columnCount. A pastBuffer
    // failure names the missing record byte, and every other kind is reported as a value too wide
    // for its column.
    const std::string column = columnNames[static_cast<std::size_t>(failure.column)];
    if (failure.kind == DecodeFailure::Kind::pastBuffer) {
        return "文件在这条记录中间结束（缺少记录的第 " + std::to_string(failure.byteOffset) +
               " 字节，属于栏 " + column + "）";
    }
    return "栏 " + column + " 的数值超出它的栏宽";
}

struct Arguments {
    DumpOptions options;
    std::string file;
};

// Each of --csv and --bom is accepted once, and a repeat falls through to the rejecting branch.
// After "--" every argument counts as a file name, so {"--", "-d.rcp", "--"} fails because the
// second "--" would be a second file. An empty argument is never taken as the file.
std::optional<Arguments> parseArguments(std::span<const std::string> args) {
    Arguments parsed;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--csv" && !parsed.options.csv) {
            parsed.options.csv = true;
        } else if (!optionsEnded && arg == "--bom" && !parsed.options.bom) {
            parsed.options.bom = true;
        } else if (!arg.empty() && (optionsEnded || arg[0] != '-') && parsed.file.empty()) {
            parsed.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.file.empty()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int dumpRecords(std::span<const std::uint8_t> buffer, const DumpOptions& options,
                RecordTable& table, std::ostream& out, std::ostream& err) {
    DumpView view(out, options.csv, table);
    // The mark goes to the stream directly, ahead of the header or the first list line, so it is
    // the first three bytes of the output.
    if (options.bom) {
        out << "\xEF\xBB\xBF";
    }
    if (options.csv) {
        view.writeCsvHeader();
    }
    const ScanOutcome outcome = scanRecords(buffer, table, view);
    // A full disk or a closed pipe must not pass for a complete listing.
    if (!flushStandardOutput(out, err, "rcpdump", "记录")) {
        return dumpCannotRun;
    }
    if (outcome.end == ScanOutcome::End::undecodable) {
        // With two records listed and 40-byte records, this reports record 3 at byte offset 80.
        // The failure is dereferenced without a check, because an undecodable end comes with it.
        err << "rcpdump: 在第 " << outcome.listed + 1 << " 条记录（字节偏移 "
            << outcome.listed * recordSize << "）处停止：" << failureReason(*outcome.failure)
            << '\n';
        return dumpStoppedAtBadRecord;
    }
    // Records past the limit only produce a note on standard error, and the status stays 0.
    if (outcome.moreRecordsIgnored) {
        err << "rcpdump: " << moreRecordsIgnoredText() << '\n';
    }
    return dumpOk;
}

int runRcpdump(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // Help and version apply only as the sole argument; anything else goes on to the option
    // checks.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcpdump") + "\n");
        return flushStandardOutput(out, err, "rcpdump", "文字") ? dumpOk : dumpCannotRun;
    }
    // Unknown options are checked before parsing, so a mistyped option gets its own message
    // instead of only the general one.
    if (const auto unknown = firstUnknownOption(args, {"--csv", "--bom"}, {})) {
        err << "rcpdump: 未知的选项 " << *unknown << "\n\n" << usage;
        return dumpCannotRun;
    }
    const auto arguments = parseArguments(args);
    if (!arguments) {
        err << "rcpdump: 需要一个备份文件，可在它前面加 --csv 和 --bom\n\n" << usage;
        return dumpCannotRun;
    }
    std::error_code failure;
    const auto bytes = readBackupFile(fileSystemPath(arguments->file), failure);
    if (!bytes) {
        err << "rcpdump: " << backupReadFailureText(fileSystemPath(arguments->file), failure)
            << '\n';
        return dumpCannotRun;
    }
    // A fresh table, since dumpRecords fills it from row 0.
    RecordTable table;
    return dumpRecords(*bytes, arguments->options, table, out, err);
}

}  // namespace velmora
