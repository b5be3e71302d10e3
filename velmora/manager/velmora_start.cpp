#include "manager/velmora_start.h"

#include <QApplication>

#include "archive/import_archiving.h"
#include "desktop/chinese_qt_texts.h"
#include "desktop/qt_toolkit.h"
#include "icon/program_icon.h"
#include "manager/main_window.h"
#include "office/office_start.h"
#include "widgets/font_substitutes.h"

namespace velmora {

int runVelmora(QApplication& app, const std::function<void(MainWindow&)>& beforeShow) {
    useChineseQtTexts(app);
    // The desktop groups the windows under the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    // Both windows take the application's icon: the detail window has no owner to take it from.
    QApplication::setWindowIcon(programIcon());
    registerFontSubstitutes();
    QtToolkit toolkit;
    MainWindow window(toolkit, startInstalledOffice);
    const ImportArchive archive;
    window.archiveImports([&archive](const QString& file) { return archive.add(file); },
                          archive.name());
    if (beforeShow) {
        beforeShow(window);
    }
    window.show();
    return app.exec();
}

}  // namespace velmora
