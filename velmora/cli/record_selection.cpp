/*
 * Turns a RECORDS text into record numbers. It splits the text at commas, reads each item as one
 * number or a dash range through wholeNumber, checks both ends against the list, and appends each
 * number not yet named. The first bad item clears what was gathered and returns only its reason.
 */
#include "cli/record_selection.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora {
namespace {

// A whole run of decimal digits; nothing for anything else, a sign or an overflow included.
std::optional<long> wholeNumber(std::string_view text) {
    long value = 0;
    const char* end = text.data() + text.size();
    // from_chars would take a leading '-'; testing the first character refuses "-3", "+3" and "
    // 3".
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // An overflow gives result_out_of_range; trailing text, as in "1.5" or "3 ", leaves stop short
    // of end.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

RecordSelection parseRecordSelection(std::string_view text, int listed) {
    RecordSelection selection;
    const auto fail = [&](const std::string& why) {
        selection.numbers.clear();
        selection.error = why;
        return selection;
    };
    // Indexed by the 1-based number, hence the extra slot. A negative count is treated as an empty
    // list.
    std::vector<bool> named(static_cast<std::size_t>(std::max(listed, 0)) + 1);
    std::size_t start = 0;
    for (;;) {
        // When no comma is left, find gives npos and the item runs to the end. An empty text gives
        // one empty item, which is refused.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        const auto first = wholeNumber(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : wholeNumber(item.substr(dash + 1));
        if (!first || !last) {
            return fail("“" + std::string(item) + "”既不是记录序号，也不是序号范围");
        }
        if (*first > *last) {
            return fail("序号范围 " + std::string(item) + " 是倒着写的");
        }
        // Checking both ends keeps every index into named within range: "30-40" against 36 fails
        // on 40.
        for (const long number : {*first, *last}) {
            if (number < 1 || number > listed) {
                return fail("第 " + std::to_string(number) + " 条记录不在列表中（" +
                            (listed == 0 ? "列表是空的" : "1-" + std::to_string(listed)) + "）");
            }
        }
        for (long number = *first; number <= *last; ++number) {
            // Repeats are skipped: "9,2-4,3,9" gives 9, 2, 3, 4.
            if (!named[static_cast<std::size_t>(number)]) {
                named[static_cast<std::size_t>(number)] = true;
                selection.numbers.push_back(static_cast<int>(number));
            }
        }
        // A trailing comma, as in "1,", leads to one more empty item, which is refused.
        if (comma == text.size()) {
            return selection;
        }
        start = comma + 1;
    }
}

}  // namespace velmora
