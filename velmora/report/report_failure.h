#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A failure of the report's files (template, report folder, saved report), worded for the
// operator.
class ReportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A report folder in which no report file can be made.
inline ReportFailure reportFolderNotWritable(const std::string& folder) {
    return ReportFailure("无法在报告文件夹中写入试验报告：" + folder);
}

// What the operator is told when an export fails for the given cause.
inline std::string reportNotExportedMessage(const std::string& cause) {
    return "试验报告没有导出。\n" + cause;
}

}  // namespace velmora
