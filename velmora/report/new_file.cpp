#include "report/new_file.h"

#include <cerrno>
#include <cstdio>

#include "system/utf8_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace velmora {

std::error_code createNewFile(const std::string& path) {
#ifdef _WIN32
    // The C runtime the programs link (msvcrt) ignores fopen's "x": only _O_EXCL is exclusive.
    const int file = _wopen(fileSystemPath(path).c_str(),
                            _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return {errno, std::generic_category()};
    }
    _close(file);
#else
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (file == nullptr) {
        return {errno, std::generic_category()};
    }
    std::fclose(file);
#endif
    return {};
}

}  // namespace velmora
