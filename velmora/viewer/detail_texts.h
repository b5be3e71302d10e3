#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "record/test_record.h"

namespace velmora {

inline constexpr std::size_t detailTextCount = 11;

// The value texts the detail window shows beside its caption labels, by label index 0 to 10.
std::array<std::string, detailTextCount> detailTexts(const TestRecord& record);

}  // namespace velmora
