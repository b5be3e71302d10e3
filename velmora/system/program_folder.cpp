/*
 * Finds the running executable's folder. On Windows it asks GetModuleFileNameW, growing its buffer
 * until the path fits, and elsewhere it reads the /proc/self/exe link.
 */
#include "system/program_folder.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora {

std::filesystem::path programFolder() {
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A truncated path comes back as the whole buffer's length, so only a shorter length is
        // complete; the buffer grows 260, 520, 1040 and so on.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
#endif
}

}  // namespace velmora
