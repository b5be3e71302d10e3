/*
 * Writes tables to CSV or .xlsx through TableFile: header first, then rows, then finish. CSV goes
 * through a QSaveFile that replaces the target only on commit. The workbook is streamed by
 * libxlsxwriter into a .part file, which finish renames to the target. Every failure becomes an
 * OperatorFailure naming the path.
 */
#include "table/table_export.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cstdint>
#include <map>
#include <set>

#include "record/csv_field.h"
#include "system/operator_failure.h"
#include "system/shown_text.h"

namespace velmora {
namespace {

// What a cell shows: a text cell's text never runs as a formula; a number's or a time's text
// is the value's own.
std::string shownText(const TableCell& cell) {
    // Only cells without a value can hold typed text, so only they get the formula guard; a
    // TableNumber's "-5" stays "-5".
    return std::holds_alternative<std::monostate>(cell.value) ? inertCellText(cell.text)
                                                              : cell.text;
}

// The message names the path with the platform's separators, then the reason.
[[noreturn]] void cannotWrite(const QString& path, const QString& reason) {
    throw OperatorFailure(
        ("无法写入表格 " + QDir::toNativeSeparators(path) + "：" + reason).toStdString());
}

class CsvTableFile final : public TableFile {
  public:
    // The QSaveFile writes to a temporary file, and the target is replaced only when finish
    // commits.
    explicit CsvTableFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly)) {
            cannotWrite(path, file_.errorString());
        }
        // The byte-order mark is written before any row, so it leads the file.
        file_.write("\xEF\xBB\xBF");
    }
    // Only the names are written, because CSV has no place for the units.
    void header(const std::vector<TableColumn>& columns) override {
        std::vector<std::string> names;
        for (const TableColumn& column : columns) {
            names.push_back(column.name);
        }
        line(names);
    }
    void row(const std::vector<TableCell>& cells) override {
        std::vector<std::string> texts;
        for (const TableCell& cell : cells) {
            texts.push_back(shownText(cell));
        }
        line(texts);
    }
    void finish() override {
        // A write that failed on the way (a full disk) fails the commit.
        if (!file_.commit()) {
            cannotWrite(file_.fileName(), file_.errorString());
        }
    }

  private:
    // Each text goes through csvField and the fields are joined by commas, with a CR LF line end;
    // write errors surface at commit.
    void line(const std::vector<std::string>& texts) {
        std::string written;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            written += (i == 0 ? "" : ",") + csvField(texts[i]);
        }
        written += "\r\n";
        file_.write(written.data(), static_cast<qint64>(written.size()));
    }

    // If it is never committed, it discards its temporary file on destruction, so an unfinished
    // table leaves no file.
    QSaveFile file_;
};

class XlsxTableFile final : public TableFile {
  public:
    // The workbook is written to the path plus .part and is renamed to the path only in finish.
    explicit XlsxTableFile(const QString& path)
        : path_(path), partial_(path + QStringLiteral(".part")) {
        // Rows go to the file as they come instead of being kept for the end.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // encodeName turns the path into the file system's local 8-bit form for the C library.
        workbook_ = workbook_new_opt(QFile::encodeName(partial_).constData(), &options);
        // A failed workbook leaves no sheet, so one check covers both.
        sheet_ = workbook_ ? workbook_add_worksheet(workbook_, nullptr) : nullptr;
        if (sheet_ == nullptr) {
            cannotWrite(path_, QStringLiteral("无法建立工作簿"));
        }
    }
    // A workbook that is still open means finish never ran or threw before closing, so it is
    // closed only to free it, and its .part file is removed.
    ~XlsxTableFile() override {
        if (workbook_ != nullptr) {
            workbook_close(workbook_);
            QFile::remove(partial_);
        }
    }
    void header(const std::vector<TableColumn>& columns) override {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const TableColumn& column = columns[c];
            // A unit is added in parentheses: 谐振频率 with Hz becomes 谐振频率(Hz).
            const std::string name =
                column.unit.empty() ? column.name : column.name + "(" + column.unit + ")";
            checked(worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(c), name.c_str(),
                                           nullptr));
        }
        // row_ counts the rows written, so the first data row lands below the header.
        ++row_;
    }
    void row(const std::vector<TableCell>& cells) override {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            const TableCell& cell = cells[c];
            // The value's type picks the cell type, and cells with no value are written as text
            // through shownText.
            if (const auto* number = std::get_if<TableNumber>(&cell.value)) {
                checked(worksheet_write_number(sheet_, row_, column, number->value,
                                               numberFormat(number->decimals)));
            } else if (const auto* time = std::get_if<TableDateTime>(&cell.value)) {
                // QTime::second gives whole seconds, so any fraction of a second is dropped.
                lxw_datetime written{time->date.year(),
                                     static_cast<std::uint8_t>(time->date.month()),
                                     static_cast<std::uint8_t>(time->date.day()),
                                     static_cast<std::uint8_t>(time->time.hour()),
                                     static_cast<std::uint8_t>(time->time.minute()),
                                     static_cast<double>(time->time.second())};
                checked(worksheet_write_datetime(sheet_, row_, column, &written, timeFormat(c)));
            } else {
                checked(
                    worksheet_write_string(sheet_, row_, column, shownText(cell).c_str(), nullptr));
            }
        }
        ++row_;
    }
    // Closing writes the whole workbook into .part. Any old file at the path is then removed,
    // because QFile::rename does not overwrite, and .part takes its name. Each failure removes
    // .part before throwing.
    void finish() override {
        const lxw_error closed = workbook_close(workbook_);
        // workbook_ is cleared at once so that the destructor never closes the workbook a second
        // time.
        workbook_ = nullptr;
        if (closed != LXW_NO_ERROR) {
            QFile::remove(partial_);
            cannotWrite(path_, QString::fromUtf8(lxw_strerror(closed)));
        }
        QFile::remove(path_);
        if (!QFile::rename(partial_, path_)) {
            QFile::remove(partial_);
            cannotWrite(path_, QStringLiteral("无法改名"));
        }
    }

  private:
    // Turns any libxlsxwriter error into the operator's failure for this path.
    void checked(lxw_error written) const {
        if (written != LXW_NO_ERROR) {
            cannotWrite(path_, QString::fromUtf8(lxw_strerror(written)));
        }
    }
    // "0", "0.0", "0.00": the decimals the window shows.
    lxw_format* numberFormat(int decimals) {
        // One format per count of decimals, made on first use: 2 gives "0.00" and 0 gives "0".
        lxw_format*& format = numberFormats_[decimals];
        if (format == nullptr) {
            format = workbook_add_format(workbook_);
            const std::string pattern =
                decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
            format_set_num_format(format, pattern.c_str());
        }
        return format;
    }
    // Its column made wide enough for the whole time, which a spreadsheet would otherwise
    // show as "#####".
    lxw_format* timeFormat(std::size_t column) {
        if (timeFormat_ == nullptr) {
            timeFormat_ = workbook_add_format(workbook_);
            format_set_num_format(timeFormat_, "yyyy-mm-dd hh:mm:ss");
        }
        // insert reports true only the first time a column is seen, so each column is widened
        // once.
        if (widened_.insert(column).second) {
            const auto c = static_cast<lxw_col_t>(column);
            // Width 20 fits the 19 characters of yyyy-mm-dd hh:mm:ss.
            checked(worksheet_set_column(sheet_, c, c, 20, nullptr));
        }
        return timeFormat_;
    }

    QString path_;
    QString partial_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    std::map<int, lxw_format*> numberFormats_;
    lxw_format* timeFormat_ = nullptr;
    std::set<std::size_t> widened_;
};

}  // namespace

std::unique_ptr<TableFile> csvTableFile(const QString& path) {
    return std::make_unique<CsvTableFile>(path);
}

std::unique_ptr<TableFile> xlsxTableFile(const QString& path) {
    return std::make_unique<XlsxTableFile>(path);
}

// The extension is matched regardless of case, so t.XLSX gives a workbook; anything else, even no
// extension, gives CSV.
std::unique_ptr<TableFile> tableFileFor(const QString& path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        return xlsxTableFile(path);
    }
    return csvTableFile(path);
}

}  // namespace velmora
