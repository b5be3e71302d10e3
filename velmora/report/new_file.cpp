#include "report/new_file.h"

#include <cerrno>
#include <cstdio>

#include "system/utf8_path.h"

namespace velmora {

int createNewFile(const std::string& path) {
#ifdef _WIN32
    std::FILE* file = _wfopen(fileSystemPath(path).c_str(), L"wx");
#else
    std::FILE* file = std::fopen(path.c_str(), "wx");
#endif
    if (file == nullptr) {
        return errno;
    }
    std::fclose(file);
    return 0;
}

}  // namespace velmora
