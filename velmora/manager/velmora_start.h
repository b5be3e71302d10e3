#pragma once

#include <functional>

class QApplication;

namespace velmora {

class MainWindow;

// Velmora from its application object to the end of its event loop: Qt's Chinese texts, the
// icon, the substitute faces, the desktop entry it belongs to, the main window shown. The
// start-up probe hooks into the window before it is shown; main() passes nothing.
int runVelmora(QApplication& app, const std::function<void(MainWindow&)>& beforeShow = {});

}  // namespace velmora
