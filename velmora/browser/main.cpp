#include <QApplication>

#include "font_substitutes.h"
#include "main_window.h"
#include "qt_toolkit.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmora::registerFontSubstitutes();
    velmora::QtToolkit toolkit;
    velmora::MainWindow window(toolkit);
    window.show();
    return app.exec();
}
