/*
 * Program entry: runs rcpreportProcess with the arguments and startInstalledOffice; its result is
 * the exit status.
 */
#include "office_start.h"
#include "rcpreport_process.h"

int main(int argc, char* argv[]) {
    return velmora::rcpreportProcess(argc, argv, velmora::startInstalledOffice);
}
