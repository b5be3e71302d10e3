#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// The files of the report being written, kept where a signal handler can remove them: the program
// ended by a second Ctrl+C leaves no part of an unfinished report behind.
class FilesInProgress {
  public:
    // Replaces the files noted before. Paths longer than the system's limit are not kept.
    void note(const std::vector<std::string>& paths);
    void clear() { count_.store(0); }
    // Removes the noted files; safe in a signal handler.
    void removeAll() noexcept;

  private:
    // A report and its PDF, as saved by the office and under their names.
    static constexpr std::size_t capacity = 4;
    char paths_[capacity][PATH_MAX] = {};
    std::atomic<std::size_t> count_{0};
    static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by a signal handler");
};

}  // namespace velmora
