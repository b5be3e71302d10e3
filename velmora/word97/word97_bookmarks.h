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
    // The type of every field, in the main text, headers, notes, comments and text boxes, as the
    // field tables give it: an office acts on the type, whatever the instruction text says.
    std::vector<std::uint8_t> fieldTypes;
    // Where pictures, of drawing shapes or placed in the text, come from when they are linked
    // rather than held in the file.
    std::vector<std::string> linkedPictures;
    // A VBA project (a "Macros" storage with anything in it).
    bool macros = false;
    // Embedded or linked OLE objects (an "ObjectPool" storage with anything in it).
    bool oleObjects = false;
};
// Where the reader takes a file's bytes from: it reads only the pieces it needs (the header, the
// sector tables, the directory and the two streams), never the whole file.
class Word97Source {
  public:
    virtual ~Word97Source() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes [at, at + count), which lie inside the file; throws std::runtime_error when they
    // cannot be read.
    virtual std::vector<std::uint8_t> read(std::uint64_t at, std::size_t count) const = 0;
};

// Reads a Word 97 document as word97BookmarkNames does, and its text besides.
Word97Content readWord97(const Word97Source& file);
Word97Content readWord97(const std::vector<std::uint8_t>& file);

}  // namespace velmora
