// Velmora's window exporting a report on Windows from end to end: the sample imported, a record
// chosen, the export button clicked, the office found as on an operator's PC (the scripted Word
// registered as Word), the report verified and published beside the program, and the desktop's
// opener asked to open it.
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "manager/main_window.h"
#include "office/office_start.h"
#include "support/file_content.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"
#include "windows/scripted_word_registration.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::contentOf;

template <typename Control>
Control* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (found == nullptr) {
        ADD_FAILURE() << "no control " << name;
    }
    return found;
}

TEST(WindowExport, TheButtonSavesAVerifiedReportThroughWordAndOpensIt) {
    testing::ScratchFolder folder;
    const testing::WordInterfaceRegistration wordInterface(folder.path() / "word.tlb");
    const fs::path calls = folder.path() / "calls.log";
    const testing::ScriptedWordRegistration word(L"\"" + fs::absolute(SCRIPTED_WORD).wstring() +
                                                 L"\" --log \"" + calls.wstring() + L"\"");
    // The window's program folder is the test's own, portable: bg.doc beside it, reports in temp.
    const fs::path program = QCoreApplication::applicationDirPath().toStdWString();
    const fs::path reports = program / "temp";
    fs::remove_all(reports);

    testing::ScriptedToolkit toolkit;
    MainWindow window(toolkit, startInstalledOffice);
    window.show();
    toolkit.fileChoices.push_back(QString::fromUtf8(SAMPLE_BACKUP));
    control<QPushButton>(window, "Command7")->click();
    control<QListWidget>(window, "List1")->setCurrentRow(0);
    control<QPushButton>(window, "Command6")->click();

    EXPECT_TRUE(toolkit.notices.isEmpty()) << toolkit.notices.join("\n").toStdString();
    ASSERT_EQ(toolkit.openedDocuments.size(), 1);
    const fs::path report = toolkit.openedDocuments[0].toStdWString();
    EXPECT_EQ(report.parent_path(), reports);
    // The scripted Word saves the template with each typed text on a line of its own after it.
    const std::string saved = contentOf(report);
    const std::string templateBytes = contentOf(program / "bg.doc");
    ASSERT_GT(saved.size(), templateBytes.size());
    EXPECT_EQ(saved.substr(0, templateBytes.size()), templateBytes);
    const std::string typed = saved.substr(templateBytes.size());
    EXPECT_EQ(std::count(typed.begin(), typed.end(), '\n'), 13) << typed;
    EXPECT_NE(contentOf(calls).find("Application.Quit()"), std::string::npos);
    fs::remove_all(reports);
}

}  // namespace
}  // namespace velmora
