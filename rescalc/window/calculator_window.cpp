#include "window/calculator_window.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWindow>
#include <utility>
#include <vector>

#include "window/designed_tab_page.h"
#include "window/result_label.h"

namespace rescalc {

namespace {

const QColor captionColour(0, 0, 0);
const QColor resultColour(255, 0, 0);
const QColor hintColour(0, 136, 255);

QIcon calculatorIcon() {
    QIcon icon;
    for (const int size : {32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/rescalc/rescalc-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* designedLabel(QLabel* label, const char* name, const char* text, Qt::Alignment horizontal) {
    label->setObjectName(QString::fromUtf8(name));
    label->setText(QString::fromUtf8(text));
    label->setAlignment(horizontal | Qt::AlignVCenter);
    return label;
}

QWidget* createPageControl(const PageControl& design) {
    switch (design.role) {
        case ControlRole::input: {
            auto* box = new QLineEdit;
            box->setObjectName(QString::fromUtf8(design.name));
            return box;
        }
        case ControlRole::result: {
            QLabel* label =
                designedLabel(new ResultLabel, design.name, design.text, Qt::AlignHCenter);
            setTextColour(label, resultColour);
            return label;
        }
        case ControlRole::caption:
        case ControlRole::unit: {
            QLabel* label = designedLabel(new QLabel, design.name, design.text, Qt::AlignLeft);
            setTextColour(label, captionColour);
            return label;
        }
    }
    return nullptr;
}

}  // namespace

CalculatorWindow::CalculatorWindow() {
    setWindowTitle(QString::fromUtf8(windowCaption));
    setWindowIcon(calculatorIcon());
    move(windowFrame.topLeft());
    setFixedSize(windowFrame.size());

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QString::fromUtf8(tabControl.name));
    tabs->setGeometry(tabControl.geometry);
    for (const PageDesign& page : calculatorPages()) {
        tabs->addTab(createPage(tabs, page), QString::fromUtf8(page.title));
    }
    // Typing goes to the first box of the page in view, from the start and after a page change.
    connect(tabs, &QTabWidget::currentChanged, this,
            [this](int page) { firstBoxOfPage_.at(std::size_t(page))->setFocus(); });
    firstBoxOfPage_.at(std::size_t(tabs->currentIndex()))->setFocus();

    // Created after the tab control, so both lie above it whichever page is selected.
    QLabel* hint = designedLabel(new QLabel(this), hintLabel.name, hintLabel.text, Qt::AlignLeft);
    hint->setGeometry(hintLabel.geometry);
    hint->setWordWrap(true);
    setTextColour(hint, hintColour);

    QLabel* credit =
        designedLabel(new QLabel(this), creditLabel.name, creditLabel.text, Qt::AlignLeft);
    credit->setGeometry(creditLabel.geometry);
    credit->setAutoFillBackground(false);
}

QWidget* CalculatorWindow::createPage(QTabWidget* tabs, const PageDesign& design) {
    auto* page = new DesignedTabPage(tabs);
    ResultLabel* result = nullptr;
    std::vector<std::pair<QLineEdit*, BoxOperation>> boxes;
    for (const PageControl& control : design.controls) {
        QWidget* widget = createPageControl(control);
        page->addControl(widget, control.geometry);
        switch (control.role) {
            case ControlRole::caption:
                // The caption rectangles reach under the boxes and labels to their right.
                widget->lower();
                break;
            case ControlRole::input:
                boxes.emplace_back(static_cast<QLineEdit*>(widget), control.operation);
                break;
            case ControlRole::result:
                result = static_cast<ResultLabel*>(widget);
                break;
            case ControlRole::unit:
                break;
        }
    }
    firstBoxOfPage_.push_back(boxes.front().first);
    // textChanged follows every change of a box's content, whether typed, deleted, cut, pasted
    // or undone; nothing in the program sets a box's text itself.
    for (const auto& [box, operation] : boxes) {
        connect(box, &QLineEdit::textChanged, this, [this, operation, result](const QString& text) {
            const std::string label = (calculator_.*operation)(text.toStdString());
            result->setResult(QString::fromStdString(label));
        });
    }
    return page;
}

void CalculatorWindow::showEvent(QShowEvent* event) {
    fitFrameToDesign();
    QWidget::showEvent(event);
}

void CalculatorWindow::moveEvent(QMoveEvent* event) {
    fitFrameToDesign();
    QWidget::moveEvent(event);
}

// The design gives the outer rectangle, frame included; the frame's size is known only once a
// window manager has framed the window, which is announced by a move.
void CalculatorWindow::fitFrameToDesign() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (fittedFrame_ == frame) {
        return;
    }
    fittedFrame_ = frame;
    setFixedSize(windowFrame.width() - frame.left() - frame.right(),
                 windowFrame.height() - frame.top() - frame.bottom());
}

}  // namespace rescalc
