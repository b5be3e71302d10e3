#pragma once

#include <stdexcept>

namespace velmora {

// A failure worded for the operator (UTF-8): the office, the report and the archive throw it, and
// the windows and command-line programs show its text as it stands.
class OperatorFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmora
