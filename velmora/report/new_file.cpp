#include "report/new_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "report/report_failure.h"
#include "report/report_path.h"
#include "system/utf8_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace velmora {

int createNewFile(const std::string& path) {
#ifdef _WIN32
    // The C runtime the programs link (msvcrt) ignores fopen's "x": only _O_EXCL is exclusive.
    const int file = _wopen(fileSystemPath(path).c_str(),
                            _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return errno;
    }
    _close(file);
#else
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (file == nullptr) {
        return errno;
    }
    std::fclose(file);
#endif
    return 0;
}

std::vector<std::string> claimNewFiles(const std::string& folder, const std::string& name,
                                       const std::vector<std::string>& extensions) {
    constexpr int copiesPerName = 1000;
    std::vector<std::string> claimed;
    const auto removeClaimed = [&claimed] {
        for (const std::string& path : claimed) {
            std::error_code ignored;
            std::filesystem::remove(fileSystemPath(path), ignored);
        }
        claimed.clear();
    };
    for (int copy = 1; copy <= copiesPerName; ++copy) {
        for (const std::string& extension : extensions) {
            const std::string path = joinPath(folder, copyName(name, copy) + extension);
            const int error = createNewFile(path);
            if (error == EEXIST) {
                break;
            }
            if (error != 0) {
                removeClaimed();
                throw ReportFailure("无法写入试验报告：" + path + "（" +
                                    std::generic_category().message(error) + "）");
            }
            claimed.push_back(path);
        }
        if (claimed.size() == extensions.size()) {
            return claimed;
        }
        removeClaimed();
    }
    throw reportFolderNotWritable(folder);
}

}  // namespace velmora
