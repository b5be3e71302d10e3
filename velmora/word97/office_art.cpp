#include "word97/office_art.h"

#include <map>

namespace velmora::word97 {
namespace {

constexpr std::size_t recordHeaderSize = 8;
constexpr std::uint16_t containerVersion = 0xF;
constexpr std::uint16_t shapeContainer = 0xF004;
// A shape's property tables: the primary, the secondary and the tertiary one.
constexpr std::uint16_t propertyTables[] = {0xF00B, 0xF121, 0xF122};

// A picture of a shape: the index of the picture the file holds, its name and what the name is.
struct PictureProperties {
    std::uint16_t picture, name, flags;
};
constexpr PictureProperties shapePictures[] = {
    {0x0104, 0x0105, 0x0106},  // the shape's picture
    {0x0186, 0x0187, 0x0188},  // its fill
    {0x01C5, 0x01C6, 0x01C7},  // its line's fill
};
// The name is a file name or a URL (the two low bits tell which), or the picture is linked to it.
constexpr std::uint32_t nameIsFileOrUrl = 0x03;
constexpr std::uint32_t linkedToFile = 0x08;

// The properties of one shape, gathered from its property tables.
class ShapeProperties {
  public:
    // Reads a property table of `count` entries, whose complex properties' bytes follow them.
    void read(const Bytes& data, std::size_t at, std::size_t length, std::size_t count) {
        if (count > length / 6) {
            notWord97("broken shape properties");
        }
        std::size_t complexAt = at + 6 * count;
        const std::size_t end = at + length;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t id = u16(data, at + 6 * i);
            const std::uint32_t value = u32(data, at + 6 * i + 2);
            const std::uint16_t property = id & 0x3FFF;
            if ((id & 0x8000) != 0) {
                if (value > end - complexAt) {
                    notWord97("broken shape properties");
                }
                complex_[property] = slice(data, complexAt, value);
                complexAt += value;
            } else {
                values_[property] = value;
            }
        }
    }

    // The names of the shape's pictures that are taken from outside the file: a name that is a
    // file name or URL, or any name where the file holds no picture.
    void addLinkedNames(std::vector<std::string>& names) const {
        for (const PictureProperties& picture : shapePictures) {
            const std::string name = text(picture.name);
            const std::uint32_t flags = value(picture.flags);
            if (!name.empty() &&
                ((flags & (nameIsFileOrUrl | linkedToFile)) != 0 || value(picture.picture) == 0)) {
                names.push_back(name);
            }
        }
    }

  private:
    std::uint32_t value(std::uint16_t property) const {
        const auto found = values_.find(property);
        return found == values_.end() ? 0 : found->second;
    }

    // A name: UTF-16 up to its first null character.
    std::string text(std::uint16_t property) const {
        const auto found = complex_.find(property);
        std::u16string name;
        if (found != complex_.end()) {
            for (std::size_t at = 0; at + 1 < found->second.size(); at += 2) {
                const auto c = static_cast<char16_t>(u16(found->second, at));
                if (c == 0) {
                    break;
                }
                name.push_back(c);
            }
        }
        return utf8(name);
    }

    std::map<std::uint16_t, std::uint32_t> values_;
    std::map<std::uint16_t, Bytes> complex_;
};

// The length of the record at `at` with its header; it must lie inside [at, end).
std::size_t recordLength(const Bytes& data, std::size_t at, std::size_t end) {
    if (end > data.size() || at > end || end - at < recordHeaderSize ||
        u32(data, at + 4) > end - at - recordHeaderSize) {
        notWord97("broken drawing record");
    }
    return recordHeaderSize + u32(data, at + 4);
}

}  // namespace

// Walks the records in their order, without recursion: a container's records follow its header.
// Each shape's properties are judged when the next shape or the records end.
void addLinkedPictureNames(const Bytes& data, std::size_t begin, std::size_t end,
                           std::vector<std::string>& names) {
    ShapeProperties shape;
    for (std::size_t at = begin; at < end;) {
        const std::size_t length = recordLength(data, at, end);
        const std::uint16_t versionAndInstance = u16(data, at);
        const std::uint16_t type = u16(data, at + 2);
        const std::size_t body = at + recordHeaderSize;
        if ((versionAndInstance & 0xF) == containerVersion) {
            if (type == shapeContainer) {
                shape.addLinkedNames(names);
                shape = ShapeProperties();
            }
            at = body;
            continue;
        }
        for (const std::uint16_t table : propertyTables) {
            if (type == table) {
                shape.read(data, body, length - recordHeaderSize, versionAndInstance >> 4);
            }
        }
        at += length;
    }
    shape.addLinkedNames(names);
}

std::vector<std::string> linkedPictureNames(const Bytes& drawingData) {
    std::vector<std::string> names;
    // The drawing group first, then each drawing after a byte that tells whose it is.
    for (std::size_t at = 0; at < drawingData.size();) {
        if (at > 0) {
            ++at;
        }
        const std::size_t length = recordLength(drawingData, at, drawingData.size());
        addLinkedPictureNames(drawingData, at, at + length, names);
        at += length;
    }
    return names;
}

}  // namespace velmora::word97
