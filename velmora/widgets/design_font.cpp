#include "widgets/design_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>

namespace velmora {
namespace {

bool hasBoldStyle(const QString& family) {
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::Bold;
    });
}

}  // namespace

QFont designFont(const QString& face, double points, FontStyle style) {
    QFont font(face);
    font.setPointSizeF(points);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    // Windows thickens a face that has no bold style of its own and sets every character one
    // pixel wider; the record list's header relies on that width to stand over its columns.
    if (style.bold && !hasBoldStyle(QFontInfo(font).family())) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    }
    return font;
}

}  // namespace velmora
