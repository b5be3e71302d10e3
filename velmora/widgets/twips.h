#pragma once

#include <QRect>

class QWidget;

namespace velmora {

// Velmora measures its windows in twips (1/1440 inch). A pixel is 1440 / logical DPI twips of
// the widget's screen: 15 at 96 dpi.
double twipsPerPixelX(const QWidget& widget);
double twipsPerPixelY(const QWidget& widget);

// The nearest pixel, clamped to what a widget can hold.
int nearestPixel(double twips, double twipsPerPixel);

// The widget's position in its container and its size, in twips.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

TwipsRect geometryInTwips(const QWidget& widget);

// Places the widget in its container. Edges are rounded, not sizes, so that controls that touch
// in twips still touch in pixels.
void moveInTwips(QWidget& widget, const TwipsRect& geometry);

// The pixel rectangle moveInTwips gives the widget.
QRect pixelRect(const QWidget& widget, const TwipsRect& geometry);

}  // namespace velmora
