#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A failure of the record archive, worded for the operator (UTF-8).
class ArchiveFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An add stopped by the operator; the file in progress is left out whole.
class ArchiveAddCancelled : public std::runtime_error {
  public:
    ArchiveAddCancelled() : std::runtime_error("cancelled") {}
};

}  // namespace velmora
