/*
 * Holds the design of the calculator's four tab pages as one static table. Each page has a title
 * and a list of controls, and each control has a name, a role, a text and a rectangle measured
 * from the tab control's corner. An input box also names the ResonanceCalculator member that runs
 * when its text changes. The window builds its pages from this table, and the tests check names,
 * texts and rectangles against it. Within a page, the first input listed is the box that gets
 * focus.
 */
#include "window/calculator_layout.h"

namespace rescalc {

namespace {

using C = ResonanceCalculator;
// Short aliases keep each table row on one line.
constexpr ControlRole caption = ControlRole::caption;
constexpr ControlRole unit = ControlRole::unit;
constexpr ControlRole input = ControlRole::input;
constexpr ControlRole result = ControlRole::result;

}  // namespace

// The function-local static is built once, on the first call, and the returned reference stays
// valid for the rest of the program.
const std::vector<PageDesign>& calculatorPages() {
    // Caption rectangles overlap the boxes beside them. On the first page, the first caption spans
    // x 24 to 120, but its box starts at x 96, so the window has to lower captions. The fourth
    // page is the only page with three inputs.
    static const std::vector<PageDesign> pages = {
        {"求谐振频率",
         {
             {"标签1", caption, "电感", {24, 60, 96, 24}},
             {"编辑框1", input, "", {96, 56, 88, 24}, &C::frequencyPageInductance},
             {"标签10", unit, "H", {192, 56, 32, 24}},
             {"标签2", caption, "电容", {24, 94, 112, 32}},
             {"编辑框2", input, "", {96, 96, 88, 24}, &C::frequencyPageCapacitance},
             {"标签11", unit, "uF", {192, 95, 40, 24}},
             {"标签3", caption, "频率", {24, 134, 128, 32}},
             {"标签13", result, "", {96, 136, 88, 24}},
             {"标签12", unit, "Hz", {192, 140, 40, 16}},
         }},
        {"求谐振电感",
         {
             {"标签4", caption, "频率", {24, 52, 160, 40}},
             {"编辑框3", input, "", {96, 56, 88, 24}, &C::inductancePageFrequency},
             {"标签17", unit, "Hz", {192, 56, 32, 24}},
             {"标签5", caption, "电容", {24, 95, 144, 32}},
             {"编辑框4", input, "", {96, 96, 88, 24}, &C::inductancePageCapacitance},
             {"标签16", unit, "uF", {192, 95, 40, 24}},
             {"标签6", caption, "电感", {24, 134, 152, 32}},
             {"标签14", result, "", {96, 136, 88, 24}},
             {"标签15", unit, "H", {192, 136, 32, 24}},
         }},
        {"求谐振电容",
         {
             {"标签7", caption, "频率", {24, 56, 168, 32}},
             {"编辑框5", input, "", {96, 56, 88, 24}, &C::capacitancePageFrequency},
             {"标签19", unit, "Hz", {192, 60, 40, 16}},
             {"标签8", caption, "电感", {24, 95, 176, 32}},
             {"编辑框6", input, "", {96, 96, 88, 24}, &C::capacitancePageInductance},
             {"标签20", unit, "H", {192, 99, 48, 16}},
             {"标签9", caption, "电容", {24, 130, 184, 40}},
             {"标签18", result, "", {96, 136, 88, 24}},
             {"标签21", unit, "uF", {192, 136, 48, 24}},
         }},
        {"求谐振电流",
         {
             {"标签22", caption, "电压", {40, 53, 48, 16}},
             {"编辑框7", input, "", {104, 48, 96, 24}, &C::currentPageVoltage},
             {"标签27", unit, "kV", {208, 48, 32, 24}},
             {"标签23", caption, "频率", {40, 82, 48, 24}},
             {"编辑框8", input, "", {104, 80, 96, 24}, &C::currentPageFrequency},
             {"标签28", unit, "Hz", {208, 80, 40, 24}},
             {"标签24", caption, "电容", {40, 119, 48, 16}},
             {"编辑框9", input, "", {104, 112, 96, 24}, &C::currentPageCapacitance},
             {"标签29", unit, "uF", {208, 112, 24, 24}},
             {"标签25", caption, "电流", {40, 148, 48, 24}},
             {"标签26", result, "", {104, 145, 96, 24}},
             {"标签30", unit, "A", {208, 152, 32, 16}},
         }},
    };
    // Every caller gets the same vector, so indexes into it match the tab indexes.
    return pages;
}

}  // namespace rescalc
