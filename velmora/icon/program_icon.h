#pragma once

#include <QIcon>

namespace velmora {

// Velmora's icon, drawn in velmora.svg, in the sizes the window system picks from.
QIcon programIcon();
// The record archive's icon, drawn in velmora-archive.svg.
QIcon archiveIcon();

}  // namespace velmora
