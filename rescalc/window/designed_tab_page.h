#pragma once

#include <QRect>
#include <QWidget>
#include <utility>
#include <vector>

namespace rescalc {

// A tab page whose controls are laid out relative to the tab control's top-left corner rather
// than the page's. Where the page sits inside the tab control depends on the style and font
// (the height of the tab row), so the controls are placed again whenever the page is shown or
// resized.
class DesignedTabPage : public QWidget {
  public:
    explicit DesignedTabPage(QWidget* tabControl);

    // Makes control a child of the page at the given rectangle of the tab control.
    void addControl(QWidget* control, const QRect& geometryInTabControl);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeControls();

    QWidget* tabControl_;
    std::vector<std::pair<QWidget*, QRect>> controls_;
};

}  // namespace rescalc
