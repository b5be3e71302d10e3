#pragma once

#include <filesystem>
#include <system_error>

namespace velmora::testing {

// Copies a program as into a copied program folder: with the libraries beside it (on Windows,
// Qt's DLLs), linked rather than copied where the file system allows.
inline void copyProgram(const std::filesystem::path& program, const std::filesystem::path& copy) {
    std::filesystem::copy_file(program, copy);
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
        if (entry.path().extension() != ".dll") {
            continue;
        }
        const std::filesystem::path library = copy.parent_path() / entry.path().filename();
        std::error_code notLinked;
        std::filesystem::create_hard_link(entry.path(), library, notLinked);
        if (notLinked) {
            std::filesystem::copy_file(entry.path(), library);
        }
    }
}

}  // namespace velmora::testing
