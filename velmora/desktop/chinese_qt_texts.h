#pragma once

class QCoreApplication;

namespace velmora {

// Velmora's interface is Chinese whatever the desktop's language, so Qt's own texts (the
// buttons of the message boxes, the file dialog, the edit boxes' context menus) are taken from
// Qt's Chinese translation, and Chinese is the default locale. Call once at start; false when
// the translation is not installed, in which case Qt's texts stay English.
bool useChineseQtTexts(QCoreApplication& application);

}  // namespace velmora
