#include "widgets/coloured_button.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace velmora {
namespace {

// One style for all coloured buttons, owned by the application so that it outlives them.
QStyle* flatFaceStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        if (style) {
            style->setParent(QApplication::instance());
        }
    }
    return style;
}

}  // namespace

void colourButton(QPushButton& button, const QColor& face) {
    if (QStyle* style = flatFaceStyle()) {
        button.setStyle(style);
    }
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, face);
    button.setPalette(palette);
}

}  // namespace velmora
