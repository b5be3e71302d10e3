/*
 * Keeps each control's rectangle in tab-control coordinates and places it again whenever controls
 * are added or the page is shown or resized.
 */
#include "window/designed_tab_page.h"

namespace rescalc {

DesignedTabPage::DesignedTabPage(QWidget* tabControl) : tabControl_(tabControl) {}

void DesignedTabPage::addControl(QWidget* control, const QRect& geometryInTabControl) {
    control->setParent(this);
    controls_.emplace_back(control, geometryInTabControl);
    placeControls();
}

void DesignedTabPage::showEvent(QShowEvent* event) {
    placeControls();
    QWidget::showEvent(event);
}

void DesignedTabPage::resizeEvent(QResizeEvent* event) {
    placeControls();
    QWidget::resizeEvent(event);
}

void DesignedTabPage::placeControls() {
    // Before the page is inside the tab control, mapTo has no meaning; the show event places the
    // controls later.
    if (!tabControl_->isAncestorOf(this)) {
        return;
    }
    const QPoint pageOrigin = mapTo(tabControl_, QPoint(0, 0));
    for (const auto& [control, geometry] : controls_) {
        // If the page sits at (2, 26), a control designed at (24, 60) lands at (22, 34) on the
        // page.
        control->setGeometry(geometry.translated(-pageOrigin));
    }
}

}  // namespace rescalc
