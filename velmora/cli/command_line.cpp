/*
 * Builds the version line shared by the programs and checks their command lines and standard
 * output. firstUnknownOption scans the arguments left to right, stepping over the argument after
 * each value option. flushStandardOutput turns a failed flush into a message on err.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace velmora {

std::string versionLine(std::string_view program) {
    // VELMORA_VERSION must expand to a string literal, joined to the one before it at compile
    // time.
    return std::string(program) + " (Velmora) " VELMORA_VERSION;
}

std::optional<std::string> firstUnknownOption(
    std::span<const std::string> args, std::initializer_list<std::string_view> options,
    std::initializer_list<std::string_view> valueOptions) {
    const auto among = [](std::initializer_list<std::string_view> names, const std::string& arg) {
        return std::find(names.begin(), names.end(), arg) != names.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            break;
        }
        if (among(valueOptions, arg)) {
            // Skips the value, so in "--archive -x" the "-x" is taken as a path, not as an unknown
            // option.
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-' && !among(options, arg)) {
            return arg;
        }
    }
    return std::nullopt;
}

bool flushStandardOutput(std::ostream& out, std::ostream& err, std::string_view program,
                         std::string_view what) {
    // errno is cleared first, so that a value left by an earlier call is never reported as this
    // failure's reason. If it is still 0, the message gives no reason.
    errno = 0;
    if (out.flush()) {
        return true;
    }
    // The C library's failed write leaves its reason in errno.
    const int reason = errno;
    err << program << ": 无法把" << what << "写到标准输出";
    if (reason != 0) {
        err << "：" << std::generic_category().message(reason);
    }
    err << '\n';
    return false;
}

}  // namespace velmora
