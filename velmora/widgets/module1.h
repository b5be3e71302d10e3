#pragma once

namespace velmora {

class LayoutWindow;

// Keeps every control of a window in proportion to the window's inner size. Positions and
// sizes scale, fonts do not. Neither routine reports anything: a step that cannot be done is
// left out and the work goes on.
namespace Module1 {

// Records the window's inner size in FormOldWidth/FormOldHeight and each control's design
// geometry in its Tag. Called once, when the window has been built.
void RememberLayout(LayoutWindow& window);

// Places every control at its Tag's geometry scaled by current over recorded inner size.
// Tags are only read here, so no resize, however often, shifts the design.
void ApplyLayout(LayoutWindow& window);

}  // namespace Module1
}  // namespace velmora
