/*
 * Draws a straight line between two end points given in twips, while keeping the widget itself
 * just large enough to hold the stroke. Each setter that moves an end point or widens the pen
 * calls coverLine to refit the widget. paintEvent converts the end points to container pixels and
 * shifts them to widget-local ones.
 */
#include "widgets/line_control.h"

#include <QPainter>

#include "widgets/twips.h"

namespace velmora {

LineControl::LineControl(QWidget* container) : QWidget(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    coverLine();
}

void LineControl::setX1(double twips) {
    x1_ = twips;
    coverLine();
}

void LineControl::setX2(double twips) {
    x2_ = twips;
    coverLine();
}

void LineControl::setY1(double twips) {
    y1_ = twips;
    coverLine();
}

void LineControl::setY2(double twips) {
    y2_ = twips;
    coverLine();
}

void LineControl::setLineWidth(int pixels) {
    lineWidth_ = pixels;
    coverLine();
}

void LineControl::setLineColor(const QColor& color) {
    lineColor_ = color;
    // Colour does not change the area covered, so a repaint is enough.
    update();
}

QPoint LineControl::startPixel() const {
    return {nearestPixel(x1_, twipsPerPixelX(*this)), nearestPixel(y1_, twipsPerPixelY(*this))};
}

QPoint LineControl::endPixel() const {
    return {nearestPixel(x2_, twipsPerPixelX(*this)), nearestPixel(y2_, twipsPerPixelY(*this))};
}

void LineControl::coverLine() {
    // The box around both end points grows by the pen width plus one pixel on every side. A
    // 1-pixel line from (0,0) to (100,0) gets a 105 by 5 widget at (-2,-2).
    const int margin = lineWidth_ + 1;
    setGeometry(
        QRect(startPixel(), endPixel()).normalized().adjusted(-margin, -margin, margin, margin));
    update();
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Flat ends stop at the end points, so a line that divides an outline stays inside it.
    painter.setPen(QPen(lineColor_, lineWidth_, Qt::SolidLine, Qt::FlatCap));
    // The end points are in container pixels; subtracting the widget's own top-left gives painter
    // coordinates.
    const QPoint origin = geometry().topLeft();
    painter.drawLine(startPixel() - origin, endPixel() - origin);
}

}  // namespace velmora
