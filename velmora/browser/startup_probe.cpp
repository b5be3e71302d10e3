// Velmora's start as its main() does it, ending as soon as the main window has been painted
// for the first time: hyperfine times start to first shown window with it. Velmora itself has
// no such exit.

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "font_substitutes.h"
#include "main_window.h"
#include "program_icon.h"
#include "qt_toolkit.h"

namespace {

class QuitAfterFirstPaint final : public QObject {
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
    // Both windows take the application's icon: the detail window has no owner to take it from.
    QApplication::setWindowIcon(velmora::programIcon());
    velmora::registerFontSubstitutes();
    velmora::QtToolkit toolkit;
    velmora::MainWindow window(toolkit);
    QuitAfterFirstPaint quitter;
    window.installEventFilter(&quitter);
    window.show();
    return app.exec();
}
