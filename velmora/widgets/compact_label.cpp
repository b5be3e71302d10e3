#include "widgets/compact_label.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace velmora {
namespace {

// Where the baseline lies below a line's top: deep enough for the top of a full-height
// ideograph, the tallest glyph these labels show.
double baselineDepth(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(-metrics.tightBoundingRect(QStringLiteral("国")).top());
}

}  // namespace

void CompactLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    QTextLayout layout(text(), font(), this);
    layout.setTextOption(option);
    const double lineHeight = QFontInfo(font()).pixelSize();
    const double depth = baselineDepth(font());
    double top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(contentsRect().width());
        line.setPosition(QPointF(0, top + depth - line.ascent()));
        top += lineHeight;
    }
    layout.endLayout();
    layout.draw(&painter, contentsRect().topLeft());
}

}  // namespace velmora
