/*
 * Edits a TestObject in a form and reads it back. The constructor fills each field from the object
 * and shows requirement numbers through the text functions that match the parsers entered() uses.
 * entered() is the one reader: accept() uses it to refuse bad entries, showing the reason in the
 * problem label, and object() uses it afterwards. A blank requirement field clears that part
 * rather than failing.
 */
#include "archive_window/test_object_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "archive/requirement_texts.h"

namespace velmora {
namespace {

// Names each field so it can be found with findChild.
QLineEdit* field(const char* name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A requirement that is not set shows as blank text, so the field shows its placeholder.
QString optionalText(const std::optional<qint64>& value, QString (*text)(qint64)) {
    return value ? text(*value) : QString();
}

// An empty field asks nothing; any other text must be read by `parse`.
template <typename Parse>
bool readPart(const QLineEdit& edit, Parse parse, std::optional<qint64>& part) {
    // Whitespace alone counts as empty, so a field of spaces clears the part.
    if (edit.text().trimmed().isEmpty()) {
        part.reset();
        return true;
    }
    // The untrimmed text goes to parse. A failed parse leaves part empty and returns false.
    part = parse(edit.text());
    return part.has_value();
}

}  // namespace

TestObjectDialog::TestObjectDialog(const TestObject& object, QWidget* parent) : QDialog(parent) {
    // An object with an empty name is taken as new.
    setWindowTitle(object.name.isEmpty() ? QStringLiteral("新建试品") : QStringLiteral("编辑试品"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = field("name", object.name, this);
    name_->setPlaceholderText(QStringLiteral("如 3号线B相"));
    form->addRow(QStringLiteral("名称"), name_);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("kind"));
    for (const std::string_view kind : testObjectKinds) {
        kind_->addItem(QString::fromUtf8(kind));
    }
    // A kind not among testObjectKinds leaves the first kind selected, since a non-editable combo
    // box only selects an existing item.
    if (!object.kind.isEmpty()) {
        kind_->setCurrentText(object.kind);
    }
    form->addRow(QStringLiteral("类别"), kind_);
    location_ = field("location", object.location, this);
    form->addRow(QStringLiteral("地点"), location_);
    group_ = field("group", object.group, this);
    group_->setPlaceholderText(QStringLiteral("同一回路的各相填同一名称，可不填"));
    form->addRow(QStringLiteral("回路"), group_);
    note_ = field("note", object.note, this);
    form->addRow(QStringLiteral("备注"), note_);

    const TestRequirement& requirement = object.requirement;
    voltage_ = field("voltage", optionalText(requirement.minVoltage, hundredthsText), this);
    voltage_->setPlaceholderText(QStringLiteral("不要求则不填"));
    form->addRow(QStringLiteral("最低试验电压(kV)"), voltage_);
    holdTime_ = field("holdTime", optionalText(requirement.minHoldSeconds, holdTimeText), this);
    holdTime_->setPlaceholderText(QStringLiteral("时:分:秒，如 1:00:00"));
    form->addRow(QStringLiteral("最短耐压时间"), holdTime_);
    auto* frequency = new QHBoxLayout;
    minFrequency_ =
        field("minFrequency", optionalText(requirement.minFrequency, hundredthsText), this);
    maxFrequency_ =
        field("maxFrequency", optionalText(requirement.maxFrequency, hundredthsText), this);
    frequency->addWidget(minFrequency_);
    frequency->addWidget(new QLabel(QStringLiteral("–"), this));
    frequency->addWidget(maxFrequency_);
    form->addRow(QStringLiteral("频率范围(Hz)"), frequency);

    claims_ = new QPlainTextEdit(this);
    claims_->setObjectName(QStringLiteral("claims"));
    QStringList claims;
    for (const NumberClaim& claim : object.claims) {
        claims << claim.text();
    }
    // One claim per line; entered() also accepts commas, 、 and semicolons between claims.
    claims_->setPlainText(claims.join(QLatin1Char('\n')));
    claims_->setPlaceholderText(
        QStringLiteral("每行一个：12-345 为一次试验，12- 为 12 开头的全部试验"));
    form->addRow(QStringLiteral("试验编号"), claims_);
    layout->addLayout(form);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    // Stays hidden until accept() refuses an entry.
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Connected through the virtual QDialog::accept, so OK reaches the overriding accept() and its
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TestObject TestObjectDialog::object() const {
    QString problem;
    // Entries that cannot be taken give a default TestObject; the reason is dropped.
    return entered(problem).value_or(TestObject());
}

void TestObjectDialog::accept() {
    QString problem;
    if (!entered(problem)) {
        problem_->setText(problem);
        problem_->show();
        return;
    }
    problem_->hide();
    QDialog::accept();
}

std::optional<TestObject> TestObjectDialog::entered(QString& problem) const {
    TestObject object;
    // The name is checked first, so an empty name is reported even when other fields are wrong
    // too.
    object.name = name_->text().trimmed();
    if (object.name.isEmpty()) {
        problem = QStringLiteral("请填写试品名称。");
        return std::nullopt;
    }
    // The kind comes from the combo's items and is taken untrimmed.
    object.kind = kind_->currentText();
    object.location = location_->text().trimmed();
    object.group = group_->text().trimmed();
    object.note = note_->text().trimmed();
    TestRequirement& requirement = object.requirement;
    if (!readPart(*voltage_, parseHundredths, requirement.minVoltage)) {
        problem = QStringLiteral("最低试验电压应为千伏数，最多两位小数，如 52.5。");
        return std::nullopt;
    }
    if (!readPart(*holdTime_, parseHoldTime, requirement.minHoldSeconds)) {
        problem = QStringLiteral("最短耐压时间应写成 时:分:秒，如 1:00:00。");
        return std::nullopt;
    }
    // Both frequency bounds share one message, and neither bound is checked against the other.
    if (!readPart(*minFrequency_, parseHundredths, requirement.minFrequency) ||
        !readPart(*maxFrequency_, parseHundredths, requirement.maxFrequency)) {
        problem = QStringLiteral("频率应为赫兹数，最多两位小数，如 20 或 300。");
        return std::nullopt;
    }
    // Claims may be separated by whitespace, ASCII or full-width commas, 、 or semicolons. Doubled
    // separators leave empty pieces, which are skipped. Example: "12-345, 12-" gives two claims.
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；]+"));
    for (const QString& text : claims_->toPlainText().split(separators, Qt::SkipEmptyParts)) {
        const std::optional<NumberClaim> claim = parseNumberClaim(text);
        if (!claim) {
            // The first unreadable piece stops the reading and is quoted in the message.
            problem = QStringLiteral("试验编号“%1”应写成 12-345 或 12-。").arg(text);
            return std::nullopt;
        }
        object.claims.push_back(*claim);
    }
    return object;
}

}  // namespace velmora
