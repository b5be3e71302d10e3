#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "cli/rcparchive.h"

#ifdef _WIN32
#include "cli/utf8_console_output.h"
#include "system/system_text.h"

// The arguments as Windows holds them, in UTF-16: any file name comes through, whatever the code
// page. Qt is given the program's name alone.
int wmain(int argc, wchar_t* argv[]) {
    const std::vector<std::string> args = velmora::utf8Arguments(argc, argv);
    int qtArgc = 1;
    char name[] = "rcparchive";
    char* qtArgv[] = {name, nullptr};
    // The database drivers are plugins, which Qt loads for an application only.
    QCoreApplication application(qtArgc, qtArgv);
    const velmora::Utf8ConsoleOutput output;
    const int status = velmora::runRcparchive(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

#else

int main(int argc, char* argv[]) {
    // The database drivers are plugins, which Qt loads for an application only.
    QCoreApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::runRcparchive(args, std::cout, std::cerr);
}

#endif
