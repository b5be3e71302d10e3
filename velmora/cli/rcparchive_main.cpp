#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "cli/rcparchive.h"

int main(int argc, char* argv[]) {
    // The database drivers are plugins, which Qt loads for an application only.
    QCoreApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::runRcparchive(args, std::cout, std::cerr);
}
