#pragma once

#include <QPointer>

#include "record/test_record.h"
#include "viewer/detail_window.h"
#include "viewer/window_drag.h"

class QWidget;

namespace velmora {

class Toolkit;

// Opens the one detail window of the program for the selected record, and keeps the drag
// anchor that outlives every detail window. The main window owns it.
class DetailWindowOpener {
  public:
    DetailWindowOpener() = default;
    // A detail window still open goes with its opener.
    ~DetailWindowOpener();
    DetailWindowOpener(const DetailWindowOpener&) = delete;
    DetailWindowOpener& operator=(const DetailWindowOpener&) = delete;

    // Shows row selectedIndex of the table in the detail window, creating the window on first
    // use, refilling it when it is open. Without a selection (-1) it only says so.
    void open(QWidget* mainWindow, int selectedIndex, const RecordTable& table, Toolkit& toolkit);

    // The open detail window, or null.
    dkwj* window() const;
    const DragAnchor& dragAnchor() const { return dragAnchor_; }

  private:
    DragAnchor dragAnchor_;
    QPointer<dkwj> window_;
};

}  // namespace velmora
