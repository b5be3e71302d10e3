#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

#include "archive/record_filter.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace velmora {

// The row of controls above the record table that picks the records it shows: a span of days,
// the test number, the mode, the outcome, the test object and the verdict.
class RecordFilterBar final : public QWidget {
    Q_OBJECT

  public:
    explicit RecordFilterBar(QWidget* parent);

    // What the controls ask for; nothing while the number field holds no record number (the
    // field is then marked).
    std::optional<RecordFilter> filter() const;
    // The objects to choose from; the chosen one kept while it is among them. Hidden, with the
    // verdicts, for an archive without objects.
    void setObjects(const QStringList& names, bool shown);
    // Shows the tests of object `name`.
    void chooseObject(const QString& name);

  signals:
    void changed();

  private:
    QCheckBox* fromEnabled_ = nullptr;
    QDateEdit* from_ = nullptr;
    QCheckBox* toEnabled_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* number_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* outcome_ = nullptr;
    QWidget* objectControls_ = nullptr;
    QComboBox* object_ = nullptr;
    QComboBox* verdict_ = nullptr;
};

}  // namespace velmora
