// The export through the Word backend, under Wine, against the scripted Word: what the backend
// asks of Word, how it copes with a Word that is busy, hangs, dies or will not quit, and the same
// backend reaching WPS Writer when no Word is installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/office_start.h"
#include "office/word/word_automation.h"
#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "report/report_fields.h"
#include "report/report_writer.h"
#include "support/file_content.h"
#include "support/scratch_folder.h"
#include "windows/scripted_word_registration.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr LocalTime exportTime{2011, 7, 4, 15, 3, 9};

using testing::contentOf;

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A program folder with the template, the scripted Word registered with a script, and a record.
class WordExport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        interfaceFolder_ = new testing::ScratchFolder;
        interface_ = new testing::WordInterfaceRegistration(interfaceFolder_->path() / "word.tlb");
    }
    static void TearDownTestSuite() {
        delete interface_;
        delete interfaceFolder_;
    }

    WordExport() {
        fs::copy_file(REPORT_TEMPLATE, templateFile());
        RecordTable table;
        const auto bytes = RecordFields{}.bytes();
        decodeRecord(bytes, 0, table, 0);
        record = table.row(0);
    }

    ~WordExport() override {
        // Whatever happened, no scripted Word is left running.
        if (const DWORD process = wordProcess(); process != 0) {
            if (const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process); handle != nullptr) {
                EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0) << "Word left running";
                CloseHandle(handle);
            }
        }
    }

    void registerWord(const std::wstring& script = L"") {
        registration_.emplace(scriptedWordCommand(callLog(), script));
    }

    // The scripted Word as WPS Writer under one of WPS's class names, logging to its own file.
    void registerWps(const std::wstring& className, const fs::path& log,
                     const std::wstring& script = L"") {
        wpsRegistration_.emplace(scriptedWordCommand(log, L"--as-wps " + script), className);
    }

    std::string write(const OfficeStarter& startOffice) {
        return writeReport(record, utf8(templateFile()), utf8(folder.path() / "temp"), startOffice,
                           [] { return exportTime; });
    }

    std::string failureOfWrite(const OfficeStarter& startOffice) {
        try {
            write(startOffice);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "no failure";
    }

    // The calls Word was asked, without the lines the scripted Word adds of its own.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream log(callLog());
        for (std::string line; std::getline(log, line);) {
            if (line.find('.') != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::size_t linesSaying(const std::string& text) const {
        std::ifstream log(callLog());
        std::size_t count = 0;
        for (std::string line; std::getline(log, line);) {
            count += line == text ? 1 : 0;
        }
        return count;
    }

    DWORD wordProcess() const {
        std::ifstream log(callLog());
        std::string started;
        DWORD process = 0;
        log >> started >> process;
        return started == "started" ? process : 0;
    }

    std::vector<fs::path> reports() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path() / "temp")) {
            files.push_back(entry.path());
        }
        return files;
    }

    fs::path templateFile() const { return folder.path() / "bg.doc"; }
    fs::path callLog() const { return folder.path() / "calls.log"; }

    testing::ScratchFolder folder;
    TestRecord record;

  private:
    static std::wstring scriptedWordCommand(const fs::path& log, const std::wstring& script) {
        const std::wstring program = fs::absolute(SCRIPTED_WORD).wstring();
        return L"\"" + program + L"\" --log \"" + log.wstring() + L"\" " + script;
    }

    static testing::ScratchFolder* interfaceFolder_;
    static testing::WordInterfaceRegistration* interface_;
    std::optional<testing::ScriptedWordRegistration> registration_;
    std::optional<testing::ScriptedWordRegistration> wpsRegistration_;
};

// Starts the one office meant, never another that happens to be registered.
OfficeStarter scripted(std::unique_ptr<OfficeAutomation> (*start)(std::chrono::milliseconds),
                       std::chrono::milliseconds patience) {
    return [start, patience] {
        auto office = start(patience);
        if (!office) {
            throw OfficeFailure("the scripted office is not registered");
        }
        return office;
    };
}

testing::ScratchFolder* WordExport::interfaceFolder_ = nullptr;
testing::WordInterfaceRegistration* WordExport::interface_ = nullptr;

TEST_F(WordExport, FillsEveryBookmarkInOrderAndSavesAVerifiedReportInTemp) {
    registerWord();
    const std::string report = write(scripted(startWord, 30s));

    const fs::path expectedReport = folder.path() / "temp" / "20110704-150309.doc";
    EXPECT_EQ(report, utf8(expectedReport));
    std::vector<std::string> expected{
        "Application.AutomationSecurity = long 3",
        "Application.Documents",
        "Documents.Open(\"" + utf8(templateFile()) + "\")",
    };
    std::string typed;
    for (const ReportField& field : reportFields(record)) {
        expected.push_back("Application.Selection");
        expected.push_back("Selection.GoTo(What:=short -1, Name:=\"" + field.bookmark + "\")");
        expected.push_back("Application.Selection");
        expected.push_back("Selection.TypeText(\"" + field.text + "\")");
        typed += field.text + "\n";
    }
    expected.push_back("Application.Documents");
    expected.push_back("Documents.Item(short 1)");
    std::vector<std::string> asked = calls();
    ASSERT_EQ(asked.size(), expected.size() + 3);
    // The caption that lets the backend find Word's process comes first.
    EXPECT_THAT(asked.front(), StartsWith("Application.Caption = \"Velmora "));
    asked.erase(asked.begin());
    // Word saves in a folder of the export's own, from where the report is published to temp.
    // That folder lies in the user's temporary folder, never beside the program.
    EXPECT_THAT(asked[expected.size()],
                StartsWith("Document.SaveAs(\"" + utf8(fs::temp_directory_path())));
    EXPECT_THAT(asked[expected.size()],
                EndsWith("\\report.doc\", short 0, false, \"\", true, \"\", false, false, "
                         "false, false, false)"));
    EXPECT_EQ(asked.back(), "Application.Quit()");
    asked.resize(expected.size());
    EXPECT_THAT(asked, ElementsAreArray(expected));
    EXPECT_EQ(contentOf(report), contentOf(REPORT_TEMPLATE) + typed);
    EXPECT_EQ(reports(), std::vector<fs::path>{expectedReport});
}

TEST_F(WordExport, WordBusyForAWhileIsWaitedFor) {
    registerWord(L"--busy 4");
    EXPECT_NO_THROW(write(scripted(startWord, 30s)));
    EXPECT_EQ(linesSaying("busy"), 4u);
    EXPECT_THAT(calls(), Contains("Application.Quit()"));
    EXPECT_EQ(reports().size(), 1u);
}

// Each failure leaves no report behind and no office running, and names the office. A hung WPS is
// ended too: its process is found by the caption alone, its main window's class not being Word's.
TEST_F(WordExport, FailuresOfTheOfficeEndTheExportWithTheirMessage) {
    struct Case {
        bool wps;
        const wchar_t* script;
        std::chrono::milliseconds patience;
        const char* message;
    };
    const Case cases[] = {
        {false, L"--busy forever", 1s,
         "办公软件（Microsoft Word）持续忙碌超过 1 秒，没有完成所需的操作。"},
        {false, L"--hang-in TypeText", 1s, "办公软件（Microsoft Word）没有响应，已被结束。"},
        {false, L"--die-in TypeText", 30s, "办公软件（Microsoft Word）无法在报告中写入文字。"},
        {false, L"--refuse-quit", 30s, "无法关闭办公软件（Microsoft Word）。"},
        {false, L"--missing-bookmark dldg", 30s,
         "办公软件（Microsoft Word）在报告模板中找不到书签 dldg。"},
        {true, L"--hang-in TypeText", 1s, "办公软件（WPS文字）没有响应，已被结束。"},
        {true, L"--missing-bookmark dldg", 30s, "办公软件（WPS文字）在报告模板中找不到书签 dldg。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.script));
        fs::remove(callLog());
        if (c.wps) {
            registerWps(L"KWPS.Application", callLog(), c.script);
        } else {
            registerWord(c.script);
        }
        EXPECT_EQ(failureOfWrite(scripted(c.wps ? startWpsWriter : startWord, c.patience)),
                  c.message);
        EXPECT_THAT(reports(), IsEmpty());
        if (const HANDLE office = OpenProcess(SYNCHRONIZE, FALSE, wordProcess());
            office != nullptr) {
            EXPECT_EQ(WaitForSingleObject(office, 30000), WAIT_OBJECT_0) << "office left running";
            CloseHandle(office);
        }
    }
}

// Either of WPS's class names brings the export to WPS when no Word is installed.
TEST_F(WordExport, WithOnlyWpsInstalledTheExportGoesThroughIt) {
    for (const wchar_t* className : {L"KWPS.Application", L"WPS.Application"}) {
        SCOPED_TRACE(utf8(className));
        fs::remove(callLog());
        registerWps(className, callLog());
        const std::string report = write(startInstalledOffice);

        EXPECT_THAT(calls(), Contains("Documents.Open(\"" + utf8(templateFile()) + "\")"));
        EXPECT_THAT(calls(), Contains("Application.Quit()"));
        std::string typed;
        for (const ReportField& field : reportFields(record)) {
            typed += field.text + "\n";
        }
        EXPECT_EQ(contentOf(report), contentOf(REPORT_TEMPLATE) + typed);
        fs::remove(report);
    }
}

TEST_F(WordExport, WordIsTakenBeforeWps) {
    const fs::path wpsLog = folder.path() / "wps-calls.log";
    registerWord();
    registerWps(L"KWPS.Application", wpsLog);
    write(startInstalledOffice);
    EXPECT_THAT(calls(), Contains("Application.Quit()"));
    EXPECT_FALSE(fs::exists(wpsLog));
}

// Neither Word nor WPS: the export goes on to LibreOffice, which this build does not carry, and
// the message names it.
TEST_F(WordExport, WithoutWordOrWpsTheExportFallsBackToLibreOffice) {
    EXPECT_EQ(startWord(), nullptr);
    EXPECT_EQ(startWpsWriter(), nullptr);
    try {
        startInstalledOffice();
        FAIL() << "an office started";
    } catch (const OfficeFailure& failure) {
        EXPECT_STREQ(failure.what(), "此版本没有编入 LibreOffice 支持，无法生成试验报告。");
    }
}

}  // namespace
}  // namespace velmora
