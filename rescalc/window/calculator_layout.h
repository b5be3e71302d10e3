#pragma once

#include <QRect>
#include <string>
#include <string_view>
#include <vector>

#include "core/resonance_calculator.h"

namespace rescalc {

using BoxOperation = std::string (ResonanceCalculator::*)(std::string_view);

enum class ControlRole { caption, unit, input, result };

// One control of a tab page in pixels, relative to the tab control's top-left corner.
struct PageControl {
    const char* name;
    ControlRole role;
    const char* text;
    QRect geometry;
    BoxOperation operation = nullptr;  // for an input box: what runs on every change
};

struct PageDesign {
    const char* title;
    std::vector<PageControl> controls;
};

// A control placed directly on the window, relative to its client area.
struct WindowControl {
    const char* name;
    const char* text;
    QRect geometry;
};

inline constexpr const char* windowCaption = "谐振参数计算器";
// Outer rectangle, frame included, on the screen.
inline constexpr QRect windowFrame{50, 50, 380, 250};

inline constexpr WindowControl tabControl{"选择夹1", "", {8, 8, 360, 208}};
inline constexpr WindowControl hintLabel{
    "标签31", "  填入谐振参数可自动计算未知量", {248, 72, 96, 48}};
inline constexpr WindowControl creditLabel{
    "透明标签1", "rescalc " RESCALC_VERSION, {248, 168, 104, 32}};

// The four pages in tab order.
const std::vector<PageDesign>& calculatorPages();

}  // namespace rescalc
