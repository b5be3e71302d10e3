#pragma once

#include <string>

#include "system/operator_failure.h"

namespace velmora {

// A report folder in which no report file can be made.
inline OperatorFailure reportFolderNotWritable(const std::string& folder) {
    return OperatorFailure("无法在报告文件夹中写入试验报告：" + folder);
}

// What the operator is told when an export fails for the given cause.
inline std::string reportNotExportedMessage(const std::string& cause) {
    return "试验报告没有导出。\n" + cause;
}

}  // namespace velmora
