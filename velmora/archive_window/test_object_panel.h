#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "archive/test_object.h"

class QTableWidget;

namespace velmora {

class Archive;
class Toolkit;

// The lab's test objects beside the record table: each with its requirement, its count of tests
// and its latest test's verdict; the commands that make, change and remove an object and assign
// tests to one by hand. Every refusal of the archive is told as a notice.
class TestObjectPanel final : public QWidget {
    Q_OBJECT

  public:
    TestObjectPanel(Toolkit& toolkit, QWidget* parent);

    // The archive whose objects are shown and changed; null while there is none.
    void setArchive(Archive* archive);
    // Reads the objects again, after tests were added, merged or assigned.
    void reload();
    QStringList objectNames() const;
    // The object selected in the list; nothing when none is.
    std::optional<QString> selectedObject() const;

    void createObject();    // "新建试品…"
    void editSelected();    // "编辑试品…"
    void removeSelected();  // "删除试品"
    // Assigns the tests of `recordIds` by hand to object `name`, or to no object for nothing.
    void assignTests(const std::vector<qint64>& recordIds, const std::optional<QString>& name);

  signals:
    // Objects, claims or assignments changed: so may the tests' objects and verdicts.
    void objectsChanged();
    // The operator asked for the tests of an object (a double click).
    void objectChosen(const QString& name);
    // The archive stopped answering.
    void archiveFailed(const QString& reason);

  private:
    // Whether the archive can hold objects; told to the operator when not.
    bool objectsPossible();
    // The object selected for a command; null, told to the operator, when there is none.
    const TestObject* chosenObject();
    // Runs the dialog until the archive takes what was entered or the operator cancels; `store`
    // gives the notice of what it did.
    void runObjectDialog(const TestObject& object,
                         const std::function<QString(const TestObject&)>& store);
    // Tells the archive's refusal; true when the archive is lost.
    bool refused(const std::exception& failure);
    void changed();

    Toolkit& toolkit_;
    Archive* archive_ = nullptr;
    std::vector<TestObjectSummary> objects_;
    QTableWidget* list_ = nullptr;
};

}  // namespace velmora
