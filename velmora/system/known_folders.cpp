#include "system/known_folders.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "system/system_text.h"

namespace velmora {
namespace {

const KNOWNFOLDERID& knownFolderId(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::documents:
            return FOLDERID_Documents;
        case KnownFolder::localAppData:
            return FOLDERID_LocalAppData;
        case KnownFolder::programData:
            break;
    }
    return FOLDERID_ProgramData;
}

}  // namespace

std::string knownFolderPath(KnownFolder folder) {
    PWSTR path = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(knownFolderId(folder), KF_FLAG_DEFAULT, nullptr, &path);
    // The buffer is Windows' to free, whether the call succeeded or not.
    std::string text = SUCCEEDED(result) && path != nullptr ? utf8Text(path) : std::string();
    CoTaskMemFree(path);
    return text;
}

}  // namespace velmora
