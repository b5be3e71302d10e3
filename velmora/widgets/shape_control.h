#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// An unfilled outline drawn just inside its own rectangle; the mouse passes through it.
class ShapeControl final : public QWidget {
    Q_OBJECT

  public:
    enum class Outline { rectangle, roundedRectangle };

    ShapeControl(Outline outline, QWidget* container);

    Outline outline() const { return outline_; }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int pixels);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Outline outline_;
    int borderWidth_ = 1;
    QColor borderColor_ = Qt::black;
};

}  // namespace velmora
