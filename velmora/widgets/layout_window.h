#pragma once

#include <QWidget>

#include <cstdint>

namespace velmora {

// A window whose controls keep their proportions to its inner size. A window built on it
// creates its controls, enrols each of them (enrolControl), gives itself its design inner size
// and then calls Module1::RememberLayout on itself; from then on every resize places the
// controls through Module1::ApplyLayout.
class LayoutWindow : public QWidget {
  public:
    explicit LayoutWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The inner size recorded by RememberLayout, in whole twips; 0 until then.
    std::int32_t FormOldWidth = 0;
    std::int32_t FormOldHeight = 0;

    // The current inner size in twips.
    double innerWidthTwips() const;
    double innerHeightTwips() const;

    // Sets the inner size from twips.
    void resizeInTwips(double width, double height);

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace velmora
