/*
 * Gives a window its inner size in twips, resizes it from twips, and places its controls again
 * after every resize.
 */
#include "widgets/layout_window.h"

#include "widgets/module1.h"
#include "widgets/twips.h"

namespace velmora {

LayoutWindow::LayoutWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

double LayoutWindow::innerWidthTwips() const {
    return width() * twipsPerPixelX(*this);
}

double LayoutWindow::innerHeightTwips() const {
    return height() * twipsPerPixelY(*this);
}

void LayoutWindow::resizeInTwips(double width, double height) {
    // Edges are rounded from 0, so 10770 twips at 15 twips per pixel gives 718 pixels.
    resize(pixelRect(*this, {0, 0, width, height}).size());
}

void LayoutWindow::resizeEvent(QResizeEvent* event) {
    // The base handler runs first; the controls are then placed from the new size.
    QWidget::resizeEvent(event);
    Module1::ApplyLayout(*this);
}

}  // namespace velmora
