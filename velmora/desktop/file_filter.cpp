/*
 * Turns a pipe-separated filter into Qt's double-semicolon form by taking the parts two at a time
 * as description and pattern.
 */
#include "desktop/file_filter.h"

#include <QStringList>

namespace velmora {

QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString entry = parts[i];
        // With an odd count, as in "a|*.a|b", the last part stands alone and gives "a (*.a);;b".
        if (i + 1 < parts.size()) {
            entry += QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        }
        entries << entry;
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace velmora
