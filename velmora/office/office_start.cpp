/*
 * Tries each office in turn and returns the first automation that starts: Word and then WPS Writer
 * on Windows, then the LibreOffice plugin everywhere. When none starts, it throws an OfficeFailure
 * whose message lists the offices the platform supports.
 */
#include "office/office_start.h"

#include "office/libreoffice/libreoffice_plugin.h"
#ifdef _WIN32
#include "office/word/word_automation.h"
#endif

namespace velmora {

std::unique_ptr<OfficeAutomation> startInstalledOffice() {
#ifdef _WIN32
    if (auto word = startWord()) {
        return word;
    }
    // Chinese offices often run WPS Office rather than Microsoft Office.
    if (auto wps = startWpsWriter()) {
        return wps;
    }
#endif
    if (auto libreOffice = startLibreOfficePlugin()) {
        return libreOffice;
    }
#ifdef _WIN32
    throw OfficeFailure(
        "没有找到可用的办公软件（Microsoft Word、WPS文字或 LibreOffice），无法生成试验报告。");
#else
    throw OfficeFailure(
        "没有找到可用的办公软件（Microsoft Word 或 LibreOffice），无法生成试验报告。");
#endif
}

}  // namespace velmora
