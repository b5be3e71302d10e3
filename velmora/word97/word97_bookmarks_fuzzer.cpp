// Feeds arbitrary bytes to the Word 97 reader, which reads the template and every saved report:
// a refusal (std::runtime_error) is fine, anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "word97/word97_bookmarks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        velmora::word97BookmarkNames(std::vector<std::uint8_t>(data, data + size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
