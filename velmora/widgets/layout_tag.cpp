/*
 * Writes four numbers as tag text and reads them back. layoutTagText appends each value in exact
 * fixed notation plus a four-space separator. readLayoutTag walks the text separator by separator
 * and parses each field with its spaces and tabs trimmed.
 */
#include "widgets/layout_tag.h"

#include <charconv>
#include <cmath>

namespace velmora {
namespace {

constexpr std::string_view separator = "    ";

std::string decimalText(double value) {
    // Fixed notation with the shortest digits that read back exactly; never an exponent.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string_view trimmedSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<double> wholeNumber(std::string_view text) {
    const std::string_view digits = trimmedSpaces(text);
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed field must parse, so "24x0" fails at the x. from_chars accepts "inf" and
    // "nan", which the isfinite check turns away.
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string layoutTagText(double a, double b, double c, double d) {
    std::string text;
    for (const double value : {a, b, c, d}) {
        text += decimalText(value);
        text += separator;
    }
    return text;
}

std::optional<LayoutTagValues> readLayoutTag(std::string_view text) {
    LayoutTagValues values{};
    std::size_t start = 0;
    for (double& value : values) {
        // In "150    240    " the first search finds the separator at 3. The second search, from
        // 4, finds it at 10, so the field is "   240".
        const std::size_t at = text.find(separator, start);
        // A field with no separator after it is skipped. Because start no longer moves, that value
        // and every later one stay 0.
        if (at == std::string_view::npos) {
            continue;
        }
        const std::optional<double> number = wholeNumber(text.substr(start, at - start));
        if (!number) {
            return std::nullopt;
        }
        value = *number;
        // The next field starts one character into the separator; its remaining spaces lead
        // the next number and are trimmed with it.
        start = at + 1;
    }
    return values;
}

}  // namespace velmora
