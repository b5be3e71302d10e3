#include <iostream>
#include <string>
#include <vector>

#include "cli/rcpdump.h"

#ifdef _WIN32
#include "cli/utf8_console_output.h"
#include "system/system_text.h"

// The arguments as Windows holds them, in UTF-16: any file name comes through, whatever the
// code page.
int wmain(int argc, wchar_t* argv[]) {
    const std::vector<std::string> args = velmora::utf8Arguments(argc, argv);
    const velmora::Utf8ConsoleOutput output;
    const int status = velmora::runRcpdump(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

#else

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::runRcpdump(args, std::cout, std::cerr);
}

#endif
