#include "word97/word97_bookmarks.h"

#include "word97/compound_file.h"
#include "word97/inline_pictures.h"
#include "word97/office_art.h"

namespace velmora {
namespace {

using word97::Bytes;
using word97::inside;
using word97::notWord97;
using word97::readLe;
using word97::u16;
using word97::u32;

// A file held in memory.
class MemorySource final : public Word97Source {
  public:
    explicit MemorySource(const Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    Bytes read(std::uint64_t at, std::size_t count) const override {
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(at);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(count));
    }

  private:
    const Bytes& bytes_;
};

// Where the FIB keeps the offset and size of the tables this reader relies on, all in the table
// stream.
constexpr std::size_t fcStshf = 0xA2;
constexpr std::size_t fcPlcfBteChpx = 0xFA;
constexpr std::size_t fcPlcfBtePapx = 0x102;
constexpr std::size_t fcSttbfBkmk = 0x142;
constexpr std::size_t fcPlcfBkf = 0x14A;
constexpr std::size_t fcPlcfBkl = 0x152;
constexpr std::size_t fcDop = 0x192;
constexpr std::size_t fcClx = 0x1A2;
constexpr std::size_t fcDggInfo = 0x22A;
// The field tables of the main text, the headers, the footnotes, the comments, the endnotes, the
// text boxes and the headers' text boxes.
constexpr std::size_t fcPlcfFld[] = {0x11A, 0x122, 0x12A, 0x132, 0x21A, 0x262, 0x272};

// A table named by the FIB: it must lie inside the table stream.
Bytes tableAt(const Bytes& document, const Bytes& table, std::size_t fibOffset) {
    const std::size_t at = u32(document, fibOffset);
    const std::size_t size = u32(document, fibOffset + 4);
    if (!inside(table, at, size)) {
        notWord97("table past the end of the table stream");
    }
    return Bytes(table.begin() + static_cast<std::ptrdiff_t>(at),
                 table.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// The document's text, as the piece table places it: every piece must lie inside the Word stream.
// Characters beyond ASCII read as '?'.
std::string documentText(const Bytes& document, const Bytes& clx) {
    std::size_t at = 0;
    while (at < clx.size() && clx[at] == 0x01) {  // formatting of the pieces
        at += 3 + u16(clx, at + 1);
    }
    if (at >= clx.size() || clx[at] != 0x02) {
        notWord97("no piece table");
    }
    const std::size_t size = u32(clx, at + 1);
    const std::size_t start = at + 5;
    if (start + size > clx.size() || size < 4 || (size - 4) % 12 != 0) {
        notWord97("broken piece table");
    }
    const std::size_t pieces = (size - 4) / 12;
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::uint32_t first = u32(clx, start + 4 * i);
        const std::uint32_t last = u32(clx, start + 4 * (i + 1));
        if (last < first) {
            notWord97("broken piece table");
        }
        const std::size_t characters = last - first;
        const std::uint32_t fc = u32(clx, start + 4 * (pieces + 1) + 8 * i + 2);
        const bool compressed = (fc & 0x40000000) != 0;
        const std::size_t offset = compressed ? (fc & 0x3FFFFFFF) / 2 : fc;
        const std::size_t width = compressed ? 1 : 2;
        if (!inside(document, offset, characters * width)) {
            notWord97("text past the end of the Word stream");
        }
        for (std::size_t c = 0; c < characters; ++c) {
            const std::uint32_t code =
                readLe(document, offset + c * width, static_cast<int>(width));
            text.push_back(code < 0x80 ? static_cast<char>(code) : '?');
        }
    }
    return text;
}

// The types of the fields a field table holds: one entry per field mark, after the positions;
// the type is kept at the mark that begins a field.
void addFieldTypes(const Bytes& table, std::vector<std::uint8_t>& types) {
    if (table.empty()) {
        return;
    }
    if (table.size() < 4 || (table.size() - 4) % 6 != 0) {
        notWord97("broken field table");
    }
    const std::size_t marks = (table.size() - 4) / 6;
    constexpr std::uint8_t fieldBegins = 0x13;
    for (std::size_t i = 0; i < marks; ++i) {
        const std::size_t mark = 4 * (marks + 1) + 2 * i;
        if ((table[mark] & 0x1F) == fieldBegins) {
            types.push_back(table[mark + 1]);
        }
    }
}

// The 512-byte pages of character and paragraph formatting that a bin table names.
void checkFormattingPages(const Bytes& document, const Bytes& binTable) {
    if (binTable.size() < 4 || (binTable.size() - 4) % 8 != 0) {
        notWord97("broken formatting table");
    }
    const std::size_t entries = (binTable.size() - 4) / 8;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t page = u32(binTable, 4 * (entries + 1) + 4 * i) & 0x3FFFFF;
        if ((page + 1) * 512 > document.size()) {
            notWord97("formatting past the end of the Word stream");
        }
    }
}

}  // namespace

Word97Content readWord97(const Word97Source& file) {
    const word97::CompoundFile container(file);
    const Bytes document = container.stream(u"WordDocument");
    if (u16(document, 0) != 0xA5EC) {
        notWord97("no Word document stream");
    }
    const bool tableOne = (u16(document, 0x0A) & 0x0200) != 0;
    const Bytes table = container.stream(tableOne ? u"1Table" : u"0Table");
    for (const std::size_t fc : {fcStshf, fcPlcfBkf, fcPlcfBkl, fcDop}) {
        tableAt(document, table, fc);
    }
    Word97Content content;
    content.text = documentText(document, tableAt(document, table, fcClx));
    for (const std::size_t fc : fcPlcfFld) {
        addFieldTypes(tableAt(document, table, fc), content.fieldTypes);
    }
    content.linkedPictures = word97::linkedPictureNames(tableAt(document, table, fcDggInfo));
    content.macros = container.storageHoldsEntries(u"Macros");
    content.oleObjects = container.storageHoldsEntries(u"ObjectPool");
    const Bytes characterPages = tableAt(document, table, fcPlcfBteChpx);
    checkFormattingPages(document, characterPages);
    checkFormattingPages(document, tableAt(document, table, fcPlcfBtePapx));
    const std::vector<std::string> inlinePictures = word97::linkedInlinePictureNames(
        document, characterPages, container.streamIfAny(u"Data").value_or(Bytes{}));
    content.linkedPictures.insert(content.linkedPictures.end(), inlinePictures.begin(),
                                  inlinePictures.end());

    // The bookmark names: an extended string table (UTF-16).
    const Bytes names = tableAt(document, table, fcSttbfBkmk);
    if (names.empty()) {
        return content;
    }
    if (u16(names, 0) != 0xFFFF) {
        notWord97("bookmark table is not extended");
    }
    const std::size_t count = u16(names, 2);
    const std::size_t extraBytes = u16(names, 4);
    std::size_t next = 6;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = u16(names, next);
        std::u16string name;
        for (std::size_t k = 0; k < length; ++k) {
            name.push_back(static_cast<char16_t>(u16(names, next + 2 + 2 * k)));
        }
        content.bookmarkNames.push_back(word97::utf8(name));
        next += 2 + 2 * length + extraBytes;
    }
    return content;
}

Word97Content readWord97(const Bytes& file) {
    return readWord97(MemorySource(file));
}

std::vector<std::string> word97BookmarkNames(const Bytes& file) {
    return readWord97(file).bookmarkNames;
}

}  // namespace velmora
