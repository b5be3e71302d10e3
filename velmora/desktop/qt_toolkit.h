#pragma once

#include "desktop/toolkit.h"

namespace velmora {

// The toolkit of the real desktop: Qt's boxes and dialogs, the default printer, the office
// suite and the desktop's opener.
class QtToolkit final : public Toolkit {
  public:
    void showNotice(QWidget* parent, const QString& prompt) override;
    void showNotice(QWidget* parent, const QString& prompt, const QString& details) override;
    bool askYesNo(QWidget* parent, const QString& prompt) override;
    std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& filter) override;
    QStringList chooseFilesToOpen(QWidget* parent, const QString& filter) override;
    std::optional<QString> chooseFolder(QWidget* parent) override;
    std::optional<QString> chooseFileToSave(QWidget* parent, const QString& filter) override;
    std::unique_ptr<ProgressBox> showProgress(QWidget* parent, const QString& label,
                                              std::optional<int> total) override;
    bool runDialog(QDialog& dialog) override;
    bool printWindowImage(QWidget& window) override;
    void openDocument(const QString& path, std::function<void()> whenNotOpened) override;
    void endProgram() override;
};

}  // namespace velmora
