#pragma once

#include <stdexcept>
#include <string>

namespace velmora::testing {

// A Word template's bytes with one bookmark renamed in place inside its bookmark table, where the
// names are UTF-16. The names are ASCII and of the same length; the old one must occur once.
inline std::string withBookmarkRenamed(std::string bytes, const std::string& from,
                                       const std::string& to) {
    const auto utf16 = [](const std::string& name) {
        std::string text;
        for (const char c : name) {
            text += {c, '\0'};
        }
        return text;
    };
    const std::size_t at = bytes.find(utf16(from));
    if (from.size() != to.size() || at == std::string::npos ||
        bytes.find(utf16(from), at + 1) != std::string::npos) {
        throw std::invalid_argument("bookmark " + from + " not found once");
    }
    return bytes.replace(at, 2 * from.size(), utf16(to));
}

}  // namespace velmora::testing
