/*
 * Builds a QFont from a face, a point size and a bold or underline style.
 */
#include "design_font.h"

namespace velmora {

QFont designFont(const QString& face, double points, FontStyle style) {
    QFont font(face);
    font.setPointSizeF(points);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

}  // namespace velmora
