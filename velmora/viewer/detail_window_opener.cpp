#include "viewer/detail_window_opener.h"

#include <QWidget>

#include "desktop/toolkit.h"
#include "viewer/detail_texts.h"

namespace velmora {
namespace {

// Nothing on this desktop centres a window without an owner, so the opener does it. The new
// window has no frame yet; it will get one like the main window's.
void centreOver(QWidget& window, const QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return;
    }
    const QSize frameExtra = mainWindow->frameGeometry().size() - mainWindow->size();
    QRect placed(QPoint(), window.size() + frameExtra);
    placed.moveCenter(mainWindow->frameGeometry().center());
    window.move(placed.topLeft());
}

}  // namespace

DetailWindowOpener::~DetailWindowOpener() {
    delete window_;
}

dkwj* DetailWindowOpener::window() const {
    // A closed window is only waiting to be deleted.
    if (window_ == nullptr || window_->isHidden()) {
        return nullptr;
    }
    return window_;
}

void DetailWindowOpener::open(QWidget* mainWindow, int selectedIndex, const RecordTable& table,
                              Toolkit& toolkit) {
    if (selectedIndex == -1) {
        toolkit.showNotice(mainWindow, QStringLiteral("请先选择一条记录!"));
        return;
    }
    const auto texts = detailTexts(table.row(selectedIndex));
    dkwj* shown = window();
    if (shown == nullptr) {
        shown = new dkwj(toolkit, dragAnchor_);
        window_ = shown;
        centreOver(*shown, mainWindow);
    }
    shown->showTexts(texts);
    if (shown->isVisible()) {
        shown->raise();
        shown->activateWindow();
    }
    shown->show();
}

}  // namespace velmora
