#pragma once

class QCoreApplication;

namespace rescalc {

// The same as Velmora's own loader, written again on purpose: rescalc shares no code with
// Velmora, so that either program can be built, packaged and changed without the other.
//
// The calculator's interface is Chinese whatever the desktop's language, so Qt's own texts (the
// context menus of the edit boxes and results) are taken from Qt's Chinese translation, and
// Chinese is the default locale. Call once at start; false when
// the translation is not installed, in which case Qt's texts stay English.
bool useChineseQtTexts(QCoreApplication& application);

}  // namespace rescalc
