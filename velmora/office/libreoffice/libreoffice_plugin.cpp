// The entry of the LibreOffice plugin (libvelmora-libreoffice.so, velmora-libreoffice.dll).
#include "office/libreoffice/libreoffice_plugin.h"
#include "office/libreoffice/libreoffice_automation.h"

VELMORA_PLUGIN_EXPORT velmora::OfficeAutomation* velmoraStartLibreOffice(
    long long callPatienceMilliseconds) {
    return velmora::startLibreOffice(std::chrono::milliseconds(callPatienceMilliseconds)).release();
}

// The loader looks the entry up by name; a wrong signature here fails the build, not the export.
static_assert(std::is_same_v<decltype(&velmoraStartLibreOffice), velmora::LibreOfficeFactory>);
