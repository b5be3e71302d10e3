#include "manager/main_window.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <utility>

#include "desktop/toolkit.h"
#include "manager/paging.h"
#include "manager/record_list_delegate.h"
#include "manager/report_export.h"
#include "record/backup_import.h"
#include "widgets/coloured_button.h"
#include "widgets/compact_label.h"
#include "widgets/design_font.h"
#include "widgets/keyboard_buttons.h"
#include "widgets/layout_control.h"
#include "widgets/layout_tag.h"
#include "widgets/line_control.h"
#include "widgets/module1.h"
#include "widgets/shape_control.h"

namespace velmora {
namespace {

const QString backupFileFilter = QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp");

// The import's view of the window: the record list and the counter label.
class ListImportView final : public ImportView {
  public:
    ListImportView(QListWidget& list, QLabel& counter) : list_(list), counter_(counter) {}

    void appendLine(const std::string& line) override {
        list_.addItem(QString::fromStdString(line));
    }
    std::string counterText() const override { return counter_.text().toStdString(); }
    void setCounterText(const std::string& text) override {
        counter_.setText(QString::fromStdString(text));
    }

  private:
    QListWidget& list_;
    QLabel& counter_;
};

template <typename Control>
Control* named(Control* control, const char* designName, const TwipsRect& design) {
    control->setObjectName(QLatin1String(designName));
    placeControl(*control, design);
    return control;
}

QLabel* label(QWidget* container, const QString& text, const QFont& font) {
    auto* label = new CompactLabel(text, container);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// White on black, as the record list's counter caption and header stand.
void colourAsHeading(QLabel& label) {
    label.setAutoFillBackground(true);
    label.setBackgroundRole(QPalette::Text);
    label.setForegroundRole(QPalette::HighlightedText);
}

QPushButton* button(QWidget* container, const QString& text, const QFont& font) {
    auto* button = new QPushButton(text, container);
    button->setFont(font);
    return button;
}

const QString heiti = QStringLiteral("黑体");
const QString songti = QStringLiteral("新宋体");
const QColor pink(255, 128, 128);
const QColor orange(255, 128, 0);

// The command buttons of the frame: coloured faces, captions in 黑体.
struct FrameButtonDesign {
    const char* name;
    const char* caption;
    double points;
    QColor face;
    TwipsRect geometry;
};

QPushButton* frameButton(QGroupBox* frame, const FrameButtonDesign& design) {
    QPushButton* coloured =
        button(frame, QString::fromUtf8(design.caption), designFont(heiti, design.points));
    colourButton(*coloured, design.face);
    return named(coloured, design.name, design.geometry);
}

}  // namespace

MainWindow::MainWindow(Toolkit& toolkit, OfficeStarter startOffice)
    : toolkit_(toolkit), startOffice_(std::move(startOffice)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("调频谐振文件管理"));
    // The window's background is the scheme's window-text colour, black in the standard one.
    // Controls inherit a background role, so those that show the default set theirs back.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Text);
    buildControls();
    connectCommands();
    useWindowsButtonKeys(*this);
    resizeInTwips(10770, 6150);
    centreOnScreen();
    Command5->setFocus();
    Module1::RememberLayout(*this);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    centreOnScreen();
    LayoutWindow::moveEvent(event);
}

// The window stands at the centre of the screen frame included. The frame's size is known only
// once a window manager has framed the window, which it announces by a move; the window is
// centred again then, and never after, so that the user can move it.
void MainWindow::centreOnScreen() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (centredFrame_ == frame) {
        return;
    }
    centredFrame_ = frame;
    QRect outer = rect().marginsAdded(frame);
    outer.moveCenter(screen()->availableGeometry().center());
    move(outer.topLeft());
}

void MainWindow::buildControls() {
    const QPalette system = QApplication::palette();

    Label4 = named(label(this, QStringLiteral("已有记录:"),
                         designFont(songti, 12, {.bold = true, .underline = true})),
                   "Label4", {1920, 240, 1215, 255});
    colourAsHeading(*Label4);

    Label1 = named(label(this, QStringLiteral("0"), designFont(heiti, 14.25, {.bold = true})),
                   "Label1", {3240, 120, 1095, 375});
    Label1->setAutoFillBackground(true);
    Label1->setBackgroundRole(QPalette::Button);
    Label1->setForegroundRole(QPalette::WindowText);
    QPalette counterPalette = Label1->palette();
    counterPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(counterPalette);

    Label3 = named(label(this, QStringLiteral("序号  数据标识       时间标签"),
                         designFont(songti, 15.75, {.bold = true})),
                   "Label3", {1920, 600, 6255, 375});
    colourAsHeading(*Label3);

    List1 = named(new QListWidget(this), "List1", {1800, 960, 6375, 5100});
    List1->setFont(designFont(heiti, 18));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    List1->setUniformItemSizes(true);
    List1->setItemDelegate(new RecordListDelegate(List1));
    QPalette listPalette = List1->palette();
    listPalette.setColor(QPalette::Base, system.color(QPalette::WindowText));
    listPalette.setColor(QPalette::Text, system.color(QPalette::Base));
    List1->setPalette(listPalette);

    Command4 = named(button(this, QStringLiteral("▲"), designFont(heiti, 15.75)), "Command4",
                     {720, 2160, 615, 735});
    Command5 = named(button(this, QStringLiteral("▼"), designFont(heiti, 18)), "Command5",
                     {720, 3360, 615, 735});

    Shape1 = named(new ShapeControl(ShapeControl::Outline::roundedRectangle, this), "Shape1",
                   {360, 1920, 1335, 2415});
    Shape1->setBorderWidth(2);
    Shape1->setBorderColor(system.color(QPalette::Base));

    Line1 = new LineControl(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setX1(360);
    Line1->setY1(3120);
    Line1->setX2(1680);
    Line1->setY2(3120);
    Line1->setLineWidth(2);
    Line1->setLineColor(system.color(QPalette::Base));
    enrolControl(*Line1);

    // The outline and its line lie beneath the buttons they surround.
    Line1->lower();
    Shape1->lower();

    Frame1 = named(new QGroupBox(this), "Frame1", {8280, 960, 2295, 5100});
    Frame1->setAutoFillBackground(true);
    Frame1->setBackgroundRole(QPalette::Button);

    Command7 = frameButton(Frame1, {"Command7", "导入触摸屏文件", 12, pink, {150, 240, 1935, 555}});
    Command1 = frameButton(Frame1, {"Command1", "删除所有记录", 12, pink, {150, 1080, 1935, 555}});
    Label2 = named(label(Frame1, QStringLiteral("目前要打开的记录序号"),
                         designFont(QStringLiteral("MS Sans Serif"), 12)),
                   "Label2", {600, 1920, 1215, 615});
    Text1 = named(new QLineEdit(Frame1), "Text1", {720, 2640, 855, 405});
    Text1->setFont(designFont(heiti, 14.25));
    QPalette numberPalette = Text1->palette();
    numberPalette.setColor(QPalette::Base, QColor(255, 255, 128));
    Text1->setPalette(numberPalette);
    Command6 =
        frameButton(Frame1, {"Command6", "导出试验报告", 14.25, orange, {150, 3120, 1935, 555}});
    Command2 = frameButton(Frame1, {"Command2", "打开文件", 15, orange, {150, 3720, 1935, 555}});
    Command3 = frameButton(Frame1, {"Command3", "退    出", 15, orange, {150, 4320, 1935, 555}});

    QWidget* focusOrder[] = {Command5, Command4, Command6, Command3, Command2,
                             Text1,    Command1, List1,    Command7};
    for (std::size_t i = 1; i < std::size(focusOrder); ++i) {
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    }
}

void MainWindow::connectCommands() {
    connect(Command7, &QPushButton::clicked, this, &MainWindow::importBackup);
    connect(Command1, &QPushButton::clicked, this, &MainWindow::deleteAllRecords);
    connect(Command2, &QPushButton::clicked, this, &MainWindow::openSelectedRecord);
    connect(Command6, &QPushButton::clicked, this, &MainWindow::exportSelectedRecord);
    connect(Command3, &QPushButton::clicked, this, &MainWindow::exitProgram);
    connect(Command4, &QPushButton::clicked, this, &MainWindow::pageUp);
    connect(Command5, &QPushButton::clicked, this, &MainWindow::pageDown);
    connect(List1, &QListWidget::itemSelectionChanged, this, &MainWindow::showSelectedNumber);
}

void MainWindow::archiveImports(ImportArchiving archiving, const QString& archiveName) {
    archiving_ = std::move(archiving);
    if (archiveName.isEmpty()) {
        return;
    }
    // Beside the counter, in the black band above the list, which the design leaves empty;
    // scaled with the window like the design's controls.
    if (archiveName_ == nullptr) {
        const TwipsRect design{4440, 120, 6135, 375};
        archiveName_ = named(label(this, QString(), designFont(songti, 9)), "archiveName", design);
        colourAsHeading(*archiveName_);
        setControlTag(*archiveName_, QString::fromStdString(layoutTagText(
                                         design.left, design.top, design.width, design.height)));
    }
    archiveName_->setText(archiveName);
    archiveName_->setToolTip(archiveName);
}

int MainWindow::selectedIndex() const {
    const QModelIndexList selected = List1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void MainWindow::importBackup() {
    List1->clear();
    Label1->setText(QStringLiteral("0"));
    const std::optional<QString> file = toolkit_.chooseFileToOpen(this, backupFileFilter);
    if (!file) {
        return;
    }
    ListImportView view(*List1, *Label1);
    // The file system's own form of the name: on Windows the wide one, whatever the code page.
    importBackupFile(QFile(*file).filesystemFileName(), records_, view);
    // The import stays silent; only a listed file that the archive did not take is told.
    if (archiving_ && List1->count() > 0) {
        if (const std::optional<QString> failure = archiving_(*file)) {
            toolkit_.showNotice(this,
                                QStringLiteral("记录已导入，但没有存入试验记录档案：") + *failure);
        }
    }
}

void MainWindow::deleteAllRecords() {
    if (!toolkit_.askYesNo(this, QStringLiteral("确定删除所有记录？"))) {
        return;
    }
    List1->clear();
    Label1->setText(QStringLiteral("0"));
}

void MainWindow::openSelectedRecord() {
    detailWindow_.open(this, selectedIndex(), records_, toolkit_);
}

void MainWindow::exportSelectedRecord() {
    // The export holds the event loop, so clicks made meanwhile wait in its queue. They are
    // delivered before the export counts as ended, and dropped: one click, one export.
    if (exporting_) {
        return;
    }
    const QScopedValueRollback<bool> exporting(exporting_, true);
    exportReport(selectedIndex(), records_, toolkit_, startOffice_, this,
                 QCoreApplication::applicationDirPath());
    QCoreApplication::processEvents();
}

void MainWindow::exitProgram() {
    if (toolkit_.askYesNo(this, QStringLiteral("确定退出？"))) {
        toolkit_.endProgram();
    }
}

void MainWindow::pageUp() {
    scrollListTo(pageUpTop(List1->verticalScrollBar()->value()));
}

void MainWindow::pageDown() {
    const std::optional<int> top = pageDownTop(List1->verticalScrollBar()->value(), List1->count());
    if (top) {
        scrollListTo(*top);
    }
}

// Scrolled per line, the scroll bar's value is the first visible line.
void MainWindow::scrollListTo(int top) {
    // Lines just added are laid out lazily; the scroll range must know them first.
    List1->doItemsLayout();
    List1->verticalScrollBar()->setValue(top);
}

void MainWindow::showSelectedNumber() {
    // Emptying the list also clears the selection; the number of the last line chosen stays.
    const int selected = selectedIndex();
    if (selected >= 0) {
        Text1->setText(QString::number(selected + 1));
    }
}

}  // namespace velmora
