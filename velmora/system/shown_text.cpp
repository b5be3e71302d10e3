/*
 * Makes texts harmless where they are shown. For a spreadsheet cell it puts an apostrophe before a
 * leading formula sign, and for a terminal it rewrites control bytes as escapes, byte by byte.
 */
#include "system/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace velmora {

std::string inertCellText(std::string text) {
    // Only the first character counts: "-2+3" becomes "'-2+3", while " =1" stays as it is.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        text.insert(text.begin(), '\'');
    }
    return text;
}

std::string visibleText(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        char escape[8];
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else if (byte == 0xc2 && i + 1 < utf8.size() &&
                   static_cast<std::uint8_t>(utf8[i + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(utf8[i + 1]) <= 0x9f) {
            // U+0080 to U+009F: the C1 controls, among them CSI, which terminals also obey.
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned>(static_cast<std::uint8_t>(utf8[++i])));
            shown += escape;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

}  // namespace velmora
