#pragma once

#include <QIcon>

namespace velmora {

// Velmora's icon, drawn in velmora.svg, in the sizes the window system picks from.
QIcon programIcon();

}  // namespace velmora
