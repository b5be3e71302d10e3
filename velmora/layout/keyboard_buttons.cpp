/*
 * Makes Return and Enter click the push button that receives the key, as on Windows;
 * useWindowsButtonKeys installs one shared filter, owned by the window, on each push button
 * present at the call.
 */
#include "keyboard_buttons.h"

#include <QKeyEvent>
#include <QPushButton>

namespace velmora {
namespace {

class EnterPressesButton final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        // The cast holds because the filter is installed only on push buttons; returning true
        // keeps the key from reaching the button itself.
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

}  // namespace

void useWindowsButtonKeys(QWidget& window) {
    auto* enter = new EnterPressesButton(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->installEventFilter(enter);
    }
    window.setAttribute(Qt::WA_KeyboardFocusChange);
}

}  // namespace velmora
