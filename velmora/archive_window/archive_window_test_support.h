#pragma once

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <vector>

#include "archive_window/archive_window.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"

namespace velmora::testing {

// The archive window on an SQLite archive in a scratch folder, its boxes answered by a scripted
// toolkit and its reports typed by the tests' office.
class ArchiveWindowFixture : public ::testing::Test {
  protected:
    ArchiveWindowFixture()
        : window_(
              toolkit_, [this] { return ArchiveLocation::sqlite(inScratch("archive.sqlite")); },
              {REPORT_TEMPLATE, inScratch("reports").toStdString()},
              [this] { return startOffice_(); }) {
        window_.show();
    }

    QString inScratch(const char* name) const {
        return QString::fromStdString((scratch_.path() / name).string());
    }
    // A backup file of `records` in the scratch folder; its path.
    QString writeBackup(const char* name, const std::vector<RecordFields>& records) const {
        const auto bytes = backupFileBytes(records);
        QFile file(inScratch(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return file.fileName();
    }
    void click(const char* caption) {
        window_.findChild<QPushButton*>(QString::fromUtf8(caption))->click();
    }
    QString counts() const { return window_.findChild<QLabel*>("counts")->text(); }
    void selectAll() { window_.findChild<QTableView*>()->selectAll(); }
    // The selected records as table.csv and table.xlsx.
    void exportTables() {
        for (const char* name : {"table.csv", "table.xlsx"}) {
            toolkit_.saveChoices.push_back(inScratch(name));
            click("导出表格…");
            EXPECT_TRUE(toolkit_.notices.last().startsWith("表格已保存"))
                << toolkit_.notices.last().toStdString();
        }
    }

    ScratchFolder scratch_;
    ScriptedToolkit toolkit_;
    OfficeLog office_;
    OfficeStarter startOffice_ = fakeOffice(office_);
    ArchiveWindow window_;
};

}  // namespace velmora::testing
