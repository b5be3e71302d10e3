#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora::testing {

// A Word template's bytes with one bookmark renamed in place inside its bookmark table, where the
// names are UTF-16. The names are ASCII and of the same length; the old one must occur once.
// ASCII text as a Word file stores names and text: UTF-16, little-endian.
inline std::string utf16(const std::string& ascii) {
    std::string text;
    for (const char c : ascii) {
        text += {c, '\0'};
    }
    return text;
}

inline std::string withBookmarkRenamed(std::string bytes, const std::string& from,
                                       const std::string& to) {
    const std::size_t at = bytes.find(utf16(from));
    if (from.size() != to.size() || at == std::string::npos ||
        bytes.find(utf16(from), at + 1) != std::string::npos) {
        throw std::invalid_argument("bookmark " + from + " not found once");
    }
    return bytes.replace(at, 2 * from.size(), utf16(to));
}

// A Word file's bytes with the stream of that name turned into a storage of another name holding
// an entry of the directory, as a file carrying a VBA project ("Macros") or OLE objects
// ("ObjectPool") has. Only the directory entry changes.
inline std::string withStreamMadeStorage(std::string bytes, const std::string& stream,
                                         const std::string& storage) {
    std::string name = utf16(stream) + std::string(2, '\0');
    std::size_t at = bytes.find(name);
    // Directory entries are 128 bytes long and lie in whole sectors after the 512-byte header.
    while (at != std::string::npos && at % 128 != 0) {
        at = bytes.find(name, at + 1);
    }
    if (at == std::string::npos || storage.size() > 31) {
        throw std::invalid_argument("stream " + stream + " not found in the directory");
    }
    std::string entryName = utf16(storage) + std::string(2, '\0');
    entryName.resize(64, '\0');
    bytes.replace(at, 64, entryName);
    bytes[at + 0x40] = static_cast<char>(2 * (storage.size() + 1));
    bytes[at + 0x41] = 0;
    bytes[at + 0x42] = 1;           // a storage
    const std::uint32_t child = 0;  // the root: any entry makes the storage hold something
    for (int i = 0; i < 4; ++i) {
        bytes[at + 0x4C + i] = static_cast<char>(child >> (8 * i));
    }
    return bytes;
}

// A Word file's bytes with every occurrence of a text in UTF-16 (the document's text) replaced by
// another of the same length.
inline std::string withTextReplaced(std::string bytes, const std::string& from,
                                    const std::string& to) {
    std::size_t at = bytes.find(utf16(from));
    if (from.size() != to.size() || at == std::string::npos) {
        throw std::invalid_argument("text " + from + " not found");
    }
    for (; at != std::string::npos; at = bytes.find(utf16(from), at)) {
        bytes.replace(at, 2 * from.size(), utf16(to));
    }
    return bytes;
}

// A Word file's bytes with a run of bytes, found once, replaced by another of the same length.
inline std::string withBytesReplaced(std::string bytes, const std::string& from,
                                     const std::string& to) {
    const std::size_t at = bytes.find(from);
    if (from.size() != to.size() || at == std::string::npos ||
        bytes.find(from, at + 1) != std::string::npos) {
        throw std::invalid_argument("bytes not found once");
    }
    return bytes.replace(at, from.size(), to);
}

// The bytes of a test template that names port 65000 of this machine, in its text (UTF-16) and
// in its links (either form), with that port replaced by another of five digits.
inline std::string withPlaceholderPort(std::string bytes, const std::string& port) {
    if (port.size() != 5) {
        throw std::invalid_argument("the placeholder port has five digits");
    }
    for (const auto& [from, to] :
         {std::pair{std::string("65000"), port}, std::pair{utf16("65000"), utf16(port)}}) {
        for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
            bytes.replace(at, from.size(), to);
        }
    }
    return bytes;
}

}  // namespace velmora::testing
