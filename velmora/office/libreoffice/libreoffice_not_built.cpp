#include "office/libreoffice/libreoffice_plugin.h"

namespace velmora {

// A build without the LibreOffice plugin: an export that finds no Word says why it stops.
std::unique_ptr<OfficeAutomation> startLibreOfficePlugin(std::chrono::milliseconds) {
    throw OfficeFailure("此版本没有编入 LibreOffice 支持，无法生成试验报告。");
}

}  // namespace velmora
