// Velmora's start through the same start-up function as its main(), ending as soon as the main
// window has been painted for the first time: hyperfine times start to first shown window with it.
// Velmora itself has no such exit.

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "manager/main_window.h"
#include "manager/velmora_start.h"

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
    QuitAfterFirstPaint quitter;
    return velmora::runVelmora(
        app, [&quitter](velmora::MainWindow& window) { window.installEventFilter(&quitter); });
}
