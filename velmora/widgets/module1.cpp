/*
 * Records a layout window's design state and rebuilds it at any size. RememberLayout stores the
 * rounded inner size on the window and writes each control's geometry, or a line's end points,
 * into its tag text. ApplyLayout reads those tags back, scales them by current over recorded size
 * and moves each control. Until RememberLayout has run, both factors are 0.
 */
#include "widgets/module1.h"

#include "widgets/layout_control.h"
#include "widgets/layout_scaling.h"
#include "widgets/layout_tag.h"
#include "widgets/layout_window.h"
#include "widgets/line_control.h"
#include "widgets/twips.h"

namespace velmora::Module1 {
namespace {

QString tagText(double a, double b, double c, double d) {
    return QString::fromStdString(layoutTagText(a, b, c, d));
}

}  // namespace

void RememberLayout(LayoutWindow& window) {
    window.FormOldWidth = recordedSize(window.innerWidthTwips());
    window.FormOldHeight = recordedSize(window.innerHeightTwips());
    for (QWidget* control : controlsOf(window)) {
        // Lines store their end points rather than a rectangle, because their widget geometry only
        // covers the stroke.
        if (const auto* line = qobject_cast<const LineControl*>(control)) {
            setControlTag(*control, tagText(line->X1(), line->X2(), line->Y1(), line->Y2()));
        } else {
            const TwipsRect g = geometryInTwips(*control);
            setControlTag(*control, tagText(g.left, g.top, g.width, g.height));
        }
    }
}

void ApplyLayout(LayoutWindow& window) {
    const double horizontal = scaleFactor(window.innerWidthTwips(), window.FormOldWidth);
    const double vertical = scaleFactor(window.innerHeightTwips(), window.FormOldHeight);
    for (QWidget* control : controlsOf(window)) {
        const auto tag = readLayoutTag(controlTag(*control).toStdString());
        // A tag that does not parse leaves that control where it is.
        if (!tag) {
            continue;
        }
        if (auto* line = qobject_cast<LineControl*>(control)) {
            const LayoutTagValues ends = scaledLineEnds(*tag, horizontal, vertical);
            // Each setter refits the line's widget, so it is re-covered four times here.
            line->setX1(ends[0]);
            line->setX2(ends[1]);
            line->setY1(ends[2]);
            line->setY2(ends[3]);
        } else {
            const LayoutTagValues g = scaledGeometry(*tag, horizontal, vertical);
            moveInTwips(*control, {g[0], g[1], g[2], g[3]});
        }
    }
}

}  // namespace velmora::Module1
