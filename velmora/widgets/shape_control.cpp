/*
 * Paints an unfilled rectangle or rounded rectangle inside the widget's own bounds, using the
 * border width and colour set on it. The widget lets mouse events through.
 */
#include "widgets/shape_control.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

ShapeControl::ShapeControl(Outline outline, QWidget* container)
    : QWidget(container), outline_(outline) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeControl::setBorderWidth(int pixels) {
    borderWidth_ = pixels;
    update();
}

void ShapeControl::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void ShapeControl::paintEvent(QPaintEvent*) {
    // A zero or negative border width draws nothing at all.
    if (borderWidth_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, outline_ == Outline::roundedRectangle);
    painter.setPen(QPen(borderColor_, borderWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path; half a pen width in keeps the whole border on the control.
    const double inset = borderWidth_ / 2.0;
    // With a 3-pixel pen the path runs 1.5 pixels in from each edge.
    const QRectF outline = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (outline_ == Outline::roundedRectangle) {
        // The corner radius is an eighth of the inset outline's shorter side, for example 16 for a
        // 200 by 128 outline.
        const double radius = std::min(outline.width(), outline.height()) / 8;
        painter.drawRoundedRect(outline, radius, radius);
    } else {
        painter.drawRect(outline);
    }
}

}  // namespace velmora
