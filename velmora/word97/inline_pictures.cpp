#include "word97/inline_pictures.h"

#include <algorithm>

#include "word97/office_art.h"

namespace velmora::word97 {
namespace {

constexpr std::size_t pageSize = 512;
constexpr std::uint16_t picLocation = 0x6A03;      // where the picture lies in the Data stream
constexpr std::uint16_t formFieldData = 0x0806;    // the place holds form field data instead
constexpr std::uint16_t oleObject = 0x080A;        // the place names an OLE object instead
constexpr std::uint16_t tableDefinition = 0xD608;  // the one operand with a two-byte size

// A picture's header: its size, the header's own size (always this) and what follows it.
constexpr std::size_t pictureHeaderSize = 0x44;
constexpr std::uint16_t linkedFile = 94;       // the header is followed by the file's name
constexpr std::uint16_t shapeWithFile = 0x66;  // a shape, after the file's name
constexpr std::uint16_t shape = 0x64;          // a shape alone

// The size of a property's operand at `at`, as its code tells it.
std::size_t operandSize(const Bytes& properties, std::size_t at, std::uint16_t code) {
    switch (code >> 13) {
        case 0:
        case 1:
            return 1;
        case 2:
        case 4:
        case 5:
            return 2;
        case 3:
            return 4;
        case 7:
            return 3;
        default:
            return code == tableDefinition ? 1 + u16(properties, at)
                                           : 1 + std::size_t{u8(properties, at)};
    }
}

// The places in the Data stream that the character properties point to as pictures.
void addPictureLocations(const Bytes& properties, std::vector<std::uint32_t>& locations) {
    std::uint32_t location = 0;
    bool picture = false;
    bool elsewhere = false;
    for (std::size_t at = 0; at + 2 <= properties.size();) {
        const std::uint16_t code = u16(properties, at);
        at += 2;
        const std::size_t size = operandSize(properties, at, code);
        if (code == picLocation) {
            location = u32(properties, at);
            picture = true;
        } else if (code == formFieldData || code == oleObject) {
            elsewhere = elsewhere || u8(properties, at) != 0;
        }
        at += size;
    }
    if (picture && !elsewhere) {
        locations.push_back(location);
    }
}

// The names a picture at `at` of the Data stream is linked to. Characters other than pictures
// (a field's marks) may point anywhere, even past the stream: no picture is read there.
void addLinkedNames(const Bytes& data, std::size_t at, std::vector<std::string>& names) {
    if (!inside(data, at, pictureHeaderSize + 1)) {
        return;
    }
    const std::size_t end = at + std::min<std::size_t>(u32(data, at), data.size() - at);
    std::size_t next = at + pictureHeaderSize;
    const std::uint16_t kind = u16(data, at + 6);
    if (kind == linkedFile || kind == shapeWithFile) {
        const std::size_t length = std::min<std::size_t>(data[next], data.size() - next - 1);
        std::u16string name;
        for (std::size_t i = 0; i < length; ++i) {
            name.push_back(data[next + 1 + i]);
        }
        if (!name.empty()) {
            names.push_back(utf8(name));
        }
        next += 1 + length;
    }
    if ((kind == shape || kind == shapeWithFile) && next < end) {
        addLinkedPictureNames(data, next, end, names);
    }
}

}  // namespace

std::vector<std::string> linkedInlinePictureNames(const Bytes& document, const Bytes& binTable,
                                                  const Bytes& data) {
    std::vector<std::uint32_t> locations;
    const std::size_t pages = (binTable.size() - 4) / 8;
    for (std::size_t i = 0; i < pages; ++i) {
        const std::size_t page = (u32(binTable, 4 * (pages + 1) + 4 * i) & 0x3FFFFF) * pageSize;
        const Bytes bytes = slice(document, page, pageSize);
        const std::size_t runs = bytes[pageSize - 1];
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t offset = 2 * std::size_t{u8(bytes, 4 * (runs + 1) + run)};
            if (offset == 0) {
                continue;  // no properties of its own
            }
            const std::size_t length = u8(bytes, offset);
            addPictureLocations(slice(bytes, offset + 1, length), locations);
        }
    }
    std::vector<std::string> names;
    for (const std::uint32_t location : locations) {
        addLinkedNames(data, location, names);
    }
    return names;
}

}  // namespace velmora::word97
