// Exports through the real LibreOffice and reads the result back with antiword, a reader of
// Word 97 files that shares nothing with LibreOffice.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "manager/report_export.h"
#include "office/libreoffice/libreoffice_plugin.h"
#include "office/office_start.h"
#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "report/report_fields.h"
#include "support/child_process.h"
#include "support/command_output.h"
#include "support/local_listener.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"
#include "support/template_bytes.h"

extern char** environ;

namespace velmora {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

using Bytes = std::vector<char>;

Bytes bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using testing::commandOutput;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// antiword draws a table row as "|cell|cell|...|"; the report's rows pair a label cell with the
// value cell right of it.
std::map<std::string, std::string> valuesBesideLabels(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1, line.size() - 2));
        for (std::string cell; std::getline(row, cell, '|');) {
            cells.push_back(trimmed(cell));
        }
        for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
            values[cells[i]] = cells[i + 1];
        }
    }
    return values;
}

// Processes whose command line mentions the text, or whose profile lies under it: an office's,
// which only its environment names.
std::vector<std::string> processesMentioning(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string line{std::istreambuf_iterator<char>(cmdline), {}};
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        const std::string variables{std::istreambuf_iterator<char>(environment), {}};
        if (line.find(text) != std::string::npos ||
            variables.find("UserInstallation=file://" + text) != std::string::npos) {
            found.push_back(entry.path().filename().string() + ": " + line);
        }
    }
    return found;
}

// Waits until no process mentions the text any more, or the patience runs out.
void awaitNoProcessMentioning(const std::string& text, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!processesMentioning(text).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
}

// The office of an export, stopped (as a hung process is) as the export asks it for the report.
class OfficeThatHangs final : public OfficeAutomation {
  public:
    OfficeThatHangs(std::unique_ptr<OfficeAutomation> office, std::string processMention)
        : office_(std::move(office)), processMention_(std::move(processMention)) {}

    std::string saveFolder() const override { return office_->saveFolder(); }
    void fillTemplate(const std::string& templatePath, const std::vector<BookmarkText>& texts,
                      const std::string& wordPath, const std::string& pdfPath) override {
        for (const std::string& process : processesMentioning(processMention_)) {
            testing::signalProcess(std::stoi(process), SIGSTOP);
        }
        office_->fillTemplate(templatePath, texts, wordPath, pdfPath);
    }
    void closeDocuments() override { office_->closeDocuments(); }
    void quit() override { office_->quit(); }
    std::optional<std::uint64_t> residentMemory() const override {
        return office_->residentMemory();
    }

  private:
    std::unique_ptr<OfficeAutomation> office_;
    std::string processMention_;
};

// A program folder in a scratch folder with the shipped template beside the "program", a cache
// folder of its own so that every office process of the test names the scratch folder, and data
// folders of its own: a template that another program installs meanwhile (in /usr/share/velmora
// or the user's data folder) is not this test's.
class LibreOfficeExport : public ::testing::Test {
  protected:
    LibreOfficeExport() {
        std::filesystem::copy_file(REPORT_TEMPLATE, templateFile());
        setenv("XDG_CACHE_HOME", (scratch.path() / "cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (scratch.path() / "system-data").c_str(), 1);
        const auto bytes = RecordFields{}.bytes();
        decodeRecord(bytes, 0, table, 0);
        startOffice = startInstalledOffice;
    }
    ~LibreOfficeExport() override {
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            unsetenv(variable);
        }
    }

    std::filesystem::path program() const { return scratch.path() / "program"; }
    std::filesystem::path templateFile() const { return program() / "bg.doc"; }
    std::filesystem::path temp() const { return program() / "temp"; }

    void exportRow() {
        exportReport(0, table, toolkit, startOffice, nullptr,
                     QString::fromStdString(program().string()));
    }

    void renameBookmark(const std::string& from, const std::string& to) {
        const Bytes bytes = bytesOf(templateFile());
        const std::string renamed =
            testing::withBookmarkRenamed({bytes.begin(), bytes.end()}, from, to);
        std::ofstream(templateFile(), std::ios::binary) << renamed;
    }

    std::vector<std::filesystem::path> reports() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(temp())) {
            for (const auto& entry : std::filesystem::directory_iterator(temp())) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    // No office of this test runs or waits to be reaped, and the export's own profile is gone;
    // only the profile kept for later exports may stay.
    void expectNoOfficeLeft() {
        EXPECT_THAT(processesMentioning(scratch.path().string()), IsEmpty());
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        const auto profiles = scratch.path() / "cache" / "velmora";
        if (std::filesystem::exists(profiles)) {
            for (const auto& entry : std::filesystem::directory_iterator(profiles)) {
                EXPECT_THAT(entry.path().filename().string(),
                            ::testing::StartsWith("libreoffice-"));
            }
        }
    }

    // One message naming the cause, and nothing left of the export: no report, no opener,
    // no office.
    void expectFailureToldAndUndone(const std::string& cause) {
        ASSERT_EQ(toolkit.notices.size(), 1);
        EXPECT_THAT(toolkit.notices[0].toStdString(), HasSubstr(cause));
        EXPECT_THAT(reports(), IsEmpty());
        EXPECT_TRUE(toolkit.openedDocuments.isEmpty());
        expectNoOfficeLeft();
    }

    testing::ScratchFolder scratch;
    const bool programFolderMade = std::filesystem::create_directory(program());
    RecordTable table;
    testing::ScriptedToolkit toolkit;
    OfficeStarter startOffice;
};

TEST_F(LibreOfficeExport, FillsEveryBookmarkBesideItsLabelAndOpensTheReport) {
    exportRow();

    EXPECT_TRUE(toolkit.notices.isEmpty()) << toolkit.notices.join("\n").toStdString();
    const auto saved = reports();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(toolkit.openedDocuments, QStringList{QString::fromStdString(saved[0].string())});
    EXPECT_THAT(saved[0].filename().string(), ::testing::MatchesRegex("[0-9]{8}-[0-9]{6}\\.doc"));

    const std::string text = commandOutput("antiword -m UTF-8.txt '" + saved[0].string() + "'");
    const std::map<std::string, std::string> expected{
        {"试验编号", "012-345"},
        {"试验日期", "2011年07月04日"},
        {"被试设备", ""},
        {"试验方式", "自动方式"},
        {"试验时间", "2011-07-04 09:30:15"},
        {"试验电压", "10.50kV"},
        {"耐压时间", "0时5分30秒"},
        {"谐振频率", "50.05HZ"},
        {"低压输出电压", "120V"},
        {"低压输出电流", "3.5A"},
        {"回路电感", "45.6H"},
        {"回路电容", "7.8uF"},
        {"试验结论", ""},
    };
    const auto found = valuesBesideLabels(text);
    for (const auto& [label, value] : expected) {
        ASSERT_TRUE(found.count(label)) << label << " missing from\n" << text;
        EXPECT_EQ(found.at(label), value) << label;
    }
    EXPECT_EQ(text.find(table.row(0)[Column::result]), std::string::npos) << text;
    EXPECT_EQ(bytesOf(templateFile()), bytesOf(REPORT_TEMPLATE));
    expectNoOfficeLeft();
}

TEST_F(LibreOfficeExport, TypingReplacesWhatABookmarkHoldsAndFillsAnEmptyOneInPlace) {
    // A template whose sybh bookmark spans old text and whose other bookmarks are points.
    std::filesystem::copy_file(TEST_TEMPLATES "/bookmarks-over-text.doc", templateFile(),
                               std::filesystem::copy_options::overwrite_existing);

    exportRow();

    ASSERT_TRUE(toolkit.notices.isEmpty()) << toolkit.notices.join("\n").toStdString();
    ASSERT_EQ(reports().size(), 1u);
    // antiword refuses documents this short; catdoc reads them.
    const std::string text = commandOutput("catdoc -d utf-8 '" + reports()[0].string() + "'");
    EXPECT_THAT(text, HasSubstr("编号[012-345]"));
    EXPECT_THAT(text, HasSubstr("时间[2011-07-04 09:30:15]"));
    EXPECT_THAT(text, HasSubstr("syfs自动方式"));
    EXPECT_EQ(text.find("旧编号"), std::string::npos) << text;
    expectNoOfficeLeft();
}

TEST_F(LibreOfficeExport, BookmarkMissingFromTheTemplateIsNamedBeforeAnyOfficeStarts) {
    renameBookmark("syfs", "syfx");
    exportRow();

    expectFailureToldAndUndone("报告模板中缺少书签 syfs");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "cache" / "velmora"))
        << "an office was started";
}

// A linked picture would be fetched by the office for every report, from wherever the template
// points to; a server that accepts and never answers held each export for its whole patience.
TEST_F(LibreOfficeExport, TemplateWithAnExternalPictureIsRefusedAndNothingIsFetched) {
    const testing::LocalListener server;
    ASSERT_FALSE(server.port().empty());
    const Bytes bytes = bytesOf(TEST_TEMPLATES "/external-picture.doc");
    std::ofstream(templateFile(), std::ios::binary | std::ios::trunc)
        << testing::withPlaceholderPort(std::string(bytes.begin(), bytes.end()), server.port());

    exportRow();

    expectFailureToldAndUndone("报告模板引用了外部内容（INCLUDEPICTURE），不能使用：" +
                               templateFile().string());
    EXPECT_FALSE(server.contacted());
}

TEST_F(LibreOfficeExport, BookmarksAreFoundWithoutRegardToCase) {
    // As a template re-saved in Word may name them.
    for (const auto& field : reportFields(TestRecord{})) {
        std::string upper = field.bookmark;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        renameBookmark(field.bookmark, upper);
    }
    exportRow();

    EXPECT_TRUE(toolkit.notices.isEmpty()) << toolkit.notices.join("\n").toStdString();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_THAT(commandOutput("antiword -m UTF-8.txt '" + reports()[0].string() + "'"),
                HasSubstr("012-345"));
    expectNoOfficeLeft();
}

TEST_F(LibreOfficeExport, OfficeThatStopsAnsweringIsKilledAndTold) {
    startOffice = [this] {
        return std::make_unique<OfficeThatHangs>(startLibreOfficePlugin(10s),
                                                 scratch.path().string());
    };
    exportRow();

    expectFailureToldAndUndone("没有响应");
}

TEST_F(LibreOfficeExport, OfficeEndsWithAProgramKilledDuringTheExport) {
    // A first export leaves the kept profile, with which an office never ends by itself to be
    // started again.
    exportRow();
    ASSERT_EQ(reports().size(), 1u);

    // Orphans come to this test, which reaps them, and not to a system that might not.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string officeMention = (scratch.path() / "cache").string();
    const std::string programFolder = program().string();
    char* const arguments[] = {const_cast<char*>(VELMORA_EXPORT_ONCE),
                               const_cast<char*>(programFolder.c_str()), nullptr};
    pid_t exporter = 0;
    ASSERT_EQ(posix_spawn(&exporter, VELMORA_EXPORT_ONCE, nullptr, nullptr, arguments, environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (processesMentioning(officeMention).empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Held where it is, the program can neither finish the export nor end its office.
    testing::signalProcess(exporter, SIGSTOP);
    ASSERT_FALSE(processesMentioning(officeMention).empty()) << "the office never started";
    std::this_thread::sleep_for(1s);
    testing::signalProcess(exporter, SIGKILL);
    testing::awaitChild(exporter, 10s);

    awaitNoProcessMentioning(officeMention, 10s);
    const std::vector<std::string> left = processesMentioning(officeMention);
    EXPECT_THAT(left, IsEmpty());
    for (const std::string& process : left) {
        testing::signalProcess(std::stoi(process), SIGKILL);
    }
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(testing::reapChildren(10s)) << "a process of the export outlived its kill";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(LibreOfficeExport, MissingTemplateIsNamed) {
    std::filesystem::remove(templateFile());
    exportRow();

    ASSERT_EQ(toolkit.notices.size(), 1);
    // Not beside the program: the last place looked in, the system's data folder, is named.
    EXPECT_THAT(toolkit.notices[0].toStdString(),
                HasSubstr("找不到报告模板：" +
                          (scratch.path() / "system-data" / "velmora" / "bg.doc").string()));
    EXPECT_THAT(reports(), IsEmpty());
    expectNoOfficeLeft();
}

TEST_F(LibreOfficeExport, ReportFolderThatCannotBeWrittenIsNamed) {
    // A file in the folder's place: no way to write there, for root neither.
    std::ofstream(temp()) << "in the way";
    exportRow();

    ASSERT_EQ(toolkit.notices.size(), 1);
    EXPECT_THAT(toolkit.notices[0].toStdString(), HasSubstr(temp().string()));
    EXPECT_TRUE(toolkit.openedDocuments.isEmpty());
    expectNoOfficeLeft();
}

}  // namespace
}  // namespace velmora
