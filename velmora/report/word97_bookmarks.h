#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// The bookmark names of a Word 97 document (a .doc file's bytes), read straight from its
// bookmark table, with no office involved. Throws std::runtime_error for anything that is not
// a Word 97 document.
std::vector<std::string> word97BookmarkNames(const std::vector<std::uint8_t>& file);

}  // namespace velmora::testing
