#pragma once

#include <string>

namespace velmora {

// The uninstaller the Windows installer leaves beside the programs; a copied (portable) folder has
// none.
inline constexpr const char* uninstallerName = "Uninstall.exe";

// Whether the program in the folder (UTF-8) runs installed: its uninstaller lies beside it. An
// installed program writes nothing beside itself, even where it could.
bool runsInstalled(const std::string& programFolder);

}  // namespace velmora
