#pragma once

#include <array>

#include "viewer/detail_texts.h"
#include "viewer/window_drag.h"
#include "widgets/layout_window.h"

class QLabel;
class QPushButton;

namespace velmora {

class ShapeControl;
class Toolkit;

// The record detail window: one record's texts beside their captions, a print button that
// prints the window without its buttons and frame, and a close button. Dragging its background
// with the left button alone moves it. It deletes itself when closed.
class dkwj final : public LayoutWindow {
    Q_OBJECT

  public:
    // The anchor outlives the window: the program keeps one for all detail windows.
    dkwj(Toolkit& toolkit, DragAnchor& dragAnchor);

    void showTexts(const std::array<std::string, detailTextCount>& texts);

    // The value labels wjlbl(0) to wjlbl(10).
    const std::array<QLabel*, detailTextCount>& wjlbl() const { return wjlbl_; }

  protected:
    // Reaches the window only over its own background: the labels and buttons keep their
    // pointer movements, the frame lets them through.
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void buildControls();
    void Command1_Click();

    Toolkit& toolkit_;
    DragAnchor& dragAnchor_;
    std::array<QLabel*, detailTextCount> wjlbl_{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command14 = nullptr;
    ShapeControl* Shape1 = nullptr;
};

}  // namespace velmora
