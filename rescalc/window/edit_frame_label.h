#pragma once

#include <QLabel>

namespace rescalc {

// A label framed by the border the style draws around an edit box, so that a result reads as
// one more box beside the boxes it is computed from.
class EditFrameLabel : public QLabel {
  public:
    EditFrameLabel();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int frameWidthOfEditBox() const;
};

}  // namespace rescalc
