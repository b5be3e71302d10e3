/*
 * Builds a CreateProcessW command line by quoting the program and every argument, so that the
 * usual argument splitting gives each one back unchanged.
 */
#include "system/windows_command_line.h"

#include "system/system_text.h"

namespace velmora {
namespace {

// One argument, quoted: backslashes count only before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote. A lone quote
        // becomes backslash-quote, and one backslash before a quote becomes three; elsewhere
        // backslashes stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

std::wstring windowsCommandLine(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments) {
    std::wstring commandLine = quoted(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(wideText(argument));
    }
    return commandLine;
}

}  // namespace velmora
