// rcpreport's RECORDS argument, fuzzed: the first two bytes give the length of the record list
// (0 to 3200), the rest is the text. A text is either refused with a reason and no records, or
// names records of the list, each once.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/record_selection.h"
#include "record/backup_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int listed = (data[0] | (data[1] << 8)) % (static_cast<int>(velmora::maxRecords) + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const velmora::RecordSelection selection = velmora::parseRecordSelection(text, listed);
    if (!selection.error.empty()) {
        if (!selection.numbers.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    std::vector<bool> seen(static_cast<std::size_t>(listed) + 1);
    for (const int number : selection.numbers) {
        if (number < 1 || number > listed || seen[static_cast<std::size_t>(number)]) {
            __builtin_trap();
        }
        seen[static_cast<std::size_t>(number)] = true;
    }
    if (selection.numbers.empty()) {
        __builtin_trap();
    }
    return 0;
}
