#include "archive_window/record_filter_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <string_view>

#include "record/record_texts.h"

namespace velmora {
namespace {

// "全部", then each of a record's texts with its code, the index in `texts`, as the item's data.
template <std::size_t count>
void addCodedItems(QComboBox& box, const std::array<std::string_view, count>& texts) {
    box.addItem(QStringLiteral("全部"));
    for (std::size_t code = 0; code < count; ++code) {
        box.addItem(
            QString::fromUtf8(texts[code].data(), static_cast<qsizetype>(texts[code].size())),
            static_cast<int>(code));
    }
}

}  // namespace

RecordFilterBar::RecordFilterBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
    return filter;
}

}  // namespace velmora
