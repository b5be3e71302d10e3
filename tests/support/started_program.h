#pragma once

// A program a test runs as a process of its own, with its standard output and error in files,
// interrupted as an operator would and waited for with a patience: one header for each platform,
// with the same class, testing::StartedProgram.
#ifdef _WIN32
#include "support/started_program_windows.h"
#else
#include "support/started_program_posix.h"
#endif
