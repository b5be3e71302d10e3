#include "core/numeric_operations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace rescalc {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Digits a finite double can have before the point (DBL_MAX has 309) and after it (the
// smallest subnormal has 1074): rounding to more decimals than that changes nothing.
constexpr int maxIntegerDigits = 309;
constexpr int maxFractionDigits = 1074;

// Saturation point for an exponent read from text; far beyond any double and any text length.
constexpr long long exponentCap = 1'000'000'000'000'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// The parts of an unsigned decimal number at the start of text, as textToNumber accepts it.
struct DecimalPrefix {
    std::size_t length = 0;  // 0 when text does not start with a number
    std::size_t integerDigits = 0;
    std::size_t fractionDigits = 0;
    long long exponent = 0;
};

DecimalPrefix scanDecimalPrefix(std::string_view text) {
    DecimalPrefix number;
    number.integerDigits = countDigits(text, 0);
    std::size_t length = number.integerDigits;
    if (length < text.size() && text[length] == '.') {
        number.fractionDigits = countDigits(text, length + 1);
        length += 1 + number.fractionDigits;
    }
    if (number.integerDigits + number.fractionDigits == 0) {
        return number;
    }
    if (length < text.size() && (text[length] == 'e' || text[length] == 'E')) {
        std::size_t digitsStart = length + 1;
        const bool negativeExponent = digitsStart < text.size() && text[digitsStart] == '-';
        if (digitsStart < text.size() && (text[digitsStart] == '+' || negativeExponent)) {
            ++digitsStart;
        }
        const std::size_t exponentDigits = countDigits(text, digitsStart);
        if (exponentDigits > 0) {
            for (std::size_t i = digitsStart; i < digitsStart + exponentDigits; ++i) {
                number.exponent = std::min(number.exponent * 10 + (text[i] - '0'), exponentCap);
            }
            if (negativeExponent) {
                number.exponent = -number.exponent;
            }
            length = digitsStart + exponentDigits;
        }
    }
    number.length = length;
    return number;
}

// For a number that does not fit a double: whether it is too large rather than too small. The
// leading non-zero digit stands for 10^(order - 1); with no such digit the number is 0.
bool isBeyondDoubleRange(std::string_view text, const DecimalPrefix& number) {
    long long order = static_cast<long long>(number.integerDigits);
    for (std::size_t i = 0; i < number.length && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] >= '1' && text[i] <= '9') {
            return order + number.exponent > 0;
        }
        if (isDigit(text[i])) {
            --order;
        }
    }
    return false;
}

}  // namespace

double textToNumber(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return 0.0;
    }
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') {
        text.remove_prefix(1);
    }
    const DecimalPrefix number = scanDecimalPrefix(text);
    if (number.length == 0) {
        return 0.0;
    }
    double value = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + number.length, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        value = isBeyondDoubleRange(text, number) ? infinity : 0.0;
    }
    return negative ? -value : value;
}

std::string numberToText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0.0) {
        return "0";
    }
    // The shortest round-trip digits come in scientific form, "-d.ddde-XX"; they are then
    // written out in plain notation.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific);
    const std::string_view scientific(buffer, written.ptr - buffer);
    const std::size_t exponentMark = scientific.find('e');
    std::string digits(1, scientific.front());
    if (exponentMark > 1) {
        digits.append(scientific.substr(2, exponentMark - 2));
    }
    std::string_view exponentText = scientific.substr(exponentMark + 1);
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string text = value < 0 ? "-" : "";
    const auto digitCount = static_cast<int>(digits.size());
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (exponent + 1 >= digitCount) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent + 1 - digitCount), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        text += '.';
        text.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return text;
}

double roundToDecimals(double value, int decimals) {
    if (!std::isfinite(value)) {
        return value;
    }
    const int kept = std::clamp(decimals, 0, maxFractionDigits);
    // Fixed notation with a precision rounds the exact binary value correctly, ties to even;
    // reading the text back gives the nearest double.
    std::string text(static_cast<std::size_t>(maxIntegerDigits + kept + 3), '\0');
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::fixed, kept);
    double rounded = 0.0;
    std::from_chars(text.data(), written.ptr, rounded);
    return rounded;
}

double power(double base, double exponent) {
    return std::pow(base, exponent);
}

double squareRoot(double value) {
    return std::sqrt(value);
}

}  // namespace rescalc
