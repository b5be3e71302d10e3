#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A straight line drawn on its container, given by its end points (X1, Y1) and (X2, Y2) in
// twips relative to the container. It has no position or size of its own: the widget only
// covers the line and lets the mouse through to what lies beneath.
class LineControl final : public QWidget {
    Q_OBJECT

  public:
    explicit LineControl(QWidget* container);

    double X1() const { return x1_; }
    double X2() const { return x2_; }
    double Y1() const { return y1_; }
    double Y2() const { return y2_; }
    void setX1(double twips);
    void setX2(double twips);
    void setY1(double twips);
    void setY2(double twips);

    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int pixels);
    QColor lineColor() const { return lineColor_; }
    void setLineColor(const QColor& color);

    // The end points in the container's pixels.
    QPoint startPixel() const;
    QPoint endPixel() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void coverLine();

    double x1_ = 0;
    double x2_ = 0;
    double y1_ = 0;
    double y2_ = 0;
    int lineWidth_ = 1;
    QColor lineColor_ = Qt::black;
};

}  // namespace velmora
