/*
 * Builds the document opener for a platform and joins its arguments with single spaces into the
 * Windows command line.
 */
#include "desktop/opener_command.h"

namespace velmora {

OpenerCommand openDocumentCommand(const std::string& documentPath, Platform platform) {
    if (platform == Platform::windows) {
        // The quotes keep a path that has spaces as one argument on the joined line.
        return {"rundll32.exe", {"url.dll,FileProtocolHandler", "\"" + documentPath + "\""}};
    }
    return {"xdg-open", {documentPath}};
}

std::string argumentLine(const OpenerCommand& command) {
    std::string line;
    for (const std::string& argument : command.arguments) {
        line += (line.empty() ? "" : " ") + argument;
    }
    return line;
}

}  // namespace velmora
