#include "desktop/qt_toolkit.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>

#include "desktop/file_filter.h"
#include "desktop/opener_command.h"

namespace velmora {
namespace {

const QString programTitle = QStringLiteral("Velmora");

QMessageBox::StandardButton showBox(QWidget* parent, const QString& prompt,
                                    QMessageBox::StandardButtons buttons,
                                    const QString& details = {}) {
    QMessageBox box(QMessageBox::NoIcon, programTitle, prompt, buttons, parent);
    // Unfolded under a button, in a box of its own that scrolls and can be copied from.
    box.setDetailedText(details);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class QtProgressBox final : public ProgressBox {
  public:
    // A range of 0 to 0 is Qt's busy indicator, for a total not known yet.
    QtProgressBox(QWidget* parent, const QString& label, std::optional<int> total)
        : dialog_(label, QStringLiteral("取消"), 0, total.value_or(0), parent) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setValue(0);
    }
    bool advance(int done) override {
        dialog_.setValue(done);
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }
    void setTotal(int total) override { dialog_.setMaximum(total); }

  private:
    QProgressDialog dialog_;
};

}  // namespace

void QtToolkit::showNotice(QWidget* parent, const QString& prompt) {
    showBox(parent, prompt, QMessageBox::Ok);
}

void QtToolkit::showNotice(QWidget* parent, const QString& prompt, const QString& details) {
    showBox(parent, prompt, QMessageBox::Ok, details);
}

bool QtToolkit::askYesNo(QWidget* parent, const QString& prompt) {
    return showBox(parent, prompt, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtToolkit::chooseFileToOpen(QWidget* parent, const QString& filter) {
    // The list of file types shows each description alone, as the caller wrote it.
    const QString file =
        QFileDialog::getOpenFileName(parent, QString(), QString(), qtFileFilter(filter), nullptr,
                                     QFileDialog::HideNameFilterDetails);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

QStringList QtToolkit::chooseFilesToOpen(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, QString(), QString(), qtFileFilter(filter),
                                         nullptr, QFileDialog::HideNameFilterDetails);
}

std::optional<QString> QtToolkit::chooseFolder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> QtToolkit::chooseFileToSave(QWidget* parent, const QString& filter) {
    const QString file =
        QFileDialog::getSaveFileName(parent, QString(), QString(), qtFileFilter(filter), nullptr,
                                     QFileDialog::HideNameFilterDetails);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

std::unique_ptr<ProgressBox> QtToolkit::showProgress(QWidget* parent, const QString& label,
                                                     std::optional<int> total) {
    return std::make_unique<QtProgressBox>(parent, label, total);
}

bool QtToolkit::runDialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

bool QtToolkit::printWindowImage(QWidget& window) {
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) {
        return false;
    }
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    printer.setDocName(window.windowTitle().isEmpty() ? programTitle : window.windowTitle());
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // The window comes out as large as on the screen, shrunk where the page is smaller.
    const QRect page = painter.viewport();
    const double scale =
        std::min({double(printer.resolution()) / window.logicalDpiX(),
                  double(page.width()) / window.width(), double(page.height()) / window.height()});
    painter.scale(scale, scale);
    window.render(&painter);
    return painter.end();
}

void QtToolkit::openDocument(const QString& path, std::function<void()> whenNotOpened) {
    const OpenerCommand command = openDocumentCommand(path.toStdString());
#ifdef Q_OS_WIN
    // rundll32 tells nothing by its exit status: only its start can be checked. The arguments
    // carry their own quotes; Qt must not quote them again.
    QProcess opener;
    opener.setProgram(QString::fromStdString(command.program));
    opener.setNativeArguments(QString::fromStdString(argumentLine(command)));
    if (!opener.startDetached()) {
        whenNotOpened();
    }
#else
    // xdg-open ends with a non-zero status when it finds no application. It is watched from the
    // event loop, so the window goes on answering; an opener still running when the program ends
    // is left to run.
    auto* opener = new QProcess;
    opener->setProgram(QString::fromStdString(command.program));
    QStringList arguments;
    for (const std::string& argument : command.arguments) {
        arguments << QString::fromStdString(argument);
    }
    opener->setArguments(arguments);
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, whenNotOpened](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             whenNotOpened();
                         }
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, whenNotOpened](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             opener->deleteLater();
                             whenNotOpened();
                         }
                     });
    opener->start();
#endif
}

void QtToolkit::endProgram() {
    // Leaves every event loop, modal ones included; the windows go when main() returns.
    QApplication::exit(0);
}

}  // namespace velmora
