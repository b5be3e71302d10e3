#include "font_substitutes.h"

#include <QFont>
#include <QStringList>

namespace velmora {

void registerFontSubstitutes() {
    const QString cjkSans = QStringLiteral("Noto Sans CJK SC");
    const QString cjkSerif = QStringLiteral("Noto Serif CJK SC");
    QFont::insertSubstitution(QStringLiteral("黑体"), cjkSans);
    QFont::insertSubstitution(QStringLiteral("新宋体"), cjkSerif);
    QFont::insertSubstitution(QStringLiteral("宋体"), cjkSerif);
    // Latin letters in the desktop's sans, Chinese ones in the CJK sans.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Sans Serif"), cjkSans});
}

}  // namespace velmora
