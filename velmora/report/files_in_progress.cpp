#include "report/files_in_progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstring>

namespace velmora {

void FilesInProgress::note(const std::vector<std::string>& paths) {
    // Hidden from the handler while the texts change.
    count_.store(0);
    std::size_t kept = 0;
    for (const std::string& path : paths) {
        if (kept < capacity && path.size() < PATH_MAX) {
            std::memcpy(paths_[kept], path.c_str(), path.size() + 1);
            ++kept;
        }
    }
    count_.store(kept);
}

void FilesInProgress::removeAll() noexcept {
    const std::size_t count = count_.exchange(0);
    for (std::size_t i = 0; i < count; ++i) {
#ifdef _WIN32
        _unlink(paths_[i]);
#else
        unlink(paths_[i]);
#endif
    }
}

}  // namespace velmora
