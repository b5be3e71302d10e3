#pragma once

#include <string>
#include <vector>

#include "system/platform.h"

namespace velmora {

// The process that opens a saved document in the desktop's application for it, started without
// waiting for it. On Windows the pieces are joined into one command line and carry their own
// quotes; elsewhere every argument reaches the program as it stands, with no shell in between.
struct OpenerCommand {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const OpenerCommand&) const = default;
};

OpenerCommand openDocumentCommand(const std::string& documentPath,
                                  Platform platform = hostPlatform);

// The arguments joined into the one line of text that the Windows shell is handed after the
// program's name.
std::string argumentLine(const OpenerCommand& command);

}  // namespace velmora
