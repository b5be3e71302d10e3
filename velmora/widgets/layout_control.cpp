/*
 * Marks a widget as a layout control by giving it a Tag property, and collects a window's marked
 * widgets depth-first. The collection steps into frames but never into separate windows. Whether
 * the property exists is what counts; its text belongs to setControlTag and its readers.
 */
#include "widgets/layout_control.h"

#include <QVariant>
#include <QWidget>

namespace velmora {
namespace {

constexpr const char* tagProperty = "Tag";

// Stops at widgets that are windows of their own: a window's dialogs are not its controls.
void collectControls(const QWidget& container, QList<QWidget*>& controls) {
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        if (isControl(*child)) {
            controls << child;
        }
        // The search recurses into every child, marked or not, so it finds controls inside
        // unmarked containers and controls framed inside other controls.
        collectControls(*child, controls);
    }
}

}  // namespace

void enrolControl(QWidget& control) {
    if (!isControl(control)) {
        // An empty string still makes the property valid. An existing tag is kept as it is.
        control.setProperty(tagProperty, QString());
    }
}

void placeControl(QWidget& control, const TwipsRect& design) {
    moveInTwips(control, design);
    enrolControl(control);
}

bool isControl(const QWidget& widget) {
    return widget.property(tagProperty).isValid();
}

QList<QWidget*> controlsOf(const QWidget& window) {
    QList<QWidget*> controls;
    collectControls(window, controls);
    return controls;
}

QString controlTag(const QWidget& control) {
    return control.property(tagProperty).toString();
}

void setControlTag(QWidget& control, const QString& tag) {
    control.setProperty(tagProperty, tag);
}

}  // namespace velmora
