#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/resonance_calculator.h"
#include "window/calculator_layout.h"

class QLineEdit;
class QTabWidget;

namespace rescalc {

// The calculator's window: four tab pages of edit boxes over the calculator core. Every change
// of an edit box's content runs that box's operation once and shows the page's new result;
// nothing else computes.
class CalculatorWindow : public QWidget {
  public:
    CalculatorWindow();

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    QWidget* createPage(QTabWidget* tabs, const PageDesign& design);
    void fitFrameToDesign();

    ResonanceCalculator calculator_;
    std::vector<QLineEdit*> firstBoxOfPage_;
    // The window manager's frame around the client area that the window's size last allowed
    // for; unknown until the window is shown.
    std::optional<QMargins> fittedFrame_;
};

}  // namespace rescalc
