#include "report/new_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "report/report_failure.h"
#include "report/report_path.h"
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
