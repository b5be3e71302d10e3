#pragma once

#include <QLabel>

namespace velmora {

// A label whose lines are one em high, as the lines of a Windows label are. Designs made for
// Windows give a label just the height of its font; faces with taller line spacing (the Noto
// CJK faces reserve about 1.45 em a line) would lose the bottom of their glyphs in an ordinary
// QLabel. Plain text only, wrapped at the label's width when word wrap is on, aligned
// horizontally as set and always from the top.
class CompactLabel final : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
