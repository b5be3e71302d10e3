/*
 * Builds the filter row above the record table and turns its controls into a RecordFilter. Every
 * control emits changed, and a listener then calls filter() to read the whole state again. While
 * the number field does not parse, filter() gives nothing. Combo boxes carry their filter value as
 * item data, and the leading 全部 item has none, so invalid data means no restriction. The object
 * and verdict controls share one container; its visibility, set by setObjects, decides whether
 * they count at all.
 */
#include "archive_window/record_filter_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <string_view>

#include "archive/test_object.h"
#include "record/record_texts.h"

namespace velmora {
namespace {

// "全部", then each of a record's texts with its code, the index in `texts`, as the item's data.
template <std::size_t count>
void addCodedItems(QComboBox& box, const std::array<std::string_view, count>& texts) {
    box.addItem(QStringLiteral("全部"));
    for (std::size_t code = 0; code < count; ++code) {
        // The data is the index into texts, so the third text has code 2; filter() passes it on as
        // the mode or outcome.
        box.addItem(QString::fromUtf8(texts[code]), static_cast<int>(code));
    }
}

}  // namespace

RecordFilterBar::RecordFilterBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each date edit starts disabled and set to today. Its check box both enables it and emits
    // changed, so ticking the box alone already changes the filter.
    const auto dateBox = [this, layout](const QString& caption, QCheckBox*& enabled,
                                        QDateEdit*& date) {
        enabled = new QCheckBox(caption, this);
        date = new QDateEdit(QDate::currentDate(), this);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
        connect(enabled, &QCheckBox::toggled, date, &QWidget::setEnabled);
        connect(enabled, &QCheckBox::toggled, this, &RecordFilterBar::changed);
        connect(date, &QDateEdit::dateChanged, this, &RecordFilterBar::changed);
        layout->addWidget(enabled);
        layout->addWidget(date);
    };
    dateBox(QStringLiteral("日期从"), fromEnabled_, from_);
    dateBox(QStringLiteral("到"), toEnabled_, to_);
    layout->addWidget(new QLabel(QStringLiteral("试验编号"), this));
    number_ = new QLineEdit(this);
    number_->setPlaceholderText(QStringLiteral("如 012-345、12 或 -345"));
    // A number that names no record is marked and leaves the table as it is.
    connect(number_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An unreadable number paints the field pink, but changed is still emitted; filter() then
        // gives nothing, so a listener can keep the table as it is.
        QPalette palette = number_->palette();
        palette.setColor(QPalette::Base, parseNumberQuery(text)
                                             ? QApplication::palette().color(QPalette::Base)
                                             : QColor(255, 200, 200));
        number_->setPalette(palette);
        emit changed();
    });
    layout->addWidget(number_);
    layout->addWidget(new QLabel(QStringLiteral("试验方式"), this));
    mode_ = new QComboBox(this);
    addCodedItems(*mode_, modeTexts);
    connect(mode_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::changed);
    layout->addWidget(mode_);
    layout->addWidget(new QLabel(QStringLiteral("试验情况"), this));
    outcome_ = new QComboBox(this);
    addCodedItems(*outcome_, outcomeTexts);
    connect(outcome_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::changed);
    layout->addWidget(outcome_);

    objectControls_ = new QWidget(this);
    auto* objectLayout = new QHBoxLayout(objectControls_);
    objectLayout->setContentsMargins(0, 0, 0, 0);
    objectLayout->addWidget(new QLabel(QStringLiteral("试品"), objectControls_));
    object_ = new QComboBox(objectControls_);
    object_->setObjectName(QStringLiteral("object"));
    object_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Runs before the combo's signal is connected. The empty box's invalid data equals 全部's, so
    // setObjects emits nothing here, and the controls start shown.
    setObjects({}, true);
    connect(object_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::changed);
    objectLayout->addWidget(object_);
    objectLayout->addWidget(new QLabel(QStringLiteral("判定"), objectControls_));
    verdict_ = new QComboBox(objectControls_);
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->addItem(QStringLiteral("全部"));
    for (const auto& [text, kind] :
         {std::pair{passedText, VerdictKind::passed}, std::pair{failedText, VerdictKind::failed},
          std::pair{noRequirementText, VerdictKind::noRequirement}}) {
        // The data is the VerdictKind's integer, which filter() casts back.
        verdict_->addItem(QString::fromUtf8(text), static_cast<int>(kind));
    }
    connect(verdict_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::changed);
    objectLayout->addWidget(verdict_);
    layout->addWidget(objectControls_);
    layout->addStretch();
}

std::optional<RecordFilter> RecordFilterBar::filter() const {
    const std::optional<NumberQuery> number = parseNumberQuery(number_->text());
    if (!number) {
        return std::nullopt;
    }
    RecordFilter filter;
    if (fromEnabled_->isChecked()) {
        filter.from = from_->date();
    }
    if (toEnabled_->isChecked()) {
        filter.to = to_->date();
    }
    filter.numberPart1 = number->part1;
    filter.numberPart2 = number->part2;
    if (mode_->currentData().isValid()) {
        filter.mode = mode_->currentData().toInt();
    }
    if (outcome_->currentData().isValid()) {
        filter.outcome = outcome_->currentData().toInt();
    }
    // isVisibleTo(this) checks the container relative to the bar. The object filter therefore
    // still holds while the whole bar is hidden, but not after setObjects(…, false).
    if (objectControls_->isVisibleTo(this)) {
        // An empty name asks for the tests of no object.
        if (object_->currentData().isValid()) {
            filter.object = object_->currentData().toString();
        }
        if (verdict_->currentData().isValid()) {
            filter.verdict = static_cast<VerdictKind>(verdict_->currentData().toInt());
        }
    }
    return filter;
}

void RecordFilterBar::setObjects(const QStringList& names, bool shown) {
    // The choice is remembered by its data rather than its index, so it survives a list that grows
    // or reorders.
    const QVariant chosen = object_->currentData();
    {
        // Blocking signals stops clear and refill from emitting changed at each step; at most one
        // changed follows.
        const QSignalBlocker quiet(object_);
        object_->clear();
        object_->addItem(QStringLiteral("全部"));
        // 无试品 carries an empty but valid string, unlike 全部's invalid data, which is how filter()
        // tells them apart.
        object_->addItem(QStringLiteral("无试品"), QString(""));
        for (const QString& name : names) {
            object_->addItem(name, name);
        }
        // findData gives -1 when the chosen object is gone, and max turns that into 全部. Example:
        // chosen "A" with names {"B"} gives -1, then 0.
        object_->setCurrentIndex(std::max(0, object_->findData(chosen)));
    }
    objectControls_->setVisible(shown);
    // Only a choice that fell back emits changed, since the blocker hid the index change.
    if (object_->currentData() != chosen) {
        emit changed();
    }
}

void RecordFilterBar::chooseObject(const QString& name) {
    // An unknown name falls back to 全部. An index change here is not blocked, so it emits changed
    // through the constructor's connection.
    object_->setCurrentIndex(std::max(0, object_->findData(name)));
}

}  // namespace velmora
