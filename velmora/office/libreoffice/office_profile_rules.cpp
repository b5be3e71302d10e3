/*
 * Export and pipe names are built from 16 bytes of std::random_device as 32 lowercase hexadecimal
 * digits, and exportOfEntry reads only names of that exact shape back. A cache cleanup can
 * therefore link an entry only to a folder this code could have named. profileLooksDamaged and
 * literalBootstrapValue depend on nothing but their arguments.
 */
#include "office/libreoffice/office_profile_rules.h"

#include <algorithm>
#include <random>

namespace velmora {
namespace {

constexpr std::string_view exportPrefix = "velmora-export-";
constexpr std::string_view pipePrefix = "velmora-pipe-";
constexpr std::size_t randomDigits = 32;

// Lowercase only, as hexName writes them, so a name with uppercase digits is never taken for an
// export's.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string hexName(std::string_view prefix, const std::array<std::uint8_t, 16>& randomBytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(prefix);
    for (const std::uint8_t byte : randomBytes) {
        // High half of the byte first: 0xA5 gives "a5", 0x0F gives "0f".
        name += digits[byte >> 4];
        name += digits[byte & 0xF];
    }
    return name;
}

std::array<std::uint8_t, 16> randomBytes() {
    std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    for (std::uint8_t& byte : bytes) {
        // random() returns an unsigned int; the cast keeps its low 8 bits.
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

}  // namespace

std::string exportName(const std::array<std::uint8_t, 16>& randomBytes) {
    return hexName(exportPrefix, randomBytes);
}

std::string newExportName() {
    return exportName(randomBytes());
}

std::string newPipeName() {
    return hexName(pipePrefix, randomBytes());
}

std::optional<std::string> exportOfEntry(const std::string& entryName) {
    const std::size_t nameSize = exportPrefix.size() + randomDigits;
    // Example: the export name plus ".starts" passes, because the character just after the 32
    // digits is '.'. The export name plus "0" fails, because that character is a digit.
    if (!entryName.starts_with(exportPrefix) || entryName.size() < nameSize ||
        !std::all_of(entryName.begin() + static_cast<long>(exportPrefix.size()),
                     entryName.begin() + static_cast<long>(nameSize), isHexDigit) ||
        (entryName.size() > nameSize && entryName[nameSize] != '.')) {
        return std::nullopt;
    }
    return entryName.substr(0, nameSize);
}

bool profileLooksDamaged(const std::vector<std::chrono::milliseconds>& starts) {
    constexpr std::size_t slowInARow = 3;
    if (starts.size() <= slowInARow) {
        return false;
    }
    // With six starts, the first three are compared and the last three are judged.
    const auto latest = starts.end() - static_cast<long>(slowInARow);
    std::vector<std::chrono::milliseconds> earlier(starts.begin(), latest);
    const auto middle = earlier.begin() + static_cast<long>(earlier.size() / 2);
    // nth_element puts the middle value at `middle` without sorting the rest. For an even count it
    // takes the upper of the two middle values: 500, 2800, 2900, 3100 gives 2900.
    std::nth_element(earlier.begin(), middle, earlier.end());
    return std::all_of(latest, starts.end(), [usual = *middle](std::chrono::milliseconds start) {
        // Strictly more: 1500 against a usual 500 is not damage, but 1501 is.
        return start > 3 * usual;
    });
}

std::string literalBootstrapValue(const std::string& url) {
    std::string value;
    for (const char c : url) {
        // "a\b$" becomes "a\\b\$", so each "$" and each backslash reaches the office as itself.
        if (c == '$' || c == '\\') {
            value += '\\';
        }
        value += c;
    }
    return value;
}

}  // namespace velmora
