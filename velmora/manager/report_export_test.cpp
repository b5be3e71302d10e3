/*
 * Runs exportReport against a scratch program folder, a fake office and a scripted toolkit, then
 * checks the notices, opened documents, office calls and files that each outcome leaves. The
 * fixture copies the template in as bg.doc, puts a record built from default field values into row
 * 0 and fixes the clock, so every saved report has a known path.
 */
#include "manager/report_export.h"

#include <QCursor>
#include <QGuiApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;

// The main window's side of an export: a program folder with a template, an imported record in
// row 0, and a toolkit whose office is a fake.
class ExportReport : public ::testing::Test {
  protected:
    ExportReport() {
        std::filesystem::copy_file(REPORT_TEMPLATE, folder.path() / "bg.doc");
        const auto bytes = RecordFields{}.bytes();
        decodeRecord(bytes, 0, table, 0);
        startOffice = testing::fakeOffice(log);
    }

    void exportRow(int selectedIndex) {
        // The fixed clock makes the report's name the one reportPath builds.
        exportReport(selectedIndex, table, toolkit, startOffice, nullptr,
                     QString::fromStdString(folder.path().string()),
                     [] { return LocalTime{2011, 7, 4, 15, 3, 9}; });
    }

    QString reportPath() const {
        return QString::fromStdString((folder.path() / "temp" / "20110704-150309.doc").string());
    }

    testing::ScratchFolder folder;
    RecordTable table;
    testing::OfficeLog log;
    OfficeStarter startOffice;
    testing::ScriptedToolkit toolkit;
};

TEST_F(ExportReport, WithoutSelectionOnlyTellsSo) {
    exportRow(-1);
    EXPECT_EQ(toolkit.notices, QStringList{"未选择要导出的试验记录！"});
    EXPECT_EQ(log.started, 0);
    // No temp folder means nothing was written before the missing selection was reported.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp"));
    EXPECT_TRUE(toolkit.openedDocuments.isEmpty());
}

TEST_F(ExportReport, OpensTheSavedReportAndShowsTheWaitCursorWhileWorking) {
    std::vector<Qt::CursorShape> cursorsWhileTyping;
    // Records the override cursor at each call of the fake's typing hook; an arrow stands for no
    // override.
    log.whileTyping = [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorsWhileTyping.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    };
    exportRow(0);

    EXPECT_TRUE(toolkit.notices.isEmpty()) << toolkit.notices.join("\n").toStdString();
    EXPECT_EQ(toolkit.openedDocuments, QStringList{reportPath()});
    EXPECT_EQ(log.calls.back(), "quit");
    // The fake types thirteen times here, and each time the wait cursor is up.
    EXPECT_EQ(cursorsWhileTyping, std::vector<Qt::CursorShape>(13, Qt::WaitCursor));
    // The busy cursor is lifted once the export returns.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ExportReport, OfficeFailureIsToldAndNothingIsOpened) {
    // The fake reports this bookmark as missing, and the notice must name it.
    log.missingBookmark = "dldr";
    exportRow(0);

    ASSERT_EQ(toolkit.notices.size(), 1);
    EXPECT_THAT(toolkit.notices[0].toStdString(), HasSubstr("报告模板中缺少书签 dldr"));
    EXPECT_TRUE(toolkit.openedDocuments.isEmpty());
    // The office is still ended after the fill fails.
    EXPECT_EQ(log.ended, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ExportReport, NoOfficeAtAllIsToldInItsOwnWords) {
    // The starter throws instead of returning an office; its message must reach the notice.
    startOffice = []() -> std::unique_ptr<OfficeAutomation> {
        throw OfficeFailure(
            "没有找到可用的办公软件（Microsoft Word 或 LibreOffice），无法生成试验报告。");
    };
    exportRow(0);
    ASSERT_EQ(toolkit.notices.size(), 1);
    EXPECT_THAT(toolkit.notices[0].toStdString(), HasSubstr("没有找到可用的办公软件"));
}

TEST_F(ExportReport, OpenerThatCannotOpenTheReportIsToldWithTheReportsPlace) {
    // Two opener outcomes, one that does not start and one that exits with code 3, must each give
    // the same notice.
    for (const auto& [starts, exitCode] : {std::pair{false, 0}, std::pair{true, 3}}) {
        toolkit.notices.clear();
        toolkit.openerStarts = starts;
        toolkit.openerExitCode = exitCode;
        // Each round starts without a temp folder, so the report checked afterwards is the one
        // this round saved.
        std::filesystem::remove_all(folder.path() / "temp");
        exportRow(0);

        EXPECT_EQ(toolkit.notices, QStringList{"试验报告已保存为 " + reportPath() +
                                               "，但无法打开它：没有找到能打开 Word 文档的程序。"});
        // The report stays on disk even though it could not be opened.
        EXPECT_TRUE(std::filesystem::exists(reportPath().toStdString()));
    }
}

}  // namespace
}  // namespace velmora
