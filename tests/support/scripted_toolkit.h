#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "desktop/toolkit.h"

namespace velmora::testing {

// A toolkit that answers from a script and remembers what was asked of it.
class ScriptedToolkit final : public Toolkit {
  public:
    // What the boxes and dialogs answer, consumed front first.
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> fileChoices;
    std::deque<QStringList> filesChoices;
    std::deque<std::optional<QString>> folderChoices;
    std::deque<std::optional<QString>> saveChoices;
    // What the operator does in each dialog run: fills its fields and accepts it, or not; a
    // dialog with no answer left is cancelled.
    std::deque<std::function<void(QDialog&)>> dialogAnswers;
    bool printerAvailable = true;
    bool printerThrows = false;  // as a broken printer driver might
    bool openerStarts = true;
    int openerExitCode = 0;  // xdg-open's status, 3 when it finds no application
    // The operator cancels a progress box once this many steps are done.
    std::optional<int> cancelProgressAt;
    // What the operator does while a progress box shows, once, at its first step.
    std::function<void()> duringProgress;
    // What happens at every step of a progress box, with its `done`.
    std::function<void(int done)> atProgressStep;

    // What was asked.
    QStringList notices;
    QString lastNoticeDetails;  // the details behind the latest notice, empty for none
    QStringList questions;
    QStringList fileFilters;
    QStringList dialogTitles;
    QStringList progressLabels;
    std::vector<std::optional<int>> progressTotals;  // every box's total as shown, then as set
    std::vector<int> progressSteps;                  // every box's `done`, one after the other
    std::vector<QImage> printedImages;
    QStringList openedDocuments;
    int endProgramCalls = 0;

    void showNotice(QWidget* parent, const QString& prompt) override {
        showNotice(parent, prompt, QString());
    }
    void showNotice(QWidget*, const QString& prompt, const QString& details) override {
        notices << prompt;
        lastNoticeDetails = details;
    }

    bool askYesNo(QWidget*, const QString& prompt) override {
        questions << prompt;
        return take(yesNoAnswers, false);
    }

    std::optional<QString> chooseFileToOpen(QWidget*, const QString& filter) override {
        fileFilters << filter;
        return take(fileChoices, std::optional<QString>());
    }

    QStringList chooseFilesToOpen(QWidget*, const QString& filter) override {
        fileFilters << filter;
        return take(filesChoices, QStringList());
    }

    std::optional<QString> chooseFolder(QWidget*) override {
        return take(folderChoices, std::optional<QString>());
    }

    std::optional<QString> chooseFileToSave(QWidget*, const QString& filter) override {
        fileFilters << filter;
        return take(saveChoices, std::optional<QString>());
    }

    std::unique_ptr<ProgressBox> showProgress(QWidget*, const QString& label,
                                              std::optional<int> total) override {
        progressLabels << label;
        progressTotals.push_back(total);
        return std::make_unique<ScriptedProgress>(*this);
    }

    bool runDialog(QDialog& dialog) override {
        dialogTitles << dialog.windowTitle();
        dialog.setResult(QDialog::Rejected);
        if (const auto answer = take(dialogAnswers, std::function<void(QDialog&)>())) {
            answer(dialog);
        }
        return dialog.result() == QDialog::Accepted;
    }

    // The image a printer would get: the window as drawn, hidden controls left out.
    bool printWindowImage(QWidget& window) override {
        if (printerThrows) {
            throw std::runtime_error("printer driver failed");
        }
        if (!printerAvailable) {
            return false;
        }
        printedImages.push_back(window.grab().toImage());
        return true;
    }

    void openDocument(const QString& path, std::function<void()> whenNotOpened) override {
        openedDocuments << path;
        if (!openerStarts || openerExitCode != 0) {
            whenNotOpened();
        }
    }

    void endProgram() override { ++endProgramCalls; }

  private:
    class ScriptedProgress final : public ProgressBox {
      public:
        explicit ScriptedProgress(ScriptedToolkit& toolkit) : toolkit_(toolkit) {}
        bool advance(int done) override {
            toolkit_.progressSteps.push_back(done);
            if (toolkit_.duringProgress) {
                std::exchange(toolkit_.duringProgress, {})();
            }
            if (toolkit_.atProgressStep) {
                toolkit_.atProgressStep(done);
            }
            return !toolkit_.cancelProgressAt || done < *toolkit_.cancelProgressAt;
        }
        void setTotal(int total) override { toolkit_.progressTotals.push_back(total); }

      private:
        ScriptedToolkit& toolkit_;
    };

    template <typename T>
    static T take(std::deque<T>& queue, T whenEmpty) {
        if (!queue.empty()) {
            whenEmpty = std::move(queue.front());
            queue.pop_front();
        }
        return whenEmpty;
    }
};

}  // namespace velmora::testing
