#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

// The mouse buttons held during a pointer move, as far as dragging tells them apart.
enum class DragButtons { none, leftAlone, other };

// Where the pointer was last seen over the window with no button held, in whole twips of the
// window's client area. 32 bits, so that no screen size or resolution can overflow it.
struct DragAnchor {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const DragAnchor&, const DragAnchor&) = default;
};

// A window's outer left and top, in twips.
struct WindowPlace {
    float left = 0;
    float top = 0;

    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// One pointer move over the window's background at client position x, y (twips). With no
// button held it only sets the anchor; with the left button alone it returns where the window
// goes so that the anchor point follows the pointer; any other buttons do nothing.
std::optional<WindowPlace> dragStep(DragAnchor& anchor, DragButtons buttons, WindowPlace window,
                                    float x, float y);

}  // namespace velmora
