// Renders the main window into PNG files for a look at it: at its design size, after importing
// a backup file with a line selected, and at twice its width.
// Usage: main-window-pictures <output folder> <backup file>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include "manager/main_window.h"
#include "support/fake_office.h"
#include "support/scripted_toolkit.h"
#include "widgets/font_substitutes.h"

namespace {

// Processes pending events first, so the latest import, selection or resize is laid out and
// painted before the window is grabbed into `name` in `folder`. It prints the written path, or an
// error on stderr, and returns whether the file was written.
bool save(velmora::MainWindow& window, const QDir& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <backup file>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        return 1;
    }
    velmora::registerFontSubstitutes();
    velmora::testing::ScriptedToolkit toolkit;
    // Queued before the click on Command7, whose import takes this file instead of asking for one.
    toolkit.fileChoices.push_back(QString::fromLocal8Bit(argv[2]));
    velmora::MainWindow window(toolkit, velmora::testing::noOffice);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    bool saved = save(window, folder, QStringLiteral("main-design.png"));

    window.findChild<QPushButton*>(QStringLiteral("Command7"))->click();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("List1"));
    // An empty list means the file held no record that could be decoded, and then there is no line
    // to select.
    if (list->count() == 0) {
        std::fprintf(stderr, "nothing imported from %s\n", argv[2]);
        return 1;
    }
    list->setCurrentRow(std::min(2, list->count() - 1));
    // The save comes before `&& saved`, so every picture is still written after an earlier one has
    // failed.
    saved = save(window, folder, QStringLiteral("main-imported.png")) && saved;

    window.resize(2 * window.width(), window.height());
    saved = save(window, folder, QStringLiteral("main-double-width.png")) && saved;
    return saved ? 0 : 1;
}
