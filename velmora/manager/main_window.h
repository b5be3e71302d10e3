#pragma once

#include <QMargins>

#include <functional>
#include <optional>

#include "office/office_automation.h"
#include "record/test_record.h"
#include "viewer/detail_window_opener.h"
#include "widgets/layout_window.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

class LineControl;
class ShapeControl;
class Toolkit;

// Velmora's start-up window "main": the record list with its counter and paging buttons, and
// the frame of commands. It owns the record table for the whole run. Line i of the list always
// shows row i of the table, so the selected line is the selected record. Controls keep their
// design names as object names.
class MainWindow final : public LayoutWindow {
    Q_OBJECT

  public:
    // The export starts its word processor with startOffice.
    MainWindow(Toolkit& toolkit, OfficeStarter startOffice);

    const RecordTable& records() const { return records_; }

    // Where each imported file goes after its records are listed: the reason it could not be
    // stored, or nothing. Unset, imports are kept nowhere. The window names that archive above
    // the record list, in the words of `archiveName`.
    using ImportArchiving = std::function<std::optional<QString>(const QString& file)>;
    void archiveImports(ImportArchiving archiving, const QString& archiveName = {});
    // The selected line of the record list, which is the selected row; -1 when none is.
    int selectedIndex() const;

    // The commands behind the buttons.
    void importBackup();          // Command7
    void deleteAllRecords();      // Command1
    void openSelectedRecord();    // Command2
    void exportSelectedRecord();  // Command6
    void exitProgram();           // Command3
    void pageUp();                // Command4
    void pageDown();              // Command5

  protected:
    void moveEvent(QMoveEvent* event) override;

  private:
    void centreOnScreen();
    void buildControls();
    void connectCommands();
    void showSelectedNumber();
    void scrollListTo(int top);

    Toolkit& toolkit_;
    OfficeStarter startOffice_;
    RecordTable records_;
    // The window frame that the window was last centred with; unset before the first centring.
    std::optional<QMargins> centredFrame_;
    DetailWindowOpener detailWindow_;
    bool exporting_ = false;
    ImportArchiving archiving_;

    QLabel* archiveName_ = nullptr;
    QLabel* Label4;
    QLabel* Label1;
    QLabel* Label3;
    QListWidget* List1;
    QPushButton* Command4;
    QPushButton* Command5;
    ShapeControl* Shape1;
    LineControl* Line1;
    QGroupBox* Frame1;
    QPushButton* Command7;
    QPushButton* Command1;
    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command6;
    QPushButton* Command2;
    QPushButton* Command3;
};

}  // namespace velmora
