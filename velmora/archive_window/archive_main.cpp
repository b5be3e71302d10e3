/*
 * Starts the archive program. It sets up the Qt application with its Chinese texts, desktop name,
 * icon and font substitutes. It then shows the archive window with the configured archive
 * location, the report locations beside the executable and the office starter, and runs the event
 * loop.
 */
#include <QApplication>

#include "archive_window/archive_window.h"
#include "desktop/chinese_qt_texts.h"
#include "desktop/qt_toolkit.h"
#include "icon/program_icon.h"
#include "office/office_start.h"
#include "report/standard_report_locations.h"
#include "widgets/font_substitutes.h"

// velmora-archive: the record archive's window.
int main(int argc, char* argv[]) {
    // The application object must exist before the Qt calls and widgets that follow.
    QApplication app(argc, argv);
    velmora::useChineseQtTexts(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.VelmoraArchive"));
    QApplication::setWindowIcon(velmora::archiveIcon());
    velmora::registerFontSubstitutes();
    velmora::QtToolkit toolkit;
    velmora::ArchiveWindow window(
        toolkit, velmora::configuredArchiveLocation,
        velmora::standardReportLocations(QCoreApplication::applicationDirPath()),
        velmora::startInstalledOffice);
    window.show();
    return app.exec();
}
