/*
 * Checks the opener on both platforms: the exact joined Windows line, and the one untouched
 * argument elsewhere.
 */
#include "desktop/opener_command.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OpenDocumentCommand, WindowsHandsThePathToTheShellInQuotes) {
    const OpenerCommand command =
        openDocumentCommand("C:\\Test\\temp\\20110704-150309.doc", Platform::windows);
    EXPECT_EQ(command.program + " " + argumentLine(command),
              "rundll32.exe url.dll,FileProtocolHandler \"C:\\Test\\temp\\20110704-150309.doc\"");
}

TEST(OpenDocumentCommand, ElsewhereThePathIsOneArgumentOfTheOpener) {
    // Characters a shell would act on reach the opener untouched.
    const std::string path = "/opt/a b/$(rm -rf ~)/\"x\";'y'/temp/20110704-150309.doc";
    // The whole path, with its spaces, $(...) and quotes, must be exactly one argument of
    // xdg-open.
    EXPECT_EQ(openDocumentCommand(path, Platform::posix), (OpenerCommand{"xdg-open", {path}}));
}

}  // namespace
}  // namespace velmora
