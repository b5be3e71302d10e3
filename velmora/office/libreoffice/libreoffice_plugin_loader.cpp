#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "office/libreoffice/libreoffice_plugin.h"
#include "system/program_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace velmora {
namespace {

#ifdef _WIN32
const char* const pluginFileName = "velmora-libreoffice.dll";
#else
const char* const pluginFileName = "libvelmora-libreoffice.so";
#endif

// Beside the program first, so that a build tree and a portable copy use their own plugin; then
// where the package installs it, seen from the program's folder.
std::vector<std::filesystem::path> pluginCandidates() {
    const std::filesystem::path folder = programFolder();
    if (folder.empty()) {
        return {};
    }
    std::vector<std::filesystem::path> candidates{folder / pluginFileName};
#ifdef VELMORA_PLUGIN_FOLDER_FROM_PROGRAM
    candidates.push_back(folder / VELMORA_PLUGIN_FOLDER_FROM_PROGRAM / pluginFileName);
#endif
    return candidates;
}

// The plugin is never unloaded: LibreOffice's runtime keeps threads and state in it for the rest
// of the run. Null when no candidate loads, as when LibreOffice's libraries are missing.
LibreOfficeFactory loadFactory() {
    for (const std::filesystem::path& candidate : pluginCandidates()) {
        if (!std::filesystem::is_regular_file(candidate)) {
            continue;
        }
#ifdef _WIN32
        if (HMODULE plugin = LoadLibraryW(candidate.c_str())) {
            return reinterpret_cast<LibreOfficeFactory>(
                reinterpret_cast<void*>(GetProcAddress(plugin, libreOfficeFactoryName)));
        }
#else
        if (void* plugin = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return reinterpret_cast<LibreOfficeFactory>(dlsym(plugin, libreOfficeFactoryName));
        }
#endif
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<OfficeAutomation> startLibreOfficePlugin(std::chrono::milliseconds callPatience) {
    static std::once_flag loaded;
    static LibreOfficeFactory factory = nullptr;
    std::call_once(loaded, [] { factory = loadFactory(); });
    if (factory == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<OfficeAutomation>(factory(callPatience.count()));
}

}  // namespace velmora
