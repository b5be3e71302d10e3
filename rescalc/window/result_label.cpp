#include "window/result_label.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>

namespace rescalc {
namespace {

constexpr double smallestPoints = 6.0;
constexpr double pointStep = 0.5;

}  // namespace

ResultLabel::ResultLabel() : fullSizeFont_(font()) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ResultLabel::setResult(const QString& text) {
    result_ = text;
    setToolTip(text);
    showFitted();
}

void ResultLabel::resizeEvent(QResizeEvent* event) {
    EditFrameLabel::resizeEvent(event);
    showFitted();
}

void ResultLabel::showFitted() {
    // A pixel to spare on each side, where the selection's text layout may round up.
    const double room = contentsRect().width() - 2;
    QFont fitted = fullSizeFont_;
    double points = fullSizeFont_.pointSizeF();
    while (points > smallestPoints && QFontMetricsF(fitted).horizontalAdvance(result_) > room) {
        points = std::max(smallestPoints, points - pointStep);
        fitted.setPointSizeF(points);
    }
    setFont(fitted);
    setText(QFontMetricsF(fitted).elidedText(result_, Qt::ElideRight, room));
}

// Copies the selection, or the whole result when nothing is selected or the label shows it cut.
void ResultLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const QString copyText = QCoreApplication::translate("QWidgetTextControl", "&Copy");
    menu.addAction(copyText, QKeySequence::Copy, this, [this] {
        const QString selected = selectedText();
        QApplication::clipboard()->setText(showsWholeResult() && !selected.isEmpty() ? selected
                                                                                     : result_);
    });
    menu.exec(event->globalPos());
}

}  // namespace rescalc
