#pragma once

#include <QFont>
#include <QString>

namespace velmora {

struct FontStyle {
    bool bold = false;
    bool underline = false;
};

// A control's font as its design names it: a Windows face (see registerFontSubstitutes) and a
// size in points, which may be fractional (14.25). Fonts keep this size whatever the window's.
QFont designFont(const QString& face, double points, FontStyle style = {});

}  // namespace velmora
