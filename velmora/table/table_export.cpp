#include "table/table_export.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include "record/csv_field.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& reason) {
    throw OperatorFailure(
        ("无法写入表格 " + QDir::toNativeSeparators(path) + "：" + reason).toStdString());
}

class CsvTableFile final : public TableFile {
  public:
    explicit CsvTableFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly)) {
            cannotWrite(path, file_.errorString());
        }
        file_.write("\xEF\xBB\xBF");
    }
    void row(const std::vector<std::string>& texts) override {
        std::string line;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            line += (i == 0 ? "" : ",") + csvField(texts[i]);
        }
        line += "\r\n";
        file_.write(line.data(), static_cast<qint64>(line.size()));
    }
    void finish() override {
        // A write that failed on the way (a full disk) fails the commit.
        if (!file_.commit()) {
            cannotWrite(file_.fileName(), file_.errorString());
        }
    }

  private:
    QSaveFile file_;
};

class XlsxTableFile final : public TableFile {
  public:
    explicit XlsxTableFile(const QString& path)
        : path_(path), partial_(path + QStringLiteral(".part")) {
        // Rows go to the file as they come instead of being kept for the end.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = workbook_new_opt(QFile::encodeName(partial_).constData(), &options);
        sheet_ = workbook_ ? workbook_add_worksheet(workbook_, nullptr) : nullptr;
        if (sheet_ == nullptr) {
            cannotWrite(path_, QStringLiteral("无法建立工作簿"));
        }
    }
    ~XlsxTableFile() override {
        if (workbook_ != nullptr) {
            workbook_close(workbook_);
            QFile::remove(partial_);
        }
    }
    void row(const std::vector<std::string>& texts) override {
        for (std::size_t c = 0; c < texts.size(); ++c) {
            const lxw_error written = worksheet_write_string(
                sheet_, row_, static_cast<lxw_col_t>(c), texts[c].c_str(), nullptr);
            if (written != LXW_NO_ERROR) {
                cannotWrite(path_, QString::fromUtf8(lxw_strerror(written)));
            }
        }
        ++row_;
    }
    void finish() override {
        const lxw_error closed = workbook_close(workbook_);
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
    QString path_;
    QString partial_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
};

}  // namespace

std::unique_ptr<TableFile> csvTableFile(const QString& path) {
    return std::make_unique<CsvTableFile>(path);
}

std::unique_ptr<TableFile> xlsxTableFile(const QString& path) {
    return std::make_unique<XlsxTableFile>(path);
}

std::unique_ptr<TableFile> tableFileFor(const QString& path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        return xlsxTableFile(path);
    }
    return csvTableFile(path);
}

}  // namespace velmora
