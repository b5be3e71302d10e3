#include "viewer/detail_window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "desktop/toolkit.h"
#include "widgets/coloured_button.h"
#include "widgets/compact_label.h"
#include "widgets/design_font.h"
#include "widgets/keyboard_buttons.h"
#include "widgets/layout_control.h"
#include "widgets/module1.h"
#include "widgets/shape_control.h"
#include "widgets/twips.h"

namespace velmora {
namespace {

constexpr double clientWidth = 12000;
constexpr double clientHeight = 6225;

constexpr double lineTop = 360;
constexpr double lineSpacing = 510;
constexpr double lineHeight = 255;
constexpr double captionLeft = 600;
constexpr double captionWidth = 1575;
constexpr double valueLeft = 2160;
constexpr double valueWidth = 3615;
constexpr double lastValueWidth = 3855;

const std::array<const char*, detailTextCount> captionTexts = {
    "记录编号：", "时间标签：", "试验方式：", "试验情况：", "谐振频率：", "低压输出：",
    "试验电压：", "低压电流：", "耐压时间：", "电路电感：", "电路电容："};

const QColor buttonFace(128, 255, 128);
constexpr int frameBorderPixels = 4;

QFont labelFont() {
    return designFont(QStringLiteral("黑体"), 14.25, {.bold = true});
}

QFont buttonFont() {
    return designFont(QStringLiteral("宋体"), 18);
}

// The desktop's colours for menus and for the active window's title bar.
QColor menuColour() {
    return QApplication::palette("QMenu").color(QPalette::Window);
}

QColor activeTitleColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

DragButtons dragButtons(Qt::MouseButtons buttons) {
    if (buttons == Qt::NoButton) {
        return DragButtons::none;
    }
    return buttons == Qt::LeftButton ? DragButtons::leftAlone : DragButtons::other;
}

void place(QWidget& control, const QString& name, const TwipsRect& design) {
    control.setObjectName(name);
    placeControl(control, design);
}

QLabel* addLabel(QWidget& window, const QString& name, const QString& text,
                 const TwipsRect& geometry) {
    auto* label = new CompactLabel(text, &window);
    label->setFont(labelFont());
    // Pointer movements over a label are the label's, not the window's.
    label->setAttribute(Qt::WA_NoMousePropagation);
    place(*label, name, geometry);
    return label;
}

QPushButton* addButton(QWidget& window, const QString& name, const QString& text,
                       const TwipsRect& geometry) {
    auto* button = new QPushButton(text, &window);
    button->setFont(buttonFont());
    colourButton(*button, buttonFace);
    button->setAttribute(Qt::WA_NoMousePropagation);
    place(*button, name, geometry);
    return button;
}

}  // namespace

dkwj::dkwj(Toolkit& toolkit, DragAnchor& dragAnchor)
    : LayoutWindow(nullptr, Qt::Window), toolkit_(toolkit), dragAnchor_(dragAnchor) {
    setObjectName(QStringLiteral("dkwj"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window system puts the program's name in place of an empty title; a blank one keeps
    // the caption empty.
    setWindowTitle(QStringLiteral(" "));
    QPalette background = palette();
    background.setColor(QPalette::Window, menuColour());
    setPalette(background);
    setMouseTracking(true);
    buildControls();
    useWindowsButtonKeys(*this);
    resizeInTwips(clientWidth, clientHeight);
    Module1::RememberLayout(*this);
}

void dkwj::buildControls() {
    // The frame comes first so that the labels and buttons lie above it. Its lower edge lies
    // beyond the client area; the mouse passes through it to the background.
    Shape1 = new ShapeControl(ShapeControl::Outline::rectangle, this);
    Shape1->setBorderWidth(frameBorderPixels);
    Shape1->setBorderColor(activeTitleColour());
    place(*Shape1, QStringLiteral("Shape1"), {20, 20, 12000, 7200});

    for (std::size_t line = 0; line < detailTextCount; ++line) {
        const double top = lineTop + lineSpacing * static_cast<double>(line);
        const bool last = line + 1 == detailTextCount;
        addLabel(*this, QStringLiteral("Label%1").arg(line + 1),
                 QString::fromUtf8(captionTexts[line]),
                 {captionLeft, top, captionWidth, lineHeight});
        wjlbl_[line] = addLabel(*this, QStringLiteral("wjlbl(%1)").arg(line), QString(),
                                {valueLeft, top, last ? lastValueWidth : valueWidth, lineHeight});
    }

    Command1 = addButton(*this, QStringLiteral("Command1"), QStringLiteral("打印"),
                         {9960, 4440, 1875, 735});
    Command14 = addButton(*this, QStringLiteral("Command14"), QStringLiteral("关闭"),
                          {9960, 5280, 1875, 735});
    connect(Command1, &QPushButton::clicked, this, &dkwj::Command1_Click);
    connect(Command14, &QPushButton::clicked, this, &QWidget::close);
    // The close button comes first in the tab order and holds the focus when the window opens.
    setTabOrder(Command14, Command1);
    Command14->setFocus();
}

void dkwj::showTexts(const std::array<std::string, detailTextCount>& texts) {
    for (std::size_t index = 0; index < detailTextCount; ++index) {
        wjlbl_[index]->setText(QString::fromStdString(texts[index]));
    }
}

void dkwj::Command1_Click() {
    // Every step runs whatever became of the one before, and the user hears of none of them:
    // the window looks as before whether the printer took the page or not.
    Command14->hide();
    Command1->hide();
    Shape1->hide();
    try {
        toolkit_.printWindowImage(*this);
    } catch (...) {
    }
    Command14->show();
    Command1->show();
    Shape1->show();
}

void dkwj::mouseMoveEvent(QMouseEvent* event) {
    const double twipsPerPixelLeft = twipsPerPixelX(*this);
    const double twipsPerPixelDown = twipsPerPixelY(*this);
    const WindowPlace current{static_cast<float>(x() * twipsPerPixelLeft),
                              static_cast<float>(y() * twipsPerPixelDown)};
    const QPointF pointer = event->position();
    const auto moved = dragStep(dragAnchor_, dragButtons(event->buttons()), current,
                                static_cast<float>(pointer.x() * twipsPerPixelLeft),
                                static_cast<float>(pointer.y() * twipsPerPixelDown));
    if (moved) {
        move(nearestPixel(moved->left, twipsPerPixelLeft),
             nearestPixel(moved->top, twipsPerPixelDown));
    }
}

}  // namespace velmora
