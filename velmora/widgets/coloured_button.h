#pragma once

#include <QColor>

class QPushButton;

namespace velmora {

// Gives a button a face of exactly this colour with a plain raised bevel, as Windows draws a
// graphical button. The desktop's own style would shade the colour into a gradient.
void colourButton(QPushButton& button, const QColor& face);

}  // namespace velmora
