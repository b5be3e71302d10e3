#pragma once

#ifdef _WIN32

#include <cstdint>
#include <optional>

namespace velmora {

// The memory a process holds in RAM (its working set), in bytes; nothing when it cannot be read.
std::optional<std::uint64_t> workingSetOf(void* process);

}  // namespace velmora

#endif
