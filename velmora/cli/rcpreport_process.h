#pragma once

#include "report/report_locations.h"
#include "report/report_writer.h"

namespace velmora {

// The arguments as the system hands them to the program: UTF-16 on Windows (wmain), so that any
// file name comes through whatever the code page; bytes elsewhere.
#ifdef _WIN32
using ProgramArgument = wchar_t;
#else
using ProgramArgument = char;
#endif

// rcpreport as a process: the operator's interruptions (Ctrl+C; on Linux also SIGTERM and SIGHUP,
// on Windows Ctrl+Break and a closed console) stop the run, a terminal on stderr gets the
// progress bar, and the template and the default report folder are those of the window's export.
int rcpreportProcess(int argc, ProgramArgument* argv[], const OfficeStarter& startOffice);

// The template and the report folder as the window's export finds them, from the folder of the
// program's own executable (the current folder when that is unknown); the program's folder is
// probed for a report folder only when one is wanted.
ReportLocations programReportLocations(bool reportFolderWanted);

}  // namespace velmora
