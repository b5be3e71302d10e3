#pragma once

class QCoreApplication;

namespace rescalc {

// The calculator's interface is Chinese whatever the desktop's language, so Qt's own texts (the
// context menus of the edit boxes and results) are taken from Qt's Chinese translation, and
// Chinese is the default locale. Call once at start; false when
// the translation is not installed, in which case Qt's texts stay English.
bool useChineseQtTexts(QCoreApplication& application);

}  // namespace rescalc
