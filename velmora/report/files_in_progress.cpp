#include "report/files_in_progress.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstring>

namespace velmora {

void FilesInProgress::note(const std::vector<std::string>& paths) {
#ifdef _WIN32
    const std::lock_guard guard(changing_);
#endif
    // Hidden from the handler while the texts change.
    count_.store(0);
    std::size_t kept = 0;
    for (const std::string& path : paths) {
        if (kept < capacity && path.size() < longestPath) {
            std::memcpy(paths_[kept], path.c_str(), path.size() + 1);
            ++kept;
        }
    }
    count_.store(kept);
}

void FilesInProgress::clear() {
#ifdef _WIN32
    const std::lock_guard guard(changing_);
#endif
    count_.store(0);
}

void FilesInProgress::removeAll() noexcept {
#ifdef _WIN32
    // Waits for a note being written; the handler that calls this may block.
    const std::lock_guard guard(changing_);
#endif
    const std::size_t count = count_.exchange(0);
    for (std::size_t i = 0; i < count; ++i) {
#ifdef _WIN32
        // The paths are UTF-8; Windows' narrow functions would read them in the ANSI code page.
        wchar_t path[PATH_MAX];
        if (MultiByteToWideChar(CP_UTF8, 0, paths_[i], -1, path, PATH_MAX) != 0) {
            DeleteFileW(path);
        }
#else
        unlink(paths_[i]);
#endif
    }
}

}  // namespace velmora
