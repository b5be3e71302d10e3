// velmora-archive's start as its main() does it, ending once the table has painted its first
// rows: hyperfine times start to first rows with it, /usr/bin/time its peak memory. With
// --scroll it first pages through every row of the table, for the memory of a long look.
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "app/archive_model.h"
#include "app/archive_window.h"
#include "desktop/qt_toolkit.h"
#include "office/office_automation.h"

namespace {

class QuitAfterRowsPainted final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmora::QtToolkit toolkit;
    velmora::ArchiveWindow window(toolkit, velmora::configuredArchiveLocation, {},
                                  [] { return std::unique_ptr<velmora::OfficeAutomation>(); });
    auto* table = window.findChild<QTableView*>();
    if (app.arguments().contains(QStringLiteral("--scroll"))) {
        QScrollBar* bar = table->verticalScrollBar();
        window.show();
        for (int top = 0; top < window.model()->rowCount(); top += 50000) {
            bar->setValue(top);
            QCoreApplication::processEvents();
        }
    }
    QuitAfterRowsPainted quitter;
    table->viewport()->installEventFilter(&quitter);
    window.show();
    table->viewport()->update();
    return app.exec();
}
