/*
 * Starts no office: every call throws OfficeFailure with a message worded for the operator.
 */
#include "office_start.h"

namespace velmora {

std::unique_ptr<OfficeAutomation> startInstalledOffice() {
    throw OfficeFailure("没有找到可用的办公软件，无法生成试验报告。");
}

}  // namespace velmora
