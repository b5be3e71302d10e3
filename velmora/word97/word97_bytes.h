#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Reading the bytes of a Word 97 file: every number and piece is checked to lie inside what it is
// read from, and anything that does not is no Word 97 document.
namespace velmora::word97 {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void notWord97(const char* why) {
    throw std::runtime_error(std::string("not a Word 97 document: ") + why);
}

// True when [at, at + size) lies inside bytes; written so that no sum can wrap around.
inline bool inside(const Bytes& bytes, std::size_t at, std::size_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

inline std::uint32_t readLe(const Bytes& bytes, std::size_t at, int width) {
    if (!inside(bytes, at, static_cast<std::size_t>(width))) {
        notWord97("truncated");
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

inline std::uint8_t u8(const Bytes& b, std::size_t at) {
    return static_cast<std::uint8_t>(readLe(b, at, 1));
}
inline std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(readLe(b, at, 2));
}
inline std::uint32_t u32(const Bytes& b, std::size_t at) {
    return readLe(b, at, 4);
}

inline Bytes slice(const Bytes& from, std::size_t at, std::size_t size) {
    if (!inside(from, at, size)) {
        notWord97("piece past the end");
    }
    return Bytes(from.begin() + static_cast<std::ptrdiff_t>(at),
                 from.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// UTF-16 text (as names are stored) in UTF-8.
inline std::string utf8(const std::u16string& text) {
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

}  // namespace velmora::word97
