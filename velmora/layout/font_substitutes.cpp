#include "font_substitutes.h"

#include <QFont>
#include <QFontInfo>
#include <QStringList>

namespace velmora {

void registerFontSubstitutes() {
    const QString cjkSans = QStringLiteral("Noto Sans CJK SC");
    const QString cjkSerif = QStringLiteral("Noto Serif CJK SC");
    QFont::insertSubstitution(QStringLiteral("黑体"), cjkSans);
    QFont::insertSubstitution(QStringLiteral("新宋体"), cjkSerif);
    QFont::insertSubstitution(QStringLiteral("宋体"), cjkSerif);
    // The desktop's sans for Latin letters; Chinese ones fall back to the CJK sans. The generic
    // name is resolved first: as a substitute Qt would skip it for not being a real family.
    const QString desktopSans = QFontInfo(QFont(QStringLiteral("Sans Serif"))).family();
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {desktopSans, cjkSans});
}

}  // namespace velmora
