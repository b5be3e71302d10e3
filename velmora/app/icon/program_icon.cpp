/*
 * Builds the program's icon from six bundled PNG resources, 16 to 256 pixels square.
 */
#include "app/icon/program_icon.h"

namespace velmora {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/velmora/velmora-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace velmora
