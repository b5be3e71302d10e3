/*
 * Builds icons from PNG resources that are rendered in six sizes, one file for each size.
 */
#include "icon/program_icon.h"

namespace velmora {

namespace {

QIcon renderedIcon(const QString& name) {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // For the name "velmora" and size 32 the path is ":/velmora/velmora-32.png".
        icon.addFile(QStringLiteral(":/velmora/%1-%2.png").arg(name).arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

QIcon programIcon() {
    return renderedIcon(QStringLiteral("velmora"));
}

QIcon archiveIcon() {
    return renderedIcon(QStringLiteral("velmora-archive"));
}

}  // namespace velmora
