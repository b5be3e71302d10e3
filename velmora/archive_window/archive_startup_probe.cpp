// velmora-archive's start as its main() does it, ending once the table has painted its first
// rows: hyperfine times start to first rows with it, /usr/bin/time its peak memory. With
// --scroll it first pages through every row of the table, for the memory of a long look.
#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include "archive_window/archive_model.h"
#include "archive_window/archive_window.h"
#include "desktop/qt_toolkit.h"
#include "office/office_automation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmora::QtToolkit toolkit;
    velmora::ArchiveWindow window(toolkit, velmora::configuredArchiveLocation, {},
                                  [] { return std::unique_ptr<velmora::OfficeAutomation>(); });
    window.show();
    QCoreApplication::processEvents();
    auto* table = window.findChild<QTableView*>();
    if (app.arguments().contains(QStringLiteral("--scroll"))) {
        for (int top = 0; top < window.model()->rowCount(); top += 50000) {
            table->verticalScrollBar()->setValue(top);
            QCoreApplication::processEvents();
        }
    }
    // Painted at once, the visible rows fetched for it.
    table->viewport()->repaint();
    return 0;
}
