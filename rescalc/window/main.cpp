#include <QApplication>

#include "core/floating_point_environment.h"
#include "window/calculator_window.h"
#include "window/chinese_qt_texts.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    rescalc::useChineseQtTexts(application);
    // The desktop groups the window under the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.rescalc"));
    // After the platform plugins have loaded, so that none of them leaves its own setting.
    rescalc::useDefaultFloatingPointEnvironment();

    rescalc::CalculatorWindow window;
    window.show();
    QApplication::exec();
    // Whatever the event loop reports, closing the calculator is a normal end.
    return 0;
}
