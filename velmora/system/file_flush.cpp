/*
 * Forces written data to disk. On Windows it calls FlushFileBuffers on a handle it opens for the
 * call, and on other systems fsync on a descriptor it opens for the call. Either is closed before
 * the system's error, or an empty code, is returned.
 */
#include "system/file_flush.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmora {

#ifdef _WIN32

std::error_code flushFile(const std::filesystem::path& file) {
    // The handle is opened for writing, which FlushFileBuffers needs, and the share flags let it
    // open while other handles hold the file.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    std::error_code error;
    if (FlushFileBuffers(handle) == 0) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    }
    CloseHandle(handle);
    return error;
}

std::error_code flushFolder(const std::filesystem::path&) {
    return {};
}

#else

namespace {

std::error_code flushOpened(const std::filesystem::path& path, int flags) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and a failed open returns
    // its errno without reaching fsync.
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code error;
    if (fsync(descriptor) != 0) {
        error.assign(errno, std::generic_category());
    }
    close(descriptor);
    return error;
}

}  // namespace

std::error_code flushFile(const std::filesystem::path& file) {
    return flushOpened(file, O_RDONLY);
}

std::error_code flushFolder(const std::filesystem::path& folder) {
    return flushOpened(folder, O_RDONLY | O_DIRECTORY);
}

#endif

}  // namespace velmora
