#pragma once

#ifdef _WIN32

#include <string>

namespace velmora {

// The user's and the machine's folders as Windows itself names them (its known folders), wherever
// the user or an administrator moved them.
enum class KnownFolder {
    documents,     // the user's Documents
    localAppData,  // the user's data that stays on this machine (%LOCALAPPDATA%)
    programData,   // data shared by every user of the machine
};

// The folder as a UTF-8 path; empty when Windows names none.
std::string knownFolderPath(KnownFolder folder);

}  // namespace velmora

#endif
