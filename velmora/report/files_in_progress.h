#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#ifdef _WIN32
#include <mutex>
#endif

namespace velmora {

// The files of the report being written, kept where a signal handler can remove them: the program
// ended by a second Ctrl+C leaves no part of an unfinished report behind.
class FilesInProgress {
  public:
    // Replaces the files noted before. Paths longer than the system's limit are not kept.
    void note(const std::vector<std::string>& paths);
    void clear();
    // Removes the noted files; safe in a signal handler.
    void removeAll() noexcept;

  private:
    // A report and its PDF, as saved by the office and under their names.
    static constexpr std::size_t capacity = 4;
#ifdef _WIN32
    // UTF-8 bytes of the longest path Windows takes, in UTF-16 units.
    static constexpr std::size_t longestPath = 3 * PATH_MAX;
    // Windows runs the console's handler on a thread of its own, beside the run; a POSIX
    // signal handler interrupts the run's own thread, and takes no lock.
    std::mutex changing_;
#else
    static constexpr std::size_t longestPath = PATH_MAX;
#endif
    char paths_[capacity][longestPath] = {};
    std::atomic<std::size_t> count_{0};
    static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by a signal handler");
};

}  // namespace velmora
