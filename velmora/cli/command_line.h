#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// What the command-line programs share: their version line, the check of their options and of
// their standard output. Every message a person reads from them is Chinese, as the windows are;
// option names, CSV headers and the system's own reasons stay as they are.

// "rcpdump (Velmora) 1.0.0"
std::string versionLine(std::string_view program);

// The first argument before "--" that looks like an option ("-x", "--xyz") but is none of the
// known ones; the argument after each of valueOptions is its value and never an option.
std::optional<std::string> firstUnknownOption(std::span<const std::string> args,
                                              std::initializer_list<std::string_view> options,
                                              std::initializer_list<std::string_view> valueOptions);

// Flushes the standard output; when that fails (a full disk, a closed pipe), tells on err what
// could not be written and the system's reason, and gives false.
bool flushStandardOutput(std::ostream& out, std::ostream& err, std::string_view program,
                         std::string_view what);

}  // namespace velmora
