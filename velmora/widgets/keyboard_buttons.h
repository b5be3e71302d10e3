#pragma once

class QWidget;

namespace velmora {

// Makes a window's buttons behave at the keyboard as Windows buttons do: Enter and the keypad's
// Enter press the button that has the focus, as Space does, and the focus is shown from the
// start, not only after the first Tab. Call once its buttons are built.
void useWindowsButtonKeys(QWidget& window);

}  // namespace velmora
