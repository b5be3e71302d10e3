/*
 * Reads the working set of the process whose handle it gets, through GetProcessMemoryInfo, and
 * gives nothing when that call fails.
 */
#include "system/process_memory.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace velmora {

std::optional<std::uint64_t> workingSetOf(void* process) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process, &counters, sizeof counters) == 0) {
        return std::nullopt;
    }
    return counters.WorkingSetSize;
}

}  // namespace velmora
