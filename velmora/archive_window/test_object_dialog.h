#pragma once

#include <QDialog>

#include <optional>

#include "archive/test_object.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

// "新建试品" and "编辑试品": an object's name, kind, location, group, note, requirement and the
// test numbers it claims. Each part of the requirement may be left empty, asking nothing.
class TestObjectDialog final : public QDialog {
    Q_OBJECT

  public:
    // Empty for a new object; else the object as it is.
    TestObjectDialog(const TestObject& object, QWidget* parent);

    // The object as entered; whole once the dialog was accepted.
    TestObject object() const;
    // Refuses what is no name, voltage, time, frequency or test number, telling why in the
    // dialog, which stays open.
    void accept() override;

  private:
    // What was entered; nothing, with the reason in `problem`, for entries that cannot be taken.
    std::optional<TestObject> entered(QString& problem) const;

    QLineEdit* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLineEdit* group_ = nullptr;
    QLineEdit* note_ = nullptr;
    QLineEdit* voltage_ = nullptr;
    QLineEdit* holdTime_ = nullptr;
    QLineEdit* minFrequency_ = nullptr;
    QLineEdit* maxFrequency_ = nullptr;
    QPlainTextEdit* claims_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace velmora
