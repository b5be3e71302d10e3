#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace velmora {

// The progress of a long command, in a box modal to its window with a cancel button; a command
// that ends in a moment shows none. Closed when destroyed.
class ProgressBox {
  public:
    virtual ~ProgressBox() = default;
    // Shows that `done` steps are done and lets the window answer its events meanwhile; false
    // once the operator has cancelled.
    virtual bool advance(int done) = 0;
    // The count of steps, once a box shown without one learns it.
    virtual void setTotal(int total) = 0;
};

// Everything of Velmora that reaches outside its own windows: modal boxes, the file dialog,
// the printer, the desktop's opener and ending the program. Windows take it
// by reference so that tests can answer every one of them.
class Toolkit {
  public:
    virtual ~Toolkit() = default;

    // Modal notice with an OK button, captioned "Velmora", no icon.
    virtual void showNotice(QWidget* parent, const QString& prompt) = 0;
    // The same notice with a longer text behind it, which the operator can unfold and copy.
    virtual void showNotice(QWidget* parent, const QString& prompt, const QString& details) = 0;
    // Modal Yes/No question, captioned "Velmora", no icon; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& prompt) = 0;
    // File-open dialog; the filter is written "description|pattern". Nothing when cancelled.
    virtual std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& filter) = 0;
    // The same dialog taking several files; empty when cancelled.
    virtual QStringList chooseFilesToOpen(QWidget* parent, const QString& filter) = 0;
    // Folder dialog; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent) = 0;
    // File-save dialog with the filter written as for opening; it asks before replacing a file.
    // Nothing when cancelled.
    virtual std::optional<QString> chooseFileToSave(QWidget* parent, const QString& filter) = 0;
    // The progress box of a command of `total` steps, labelled `label`; without a total it shows
    // only that the command runs, until setTotal tells how far it has to go.
    virtual std::unique_ptr<ProgressBox> showProgress(QWidget* parent, const QString& label,
                                                      std::optional<int> total) = 0;
    // Runs a dialog of the program's own modally; true when the operator accepted it. The
    // dialog's own accept may refuse what was entered and stay open.
    virtual bool runDialog(QDialog& dialog) = 0;
    // Prints an image of the window on the default printer; hidden controls are not printed.
    // False when nothing was printed (for example when there is no printer).
    virtual bool printWindowImage(QWidget& window) = 0;
    // Opens a saved document in the desktop's application for it, without waiting. whenNotOpened
    // runs when the opener cannot be started, or later from the event loop when it reports that
    // it found no application for the document.
    virtual void openDocument(const QString& path, std::function<void()> whenNotOpened) = 0;
    // Ends the program at once; every window closes without further questions.
    virtual void endProgram() = 0;
};

}  // namespace velmora
