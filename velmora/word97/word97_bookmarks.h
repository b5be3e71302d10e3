#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The bookmark names of a Word 97 document (a .doc file's bytes), read straight from its
// bookmark table, with no office involved. Throws std::runtime_error for anything that is not
// a complete Word 97 document: a compound file whose Word stream, table stream, text and the
// tables named here all lie inside the file.
std::vector<std::string> word97BookmarkNames(const std::vector<std::uint8_t>& file);

// What this program reads of a Word 97 document.
struct Word97Content {
    std::vector<std::string> bookmarkNames;
    // The text as the piece table places it, fields' instructions included (between the marks
    // 0x13 and 0x14 or 0x15); characters beyond ASCII read as '?'.
    std::string text;
};
// Reads a Word 97 document as word97BookmarkNames does, and its text besides.
Word97Content readWord97(const std::vector<std::uint8_t>& file);

}  // namespace velmora
