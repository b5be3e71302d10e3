/*
 * Shows a table of an archive's test objects and runs the commands that make, change and remove
 * them or assign tests to them by hand. setArchive stores the archive and calls reload, which
 * copies the archive's summaries into objects_ and rebuilds one table row per summary in the same
 * order. Every command first checks through objectsPossible that the archive holds objects, then
 * calls the archive and, on success, calls changed to reload and signal listeners. Archive
 * failures become notices through refused; a lost connection is also signalled as archiveFailed.
 */
#include "archive_window/test_object_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "archive/archive.h"
#include "archive/requirement_texts.h"
#include "archive_window/test_object_dialog.h"
#include "archive_window/verdict_look.h"
#include "desktop/toolkit.h"
#include "system/operator_failure.h"
#include "viewer/detail_texts.h"

namespace velmora {
namespace {

// The order must match the header labels set in the constructor and the texts array built in
// reload; objectColumnCount sizes both.
enum Column {
    nameColumn,
    kindColumn,
    locationColumn,
    groupColumn,
    requirementColumn,
    testsColumn,
    lastTestColumn,
    verdictColumn,
    objectColumnCount
};

// The notice objectsPossible shows when the open archive is of the older format without test
// objects.
const QString withoutObjects =
    QStringLiteral("这个档案是旧版格式，只能读取，没有试品，不能使用试品的功能。");

// The number and the time of a test, as the record list shows them.
QString testText(const ArchivedRecord& test) {
    // An undecodable raw record gives an empty cell. Otherwise the first two detail texts are
    // joined by a space, e.g. "006-001 2011-0704/09-3015" for test 6-1 at hour 9.
    ArchivedRecordDecoder decoder;
    const std::optional<TestRecord> record = decoder.decode(test.raw);
    if (!record) {
        return QString();
    }
    const auto texts = detailTexts(*record);
    return QString::fromStdString(texts.at(0)) + QLatin1Char(' ') +
           QString::fromStdString(texts.at(1));
}

// Cells are selectable but not editable: the flags leave out Qt::ItemIsEditable.
QTableWidgetItem* item(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

}  // namespace

TestObjectPanel::TestObjectPanel(Toolkit& toolkit, QWidget* parent)
    : QWidget(parent), toolkit_(toolkit) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with no rows; reload sets the count. The object name is how the window's tests find
    // the list.
    list_ = new QTableWidget(0, objectColumnCount, this);
    list_->setObjectName(QStringLiteral("objects"));
    list_->setHorizontalHeaderLabels({QStringLiteral("试品"), QStringLiteral("类别"),
                                      QStringLiteral("地点"), QStringLiteral("回路"),
                                      QStringLiteral("要求"), QStringLiteral("试验次数"),
                                      QStringLiteral("最近试验"), QStringLiteral("判定")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    // The row indexes objects_ directly. This holds only because reload fills row i from
    // objects_[i] and the table never sorts.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        emit objectChosen(objects_.at(static_cast<std::size_t>(row)).object.name);
    });
    layout->addWidget(list_, 1);

    auto* commands = new QHBoxLayout;
    // Each button's object name is its caption, so a button can be found by the text it shows.
    const auto command = [this, commands](const QString& caption, void (TestObjectPanel::*run)()) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(caption);
        connect(button, &QPushButton::clicked, this, run);
        commands->addWidget(button);
    };
    command(QStringLiteral("新建试品…"), &TestObjectPanel::createObject);
    command(QStringLiteral("编辑试品…"), &TestObjectPanel::editSelected);
    command(QStringLiteral("删除试品"), &TestObjectPanel::removeSelected);
    commands->addStretch();
    layout->addLayout(commands);
}

void TestObjectPanel::setArchive(Archive* archive) {
    archive_ = archive;
    // Hidden both without an archive and with an archive that cannot hold objects.
    setVisible(archive_ != nullptr && archive_->holdsTestObjects());
    reload();
}

void TestObjectPanel::reload() {
    // Cleared first so that a failed read leaves an empty list rather than the previous archive's
    // rows.
    objects_.clear();
    if (archive_ != nullptr && archive_->holdsTestObjects()) {
        try {
            objects_ = archive_->testObjects();
        } catch (const OperatorFailure& failure) {
            // The list then stays empty; the window decides what a failed archive means.
            emit archiveFailed(QString::fromUtf8(failure.what()));
        }
    }
    // Every cell of every row is replaced below, so stale items from a longer earlier list are
    // dropped with their rows.
    list_->setRowCount(static_cast<int>(objects_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const TestObjectSummary& summary = objects_[static_cast<std::size_t>(row)];
        const TestObject& object = summary.object;
        const QString texts[objectColumnCount] = {
            object.name,
            object.kind,
            object.location,
            object.group,
            requirementText(object.requirement),
            QString::number(summary.tests),
            summary.lastTest ? testText(*summary.lastTest) : QString(),
            summary.lastVerdict};
        for (int column = 0; column < objectColumnCount; ++column) {
            list_->setItem(row, column, item(texts[column]));
        }
        QTableWidgetItem* verdict = list_->item(row, verdictColumn);
        // Only a failed verdict gets colours; verdictLook returns an empty QVariant for others,
        // which clears the role.
        for (const int role : {Qt::ForegroundRole, Qt::BackgroundRole}) {
            verdict->setData(role, verdictLook(summary.lastVerdict, role));
        }
        // The object's note shows as the requirement cell's tooltip.
        list_->item(row, requirementColumn)->setToolTip(object.note);
    }
    list_->resizeColumnsToContents();
}

QStringList TestObjectPanel::objectNames() const {
    QStringList names;
    for (const TestObjectSummary& summary : objects_) {
        names << summary.object.name;
    }
    return names;
}

// The list allows one selected row, so the first range's top row is that row.
std::optional<QString> TestObjectPanel::selectedObject() const {
    const QList<QTableWidgetSelectionRange> selected = list_->selectedRanges();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return objects_.at(static_cast<std::size_t>(selected.front().topRow())).object.name;
}

bool TestObjectPanel::objectsPossible() {
    if (archive_ == nullptr) {
        return false;
    }
    if (!archive_->holdsTestObjects()) {
        toolkit_.showNotice(this, withoutObjects);
        return false;
    }
    return true;
}

// Every failure is shown as a notice. Only ArchiveConnectionLost also emits archiveFailed and
// returns true, which ends the dialog loop in runObjectDialog.
bool TestObjectPanel::refused(const std::exception& failure) {
    const QString reason = QString::fromUtf8(failure.what());
    toolkit_.showNotice(this, reason);
    if (dynamic_cast<const ArchiveConnectionLost*>(&failure) != nullptr) {
        emit archiveFailed(reason);
        return true;
    }
    return false;
}

// Reload comes before the signal so that listeners reading objectNames see the new list.
void TestObjectPanel::changed() {
    reload();
    emit objectsChanged();
}

void TestObjectPanel::runObjectDialog(const TestObject& object,
                                      const std::function<QString(const TestObject&)>& store) {
    // The dialog is built once, outside the loop, so a refused entry reappears as typed. runDialog
    // returning false (a cancel) ends the loop.
    TestObjectDialog dialog(object, this);
    // A refused object comes back as it was entered, to be put right.
    while (toolkit_.runDialog(dialog)) {
        try {
            const QString done = store(dialog.object());
            changed();
            toolkit_.showNotice(this, done);
            return;
        } catch (const OperatorFailure& failure) {
            // A refusal that is not a lost connection falls through, and the loop shows the dialog
            // again.
            if (refused(failure)) {
                return;
            }
        }
    }
}

void TestObjectPanel::createObject() {
    if (!objectsPossible()) {
        return;
    }
    // A default TestObject gives an empty dialog. `taken` is the count of existing records the new
    // object's claims took over.
    runObjectDialog({}, [this](const TestObject& object) {
        const qint64 taken = archive_->addTestObject(object);
        return QStringLiteral("已新建试品“%1”，它的试验编号认领了 %2 条已有的试验记录。")
            .arg(object.name)
            .arg(taken);
    });
}

// Points into objects_, so it is valid only until the next reload, which replaces that vector.
const TestObject* TestObjectPanel::chosenObject() {
    if (!objectsPossible()) {
        return nullptr;
    }
    const QList<QTableWidgetSelectionRange> selected = list_->selectedRanges();
    if (selected.isEmpty()) {
        toolkit_.showNotice(this, QStringLiteral("请先选择一个试品！"));
        return nullptr;
    }
    return &objects_.at(static_cast<std::size_t>(selected.front().topRow())).object;
}

void TestObjectPanel::editSelected() {
    const TestObject* object = chosenObject();
    if (object == nullptr) {
        return;
    }
    // The old name is captured by value. It names the stored object on every retry, even when the
    // dialog renames it, and it does not depend on objects_, which changed() replaces.
    runObjectDialog(*object, [this, name = object->name](const TestObject& changed) {
        const qint64 taken = archive_->changeTestObject(name, changed);
        return QStringLiteral("试品“%1”已修改，新增的试验编号认领了 %2 条试验记录。")
            .arg(changed.name)
            .arg(taken);
    });
}

void TestObjectPanel::removeSelected() {
    const TestObject* object = chosenObject();
    if (object == nullptr) {
        return;
    }
    // Copied so the name survives whatever changes objects_ after this point.
    const QString name = object->name;
    if (!toolkit_.askYesNo(
            this, QStringLiteral("删除试品“%1”？它的试验记录仍留在档案中，不再属于任何试品。")
                      .arg(name))) {
        return;
    }
    try {
        archive_->removeTestObject(name);
        changed();
    } catch (const OperatorFailure& failure) {
        refused(failure);
    }
}

// A null `name` takes the tests out of any object. The notice reports the count the archive
// returns, not the size of recordIds.
void TestObjectPanel::assignTests(const std::vector<qint64>& recordIds,
                                  const std::optional<QString>& name) {
    if (!objectsPossible()) {
        return;
    }
    try {
        const qint64 assigned = archive_->assignTests(recordIds, name);
        changed();
        toolkit_.showNotice(
            this, name ? QStringLiteral("已将 %1 条试验记录归入试品“%2”。").arg(assigned).arg(*name)
                       : QStringLiteral("已将 %1 条试验记录移出试品。").arg(assigned));
    } catch (const OperatorFailure& failure) {
        refused(failure);
    }
}

}  // namespace velmora
