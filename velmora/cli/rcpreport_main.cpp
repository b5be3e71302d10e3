#include "cli/rcpreport_process.h"
#include "office/office_start.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) {
#else
int main(int argc, char* argv[]) {
#endif
    return velmora::rcpreportProcess(argc, argv, velmora::startInstalledOffice);
}
