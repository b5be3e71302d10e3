#include "word97/word97_bookmarks.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void notWord97(const char* why) {
    throw std::runtime_error(std::string("not a Word 97 document: ") + why);
}

// True when [at, at + size) lies inside bytes; written so that no sum can wrap around.
bool inside(const Bytes& bytes, std::size_t at, std::size_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

std::uint32_t readLe(const Bytes& bytes, std::size_t at, int width) {
    if (!inside(bytes, at, static_cast<std::size_t>(width))) {
        notWord97("truncated");
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(readLe(b, at, 2));
}
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return readLe(b, at, 4);
}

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

// The compound file (OLE2) container that holds a .doc file's streams. Only the sectors of the
// tables and streams it is asked for are read.
class CompoundFile {
  public:
    explicit CompoundFile(const Word97Source& file) : file_(file), fileSize_(file.size()) {
        static const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (fileSize_ < 512) {
            notWord97("no compound file signature");
        }
        header_ = file.read(0, 512);
        if (!std::equal(std::begin(signature), std::end(signature), header_.begin())) {
            notWord97("no compound file signature");
        }
        // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones; mini sectors
        // are always 64 bytes. Anything else is no file Word wrote.
        const std::uint16_t sectorShift = u16(header_, 0x1E);
        if ((sectorShift != 9 && sectorShift != 12) || u16(header_, 0x20) != 6) {
            notWord97("unknown sector size");
        }
        sectorSize_ = std::size_t{1} << sectorShift;
        miniCutoff_ = u32(header_, 0x38);
        readFat();
        directory_ = chain(u32(header_, 0x30), false);
        miniFat_ = toEntries(chain(u32(header_, 0x3C), false));
        miniStream_ = chain(u32(entry(0), 0x74), false);
    }

    Bytes stream(const std::u16string& name) const {
        for (std::size_t i = 0; i * 128 < directory_.size(); ++i) {
            const Bytes e = entry(i);
            const std::size_t nameBytes = u16(e, 0x40);
            std::u16string entryName;
            for (std::size_t k = 0; k + 2 < nameBytes && k + 1 < 64; k += 2) {
                entryName.push_back(static_cast<char16_t>(u16(e, k)));
            }
            if (e[0x42] != 2 || entryName != name) {
                continue;
            }
            const std::uint32_t size = u32(e, 0x78);
            Bytes data = chain(u32(e, 0x74), size < miniCutoff_);
            if (data.size() < size) {
                notWord97("stream shorter than its size");
            }
            data.resize(size);
            return data;
        }
        notWord97("stream missing");
    }

  private:
    static constexpr std::uint32_t endOfChain = 0xFFFFFFFE;

    // A sector of the file, which must lie inside it.
    Bytes sectorBytes(std::uint32_t sector) const {
        const std::uint64_t at = (std::uint64_t{sector} + 1) * sectorSize_;
        if (at > fileSize_ || sectorSize_ > fileSize_ - at) {
            notWord97("sector past the end");
        }
        return file_.read(at, sectorSize_);
    }

    static std::vector<std::uint32_t> toEntries(const Bytes& bytes) {
        std::vector<std::uint32_t> entries;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            entries.push_back(u32(bytes, at));
        }
        return entries;
    }

    void readFat() {
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i) {
            fatSectors.push_back(u32(header_, 0x4C + 4 * i));
        }
        const std::size_t perSector = sectorSize_ / 4;
        // No table can name more sectors than the file holds.
        const std::uint64_t sectorsInFile = fileSize_ / sectorSize_;
        const std::uint32_t difatSectors = u32(header_, 0x48);
        const std::uint32_t fatSectorCount = u32(header_, 0x2C);
        if (difatSectors > sectorsInFile || fatSectorCount > sectorsInFile) {
            notWord97("more sectors named than the file holds");
        }
        std::uint32_t difat = u32(header_, 0x44);
        for (std::uint32_t n = difatSectors; n > 0 && difat < endOfChain; --n) {
            const Bytes sector = sectorBytes(difat);
            for (std::size_t i = 0; i + 1 < perSector; ++i) {
                fatSectors.push_back(u32(sector, 4 * i));
            }
            difat = u32(sector, 4 * (perSector - 1));
        }
        fatSectors.resize(fatSectorCount);
        for (const std::uint32_t sector : fatSectors) {
            const std::vector<std::uint32_t> entries = toEntries(sectorBytes(sector));
            fat_.insert(fat_.end(), entries.begin(), entries.end());
        }
    }

    static Bytes slice(const Bytes& from, std::size_t at, std::size_t size) {
        if (!inside(from, at, size)) {
            notWord97("sector past the end");
        }
        return Bytes(from.begin() + static_cast<std::ptrdiff_t>(at),
                     from.begin() + static_cast<std::ptrdiff_t>(at + size));
    }

    // The bytes of a sector chain, in the file's sectors or in the mini stream's.
    Bytes chain(std::uint32_t first, bool mini) const {
        const std::vector<std::uint32_t>& table = mini ? miniFat_ : fat_;
        Bytes data;
        for (std::uint32_t sector = first; sector < endOfChain;) {
            if (sector >= table.size() || data.size() > fileSize_) {
                notWord97("broken sector chain");
            }
            const Bytes piece = mini ? slice(miniStream_, sector * miniSectorSize, miniSectorSize)
                                     : sectorBytes(sector);
            data.insert(data.end(), piece.begin(), piece.end());
            sector = table[sector];
        }
        return data;
    }

    Bytes entry(std::size_t index) const { return slice(directory_, index * 128, 128); }

    const Word97Source& file_;
    std::uint64_t fileSize_;
    Bytes header_;
    std::size_t sectorSize_ = 512;
    static constexpr std::size_t miniSectorSize = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    Bytes directory_;
    Bytes miniStream_;
};

std::string utf8(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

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
    const CompoundFile container(file);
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
    checkFormattingPages(document, tableAt(document, table, fcPlcfBteChpx));
    checkFormattingPages(document, tableAt(document, table, fcPlcfBtePapx));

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
        content.bookmarkNames.push_back(utf8(name));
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
