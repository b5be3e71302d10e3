#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace velmora::testing {

// A fresh folder for one test, removed with everything in it when the test ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        // A short name of fixed length: socket files made in it must fit a socket address.
        std::random_device random;
        do {
            char name[32];
            std::snprintf(name, sizeof name, "velmora-%08x", static_cast<unsigned>(random()));
            path_ = std::filesystem::temp_directory_path() / name;
        } while (!std::filesystem::create_directory(path_));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace velmora::testing
