#pragma once

#include <ostream>
#include <span>
#include <string>

namespace velmora {

// Exit statuses of rcpdump.
inline constexpr int dumpOk = 0;
inline constexpr int dumpStoppedAtBadRecord = 1;
inline constexpr int dumpCannotRun = 2;

// A CSV field, quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);

// rcpdump's whole behaviour, with the arguments after the program name.
int runRcpdump(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace velmora
