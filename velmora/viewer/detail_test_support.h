#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "record/record_decoder.h"
#include "record/record_encoder.h"

// Helpers shared by the detail window's tests.
namespace velmora::testing {

// A table whose row 0 holds the example record and row 1 a manual test whose resonance point
// was not found, numbered 007-008.
inline std::unique_ptr<RecordTable> sampleTable() {
    RecordFields second;
    second.numberPart1 = 7;
    second.numberPart2 = 8;
    second.outcome = 1;
    second.mode = 1;
    auto bytes = backupFileBytes({RecordFields{}, second});
    bytes.push_back(0);
    auto table = std::make_unique<RecordTable>();
    decodeRecord(bytes, 0, *table, 0);
    decodeRecord(bytes, recordSize, *table, 1);
    return table;
}

// The window's control of that design name; the test cannot go on without it.
template <typename Control>
Control& control(const QWidget& window, const QString& name) {
    auto* found = window.findChild<Control*>(name);
    if (found == nullptr) {
        qFatal("no control %s", qPrintable(name));
    }
    return *found;
}

// Whether some pixel of the area passes the test.
template <typename PixelTest>
bool holdsPixel(const QImage& image, const QRect& area, PixelTest test) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(rgb.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (test(QColor(rgb.pixel(x, y)))) {
                return true;
            }
        }
    }
    return false;
}

// The buttons' light green, whatever shading the style or the printer gives it.
inline bool isButtonGreen(const QColor& pixel) {
    return pixel.green() - pixel.red() > 60 && pixel.green() - pixel.blue() > 60;
}

// Text ink.
inline bool isDark(const QColor& pixel) {
    return qGray(pixel.rgb()) < 96;
}

// Within a small distance of the colour, as a printer's colour conversion may shift it.
inline auto near(const QColor& colour) {
    return [colour](const QColor& pixel) {
        return std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                   std::abs(pixel.blue() - colour.blue()) <
               40;
    };
}

}  // namespace velmora::testing
