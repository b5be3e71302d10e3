#include <QApplication>

#include "calculator_window.h"
#include "chinese_qt_texts.h"
#include "floating_point_environment.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    rescalc::useChineseQtTexts(application);
    // After the platform plugins have loaded, so that none of them leaves its own setting.
    rescalc::useDefaultFloatingPointEnvironment();

    rescalc::CalculatorWindow window;
    window.show();
    QApplication::exec();
    // Whatever the event loop reports, closing the calculator is a normal end.
    return 0;
}
