#pragma once

#include "report/report_writer.h"

namespace velmora {

// rcpreport as a process: Ctrl+C, SIGTERM and SIGHUP interrupt the run, a terminal on stderr gets
// the progress bar, and the template and the default report folder are found as the window's export
// finds them, from the folder of the program's own executable.
int rcpreportProcess(int argc, char* argv[], const OfficeStarter& startOffice);

}  // namespace velmora
