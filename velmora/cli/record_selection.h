#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The records a RECORDS text names ("7", "1-5,9,12-14"), as the 1-based sequence numbers of the
// record list, each once and in the order first named; or why the text names none.
struct RecordSelection {
    std::vector<int> numbers;
    std::string error;  // empty when the text is valid
};

// Reads a RECORDS text against a list of `listed` records: every number must be on the list.
RecordSelection parseRecordSelection(std::string_view text, int listed);

}  // namespace velmora
