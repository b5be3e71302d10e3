#include "widgets/font_substitutes.h"

#include <QFont>
#include <QFontInfo>
#include <QStringList>

namespace velmora {

void registerFontSubstitutes() {
    // The Windows faces give every Latin character half the width of a Chinese one, so the
    // record list's header stands over its columns. The substitutes keep that: the Mono variant
    // of Noto Sans CJK for the Hei face, and AR PL UMing CN, a Ming (Song) face with half-width
    // Latin, for the Song faces. Where a first choice is missing the next one serves.
    const QString monoSans = QStringLiteral("Noto Sans Mono CJK SC");
    const QString cjkSans = QStringLiteral("Noto Sans CJK SC");
    const QStringList songFaces = {QStringLiteral("AR PL UMing CN"),
                                   QStringLiteral("Noto Serif CJK SC"), monoSans};
    QFont::insertSubstitutions(QStringLiteral("黑体"), {monoSans, cjkSans});
    QFont::insertSubstitutions(QStringLiteral("新宋体"), songFaces);
    QFont::insertSubstitutions(QStringLiteral("宋体"), songFaces);
    // The desktop's sans for Latin letters; Chinese ones fall back to the CJK sans. The generic
    // name is resolved first: as a substitute Qt would skip it for not being a real family.
    const QString desktopSans = QFontInfo(QFont(QStringLiteral("Sans Serif"))).family();
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {desktopSans, cjkSans});
}

}  // namespace velmora
