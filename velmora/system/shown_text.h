#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A text that a person typed or a file named, as a spreadsheet cell: one that a spreadsheet
// would run as a formula (a leading =, +, -, @, tab or carriage return) gets a leading ', so
// that it is shown and kept as text. Every other text is returned as it is.
std::string inertCellText(std::string text);

// A name (UTF-8) printed for a person: its control characters (C0, DEL, C1) written as visible
// escapes (\n, \r, \t, \x1b, \u009b), so that no name can move the cursor, set a terminal's
// title or begin a line of its own. Every other character is kept.
std::string visibleText(std::string_view utf8);

}  // namespace velmora
