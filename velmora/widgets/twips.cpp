/*
 * Converts between twips and pixels for a widget using its screen's logical DPI on each axis. It
 * falls back to 96 dpi when there is no screen or the DPI is not positive. nearestPixel rounds and
 * clamps one coordinate. pixelRect rounds each edge separately and takes sizes from the rounded
 * edges, and moveInTwips applies that rectangle. geometryInTwips converts the other way without
 * rounding.
 */
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr double twipsPerInch = 1440;
constexpr double fallbackDpi = 96;
// QWIDGETSIZE_MAX: no widget edge lies further out.
constexpr double pixelLimit = (1 << 24) - 1;

const QScreen* screenOf(const QWidget& widget) {
    if (const QScreen* screen = widget.screen()) {
        return screen;
    }
    // A widget not yet on a screen uses the primary screen; callers fall back to 96 dpi if there
    // is none.
    return QGuiApplication::primaryScreen();
}

double twipsPerPixel(double dpi) {
    return twipsPerInch / (dpi > 0 ? dpi : fallbackDpi);
}

}  // namespace

double twipsPerPixelX(const QWidget& widget) {
    const QScreen* screen = screenOf(widget);
    return twipsPerPixel(screen ? screen->logicalDotsPerInchX() : fallbackDpi);
}

double twipsPerPixelY(const QWidget& widget) {
    const QScreen* screen = screenOf(widget);
    return twipsPerPixel(screen ? screen->logicalDotsPerInchY() : fallbackDpi);
}

int nearestPixel(double twips, double twipsPerPixel) {
    const double pixels = twips / twipsPerPixel;
    // NaN would pass through clamp unchanged, so it is caught first; infinities clamp to the
    // limit.
    if (std::isnan(pixels)) {
        return 0;
    }
    // lround rounds halves away from zero, so 22.5 pixels becomes 23 and -22.5 becomes -23.
    return static_cast<int>(std::lround(std::clamp(pixels, -pixelLimit, pixelLimit)));
}

TwipsRect geometryInTwips(const QWidget& widget) {
    const double x = twipsPerPixelX(widget);
    const double y = twipsPerPixelY(widget);
    const QRect g = widget.geometry();
    return {g.x() * x, g.y() * y, g.width() * x, g.height() * y};
}

QRect pixelRect(const QWidget& widget, const TwipsRect& geometry) {
    const double x = twipsPerPixelX(widget);
    const double y = twipsPerPixelY(widget);
    const int left = nearestPixel(geometry.left, x);
    const int top = nearestPixel(geometry.top, y);
    const int right = nearestPixel(geometry.left + geometry.width, x);
    const int bottom = nearestPixel(geometry.top + geometry.height, y);
    // For left 150 and width 1935 at 15 twips per pixel, the edges are 10 and 139, giving width
    // 129; crossed edges give size 0.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void moveInTwips(QWidget& widget, const TwipsRect& geometry) {
    widget.setGeometry(pixelRect(widget, geometry));
}

}  // namespace velmora
