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

namespace velmora {
namespace {

class ImportArchivingTest : public ::testing::Test {
  protected:
    ImportArchivingTest() : window_(toolkit_, nullptr) {
        window_.archiveImports([this](const QString& file) {
            return archiveImportedFile(file, [this] { return ArchiveLocation::sqlite(archive_); });
        });
    }

    void import(const std::optional<QString>& file) {
        toolkit_.fileChoices.push_back(file);
        window_.findChild<QPushButton*>("Command7")->click();
    }
    int listed() const { return window_.findChild<QListWidget*>("List1")->count(); }

    testing::ScratchFolder scratch_;
    QString archive_ = QString::fromStdString((scratch_.path() / "archive.sqlite").string());
    testing::ScriptedToolkit toolkit_;
    MainWindow window_;
};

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
    std::ofstream(archive_.toStdString()) << "not an archive";
    import(SAMPLE_BACKUP);

    EXPECT_EQ(listed(), 36);
    EXPECT_EQ(window_.findChild<QLabel*>("Label1")->text(), "36");
    ASSERT_EQ(toolkit_.notices.size(), 1);
    EXPECT_EQ(toolkit_.notices.front(),
              "记录已导入，但没有存入试验记录档案：" + archive_ + " 不是试验记录档案，不会改动它");
}

TEST_F(ImportArchivingTest, NothingListedIsNothingArchived) {
    import(std::nullopt);
    import(QString::fromStdString((scratch_.path() / "missing.rcp").string()));

    EXPECT_EQ(listed(), 0);
    EXPECT_TRUE(toolkit_.notices.isEmpty());
    EXPECT_FALSE(QFile::exists(archive_));
}

}  // namespace
}  // namespace velmora
