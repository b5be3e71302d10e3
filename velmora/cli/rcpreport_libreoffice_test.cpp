// rcpreport through the real LibreOffice: three records of the sample as Word reports and PDFs,
// read back with antiword and pdftotext, readers that share nothing with LibreOffice.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "cli/rcpreport.h"
#include "office/office_start.h"
#include "record/backup_import.h"
#include "report/report_fields.h"
#include "report/report_session.h"
#include "report/report_verification.h"
#include "support/child_process.h"
#include "support/command_output.h"
#include "support/local_listener.h"
#include "support/scratch_folder.h"
#include "support/template_bytes.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;

using testing::commandOutput;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string rcpreportCommand(const testing::ScratchFolder& scratch, const std::string& folder,
                             const std::string& records) {
    return "XDG_CACHE_HOME='" + (scratch.path() / "cache").string() + "' '" RCPREPORT "' -o '" +
           folder + "' --pdf '" SAMPLE_BACKUP "' " + records;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Offices whose profile lies under the text: only their environment names it.
std::vector<pid_t> officesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        const std::string line = fileText(entry.path() / "cmdline");
        const std::string variables = fileText(entry.path() / "environ");
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            variables.find("UserInstallation=file://" + text) != std::string::npos &&
            line.find("soffice") != std::string::npos) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

int processesMentioning(const std::string& text) {
    return static_cast<int>(officesMentioning(text).size());
}

// The office pipes in /tmp that nothing listens on any more: an office killed before its export
// recorded them leaves them there.
std::set<fs::path> deadOfficePipes() {
    std::set<fs::path> dead;
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        std::error_code ignored;
        if (!entry.path().filename().string().starts_with("OSL_PIPE_") ||
            !fs::is_socket(entry.path(), ignored)) {
            continue;
        }
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, entry.path().c_str(), sizeof address.sun_path - 1);
        if (connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno == ECONNREFUSED) {
            dead.insert(entry.path());
        }
        close(probe);
    }
    return dead;
}

// Whether a file of the report folder is a finished report: a Word 97 document holding every
// bookmark, or a PDF file with its end mark.
bool isVerifiedReport(const fs::path& file) {
    if (file.extension() == ".pdf") {
        const std::string text = fileText(file);
        return text.starts_with("%PDF-") &&
               text.find("%%EOF", text.size() - std::min<std::size_t>(text.size(), 1024)) !=
                   std::string::npos;
    }
    try {
        verifyReport(file.string());
        return file.extension() == ".doc";
    } catch (const OperatorFailure&) {
        return false;
    }
}

// The readers lay the texts out in their own way (table rules, spaces between CJK and Latin).
std::string withoutSpaces(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) || c == '|'; });
    return text;
}

// Templates that would have the office fetch from a web server (here one of this machine) for
// every report, whatever their fields' instructions say and wherever a linked picture is
// anchored: refused before any office starts, and nothing reaches the server.
TEST(RcpreportWithLibreOffice, TemplateBringingInOutsideContentFetchesNothing) {
    const testing::LocalListener server;
    ASSERT_FALSE(server.port().empty());
    testing::ScratchFolder scratch;
    const fs::path program = scratch.path() / "program";
    fs::create_directories(program);
    fs::copy_file(RCPREPORT, program / "rcpreport");
    const std::string templates = TEST_TEMPLATES;
    const std::pair<std::string, std::string> cases[] = {
        {testing::withTextReplaced(fileText(templates + "/external-picture.doc"), "INCLUDEPICTURE",
                                   "XNCLUDEPICTURE"),
         "INCLUDEPICTURE"},
        {fileText(templates + "/linked-picture-paragraph.doc"), "链接的图片 http://127.0.0.1:"},
        {fileText(templates + "/linked-picture-character.doc"), "链接的图片 http://127.0.0.1:"},
        {fileText(templates + "/linked-picture-page.doc"), "链接的图片 http://127.0.0.1:"},
    };
    for (const auto& [content, found] : cases) {
        std::ofstream(program / "bg.doc", std::ios::binary | std::ios::trunc)
            << testing::withPlaceholderPort(content, server.port());
        const int status = std::system(
            ("XDG_CACHE_HOME='" + (scratch.path() / "cache").string() + "' '" +
             (program / "rcpreport").string() + "' -o '" + (scratch.path() / "reports").string() +
             "' '" + SAMPLE_BACKUP "' 1 2>'" + (scratch.path() / "stderr").string() + "'")
                .c_str());
        EXPECT_EQ(WEXITSTATUS(status), batchCannotRun) << found;
        EXPECT_THAT(fileText(scratch.path() / "stderr"),
                    HasSubstr("报告模板引用了外部内容（" + found))
            << found;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "cache" / "velmora")) << "an office was started";
    EXPECT_FALSE(server.contacted());
}

TEST(RcpreportWithLibreOffice, WritesThreeReportsAndTheirPdfsInOneRun) {
    testing::ScratchFolder scratch;
    const std::string folder = (scratch.path() / "reports").string();
    const std::string output = commandOutput(rcpreportCommand(scratch, folder, "3,1-2"));

    RecordTable table;
    CounterOnlyView view;
    scanRecords(*readBackupFile(SAMPLE_BACKUP), table, view);
    std::ostringstream expected;
    for (const int row : {2, 0, 1}) {
        const std::string stem = folder + "/" + testReportName(table.row(row));
        expected << stem << ".doc\n" << stem << ".pdf\n";
        const std::string doc = withoutSpaces(commandOutput("antiword '" + stem + ".doc'"));
        const std::string pdf = withoutSpaces(commandOutput("pdftotext '" + stem + ".pdf' -"));
        for (const ReportField& field : reportFields(table.row(row))) {
            EXPECT_THAT(doc, HasSubstr(withoutSpaces(field.text))) << stem << " " << field.bookmark;
            EXPECT_THAT(pdf, HasSubstr(withoutSpaces(field.text))) << stem << " " << field.bookmark;
        }
    }
    EXPECT_EQ(output, expected.str());
}

// The sample's reports, read back, hold to the byte the texts of the reports the office wrote
// when it was driven one step at a time through its pipe, recorded in the test's data.
TEST(RcpreportWithLibreOffice, SampleReportsReadBackAsTheStepByStepFillWroteThem) {
    std::map<std::string, std::string> recorded;
    {
        std::istringstream lines(fileText(SAMPLE_REPORTS));
        std::string* text = nullptr;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("== ")) {
                text = &recorded[line.substr(3)];
            } else if (text != nullptr) {
                *text += line + "\n";
            }
        }
    }
    ASSERT_EQ(recorded.size(), 36u);
    testing::ScratchFolder scratch;
    const std::string written = commandOutput(
        "XDG_CACHE_HOME='" + (scratch.path() / "cache").string() + "' '" RCPREPORT "' -o '" +
        (scratch.path() / "reports").string() + "' '" SAMPLE_BACKUP "'");
    std::istringstream paths(written);
    int reports = 0;
    for (std::string path; std::getline(paths, path); ++reports) {
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(commandOutput("antiword -m UTF-8.txt '" + path + "'"), recorded[name]) << name;
    }
    EXPECT_EQ(reports, 36);
}

// Over a full backup the office is ended and started anew whenever its memory passes the limit;
// here every office has passed it after one report. Each report is still whole and holds its own
// record, each new office starts from the profile the first one kept, and none is left running.
TEST(RcpreportWithLibreOffice, RestartsItsOfficeWhenItsMemoryPassesTheLimit) {
    testing::ScratchFolder scratch;
    setenv("XDG_CACHE_HOME", (scratch.path() / "cache").c_str(), 1);
    RecordTable table;
    CounterOnlyView view;
    scanRecords(*readBackupFile(SAMPLE_BACKUP), table, view);
    const fs::path folder = scratch.path() / "reports";
    fs::create_directories(folder);
    int starts = 0;
    const OfficeStarter countedStart = [&starts] {
        ++starts;
        return startInstalledOffice();
    };
    // An office holds far more than 40 MiB once it has loaded a document.
    ReportSession session(REPORT_TEMPLATE, folder.string(), countedStart, false, {}, nullptr,
                          OfficeRecycling{std::uint64_t{40} << 20, 500});
    std::vector<std::string> written;
    for (int row = 0; row < 3; ++row) {
        written.push_back(session.write(table.row(row)).front());
    }
    session.end();
    unsetenv("XDG_CACHE_HOME");

    EXPECT_EQ(starts, 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(isVerifiedReport(written[row])) << written[row];
        const std::string doc = withoutSpaces(commandOutput("antiword '" + written[row] + "'"));
        for (const ReportField& field : reportFields(table.row(row))) {
            EXPECT_THAT(doc, HasSubstr(withoutSpaces(field.text))) << written[row];
        }
    }
    // The first office made a profile and kept it; the two after it started from it.
    int startsFromTheKeptProfile = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "cache" / "velmora")) {
        if (entry.path().extension() == ".starts") {
            std::ifstream starts(entry.path());
            for (std::string line; std::getline(starts, line);) {
                ++startsFromTheKeptProfile;
            }
        }
    }
    EXPECT_EQ(startsFromTheKeptProfile, 2);
    EXPECT_EQ(processesMentioning(scratch.path().string()), 0);
}

// Killed at any moment, over and over: the report folder holds finished reports and nothing
// else, neither the office's files nor a report cut short, and the next run is not held up.
TEST(RcpreportWithLibreOffice, KilledAtRandomMomentsLeavesOnlyFinishedReports) {
    testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "reports";
    const std::set<fs::path> deadBefore = deadOfficePipes();
    // Orphaned offices come to this test, which reaps them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::minstd_rand random(std::random_device{}());
    constexpr int kills = 8;
    for (int round = 0; round < kills; ++round) {
        const pid_t run = fork();
        if (run == 0) {
            execl("/bin/sh", "sh", "-c",
                  ("exec env " + rcpreportCommand(scratch, folder.string(), "1-4") +
                   " >/dev/null 2>&1")
                      .c_str(),
                  nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3000));
        testing::signalProcess(run, SIGKILL);
        testing::awaitChild(run, 10s);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (processesMentioning(scratch.path().string()) > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(processesMentioning(scratch.path().string()), 0) << "an office outlived its program";
    prctl(PR_SET_CHILD_SUBREAPER, 0);

    const std::string written = commandOutput(rcpreportCommand(scratch, folder.string(), "1"));
    EXPECT_THAT(written, HasSubstr(".pdf\n"));
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(isVerifiedReport(entry.path())) << entry.path();
    }
    // /tmp as the test found it.
    for (const fs::path& pipe : deadOfficePipes()) {
        if (!deadBefore.contains(pipe)) {
            fs::remove(pipe);
        }
    }
}

// An office killed while it fills a report: that record is told as failed and nothing of its
// report is left, and the run goes on with a new office.
TEST(RcpreportWithLibreOffice, OfficeKilledWhileItFillsAReportLeavesNothingOfThatReport) {
    testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "reports";
    const fs::path told = scratch.path() / "told";
    const std::string command = "exec env XDG_CACHE_HOME='" + (scratch.path() / "cache").string() +
                                "' '" RCPREPORT "' -o '" + folder.string() +
                                "' '" SAMPLE_BACKUP "' 1-12 >/dev/null 2>'" + told.string() + "'";
    const pid_t run = fork();
    if (run == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    // Once the first report is there, the office goes straight on to fill the next.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    const auto anyReport = [&folder] {
        std::error_code ignored;
        return fs::directory_iterator(folder, ignored) != fs::directory_iterator();
    };
    // The office is looked for until seen: on a busy machine it may be amid its start when the
    // first report's lock file appears.
    std::vector<pid_t> offices;
    while (offices.empty() && std::chrono::steady_clock::now() < deadline) {
        if (anyReport()) {
            offices = officesMentioning(scratch.path().string());
        }
        std::this_thread::sleep_for(1ms);
    }
    if (offices.size() != 1u) {
        testing::signalProcess(run, SIGKILL);
        testing::awaitChild(run, 10s);
        FAIL() << "no office filled a report: " << offices.size() << " offices";
    }
    testing::signalProcess(offices.front(), SIGKILL);

    const int status = testing::awaitChild(run, 120s);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, batchSomeFailed) << fileText(told);
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(isVerifiedReport(entry.path())) << entry.path();
        ++reports;
    }
    EXPECT_EQ(reports, 11);
    EXPECT_EQ(processesMentioning(scratch.path().string()), 0);
    // Of the killed office's export nothing is left beside the profile kept for later ones.
    for (const auto& entry : fs::directory_iterator(scratch.path() / "cache" / "velmora")) {
        EXPECT_TRUE(entry.path().filename().string().starts_with("libreoffice-")) << entry.path();
    }
}

// An office killed while it saved used to leave its lock file beside the report, which then
// refused that record's report for good.
TEST(RcpreportWithLibreOffice, StaleLockFilesOfTheReportsNamesBlockNothing) {
    testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "reports";
    fs::create_directories(folder);
    RecordTable table;
    CounterOnlyView view;
    scanRecords(*readBackupFile(SAMPLE_BACKUP), table, view);
    const std::string name = testReportName(table.row(0));
    for (const char* extension : {".doc", ".pdf"}) {
        std::ofstream(folder / (".~lock." + name + extension + "#"))
            << ",root,host,13.12.2026 20:00,file:///root/.config/libreoffice/4;";
    }
    const std::string written = commandOutput(rcpreportCommand(scratch, folder.string(), "1"));
    EXPECT_EQ(written, (folder / name).string() + ".doc\n" + (folder / name).string() + ".pdf\n");
    EXPECT_TRUE(isVerifiedReport(folder / (name + ".doc")));
}

}  // namespace
}  // namespace velmora
