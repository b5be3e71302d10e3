#include "cli/rcpreport_process.h"
#include "office/office_start.h"

int main(int argc, char* argv[]) {
    return velmora::rcpreportProcess(argc, argv, velmora::startInstalledOffice);
}
