/*
 * Gives a verdict cell's colours: a verdict starting with failedText gets dark red text on light
 * red for the foreground and background roles; anything else gets an empty QVariant.
 */
#include "archive_window/verdict_look.h"

#include <QBrush>
#include <QColor>

#include "archive/test_object.h"

namespace velmora {

QVariant verdictLook(const QString& verdict, int role) {
    const QString failed = QString::fromUtf8(failedText);
    if (!verdict.startsWith(failed)) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        return QBrush(QColor(160, 0, 0));
    }
    if (role == Qt::BackgroundRole) {
        return QBrush(QColor(255, 215, 215));
    }
    return {};
}

}  // namespace velmora
