#include "cli/utf8_console_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace velmora {

Utf8ConsoleOutput::Utf8ConsoleOutput() : consolePage_(GetConsoleOutputCP()) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

void Utf8ConsoleOutput::restore() noexcept {
    // Without a console there is no page to give back.
    if (const unsigned page = consolePage_.exchange(0); page != 0) {
        SetConsoleOutputCP(page);
    }
}

}  // namespace velmora
