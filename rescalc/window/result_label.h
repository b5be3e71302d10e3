#pragma once

#include <QFont>
#include <QString>

#include "window/edit_frame_label.h"

namespace rescalc {

// A result label that never hides a character unseen: a text wider than the label is drawn in
// a smaller font, down to 6 points, and only a text too wide even then is cut, at its end with
// "…", so that the sign and the leading digits stay. The whole text is the tooltip; the result
// can be selected with the mouse and copied.
class ResultLabel final : public EditFrameLabel {
  public:
    ResultLabel();

    void setResult(const QString& text);
    const QString& result() const { return result_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void showFitted();
    bool showsWholeResult() const { return text() == result_; }

    QString result_;
    QFont fullSizeFont_;
};

}  // namespace rescalc
