#include "widgets/keyboard_buttons.h"

#include <QKeyEvent>
#include <QPushButton>

namespace velmora {
namespace {

// Watches a window and its buttons. Qt shows the focus only after keys have moved it and hides
// it again when the window is activated or clicked; Windows shows it all along, so the window is
// marked again whenever one of those events has passed.
class WindowsButtonKeys final : public QObject {
  public:
    explicit WindowsButtonKeys(QWidget& window) : QObject(&window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::WindowActivate:
            case QEvent::FocusIn:
                window_.setAttribute(Qt::WA_KeyboardFocusChange);
                return false;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                auto* button = qobject_cast<QPushButton*>(watched);
                if (button == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter)) {
                    return false;
                }
                button->click();
                return true;
            }
            default:
                return false;
        }
    }

  private:
    QWidget& window_;
};

}  // namespace

void useWindowsButtonKeys(QWidget& window) {
    auto* keys = new WindowsButtonKeys(window);
    window.installEventFilter(keys);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->installEventFilter(keys);
    }
}

}  // namespace velmora
