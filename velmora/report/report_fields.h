#pragma once

#include <array>
#include <string>

#include "record/test_record.h"

namespace velmora {

// One text of the report and the template bookmark it is typed at.
struct ReportField {
    std::string bookmark;
    std::string text;

    bool operator==(const ReportField&) const = default;
};

inline constexpr std::size_t reportFieldCount = 13;

// The texts a record puts into the report, in typing order. The test outcome is left out on
// purpose: the operator writes the conclusion by hand.
std::array<ReportField, reportFieldCount> reportFields(const TestRecord& record);

}  // namespace velmora
