#include <QApplication>

#include "archive/import_archiving.h"
#include "chinese_qt_texts.h"
#include "font_substitutes.h"
#include "main_window.h"
#include "program_icon.h"
#include "qt_toolkit.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmora::useChineseQtTexts(app);
    // Both windows take the application's icon: the detail window has no owner to take it from.
    QApplication::setWindowIcon(velmora::programIcon());
    velmora::registerFontSubstitutes();
    velmora::QtToolkit toolkit;
    velmora::MainWindow window(toolkit);
    window.archiveImports([](const QString& file) { return velmora::archiveImportedFile(file); });
    window.show();
    return app.exec();
}
