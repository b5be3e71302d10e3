// Every import of Velmora lands in the archive; the import itself stays as it was.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

#include "archive/archive.h"
#include "archive/import_archiving.h"
#include "manager/main_window.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

class ImportArchivingTest : public ::testing::Test {
  protected:
    // Each import the fixture's window lists goes to an SQLite archive in the scratch folder.
    ImportArchivingTest() : window_(toolkit_, nullptr) {
        window_.archiveImports([this](const QString& file) {
            return archiveImportedFile(file, [this] { return ArchiveLocation::sqlite(archive_); });
        });
    }

    // A nullopt choice stands for a chooser the user cancelled; Command7 is the import button.
    void import(const std::optional<QString>& file) {
        toolkit_.fileChoices.push_back(file);
        window_.findChild<QPushButton*>("Command7")->click();
    }
    int listed() const { return window_.findChild<QListWidget*>("List1")->count(); }

    // Members initialise in declaration order: archive_ needs scratch_, and window_ needs
    // toolkit_, so neither may move above what it uses.
    testing::ScratchFolder scratch_;
    QString archive_ = QString::fromStdString((scratch_.path() / "archive.sqlite").string());
    testing::ScriptedToolkit toolkit_;
    MainWindow window_;
};

// Importing the same backup twice lists its 36 records once, since each import clears the list,
// and the archive still holds 36 records from one backup.
TEST_F(ImportArchivingTest, AnImportedFileIsArchivedWithoutAWord) {
    import(SAMPLE_BACKUP);
    import(SAMPLE_BACKUP);

    EXPECT_EQ(listed(), 36);
    EXPECT_TRUE(toolkit_.notices.isEmpty()) << toolkit_.notices.join('\n').toStdString();
    Archive archive(ArchiveLocation::sqlite(archive_), Archive::Access::existingOnly);
    EXPECT_EQ(archive.countRecords({}), 36);
    EXPECT_EQ(archive.check().backups, 1);
}

TEST_F(ImportArchivingTest, AnArchiveThatFailsIsToldAfterTheImport) {
    // A file that is not an archive stands where the archive should be; the import still lists and
    // counts its 36 records, and one notice names the archive's refusal.
    std::ofstream(archive_.toStdString()) << "not an archive";
    import(SAMPLE_BACKUP);

    EXPECT_EQ(listed(), 36);
    EXPECT_EQ(window_.findChild<QLabel*>("Label1")->text(), "36");
    ASSERT_EQ(toolkit_.notices.size(), 1);
    EXPECT_EQ(toolkit_.notices.front(),
              "记录已导入，但没有存入试验记录档案：" + archive_ + " 不是试验记录档案，不会改动它");
}

// A cancelled choice and a missing file list nothing, so the window never calls the archiving and
// no archive file is created.
TEST_F(ImportArchivingTest, NothingListedIsNothingArchived) {
    import(std::nullopt);
    import(QString::fromStdString((scratch_.path() / "missing.rcp").string()));

    EXPECT_EQ(listed(), 0);
    EXPECT_TRUE(toolkit_.notices.isEmpty());
    EXPECT_FALSE(QFile::exists(archive_));
}

// The window names the archive its imports go to, as rcparchive names it; a configuration that
// names none that can be used is said there, and after each import.
TEST_F(ImportArchivingTest, TheWindowNamesTheArchiveItsImportsGoTo) {
    struct Case {
        std::function<ArchiveLocation()> location;
        QString named;
        std::optional<QString> toldAfterImport;
    };
    const QString conf =
        "/home/op/.config/velmora/velmora.conf 第 2 行：[archive] 中没有“hots”这一项";
    // The first case names a usable archive and is told nothing after the import; in the second,
    // the configuration's failure is shown in the label and repeated after the import.
    const Case cases[] = {
        {[this] { return ArchiveLocation::sqlite(archive_); }, "试验记录档案：" + archive_,
         std::nullopt},
        {[conf]() -> ArchiveLocation { throw OperatorFailure(conf.toStdString()); },
         "试验记录档案无法使用：" + conf, "记录已导入，但没有存入试验记录档案：" + conf},
    };
    // Each case gets a fresh window, and the notices are cleared first, so only that import's
    // notice is compared.
    for (const Case& named : cases) {
        MainWindow window(toolkit_, nullptr);
        const ImportArchive archive(named.location);
        window.archiveImports([&archive](const QString& file) { return archive.add(file); },
                              archive.name());
        const auto* label = window.findChild<QLabel*>("archiveName");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), named.named);
        toolkit_.notices.clear();
        toolkit_.fileChoices.push_back(SAMPLE_BACKUP);
        window.findChild<QPushButton*>("Command7")->click();
        EXPECT_EQ(toolkit_.notices.isEmpty() ? std::nullopt
                                             : std::optional<QString>(toolkit_.notices.front()),
                  named.toldAfterImport);
    }
    // Only the first case reaches the archive, so it holds the 36 records of one import.
    Archive archive(ArchiveLocation::sqlite(archive_), Archive::Access::existingOnly);
    EXPECT_EQ(archive.countRecords({}), 36);
    // The fixture's window was given no archive name, so it never created the label.
    EXPECT_EQ(window_.findChild<QLabel*>("archiveName"), nullptr)
        << "a window whose imports go nowhere names no archive";
}

}  // namespace
}  // namespace velmora
