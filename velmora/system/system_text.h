#pragma once

#include <string>
#include <system_error>

#ifdef _WIN32
#include <string_view>
#include <vector>
#endif

namespace velmora {

// The system's own words for a failure, as UTF-8 text without a line end: on Windows those of
// FormatMessageW in the user's language, elsewhere strerror's.
std::string systemReason(const std::error_code& error);

#ifdef _WIN32
// UTF-16 text from Windows as UTF-8.
std::string utf8Text(std::wstring_view text);
// UTF-8 text as the UTF-16 text Windows' own functions take.
std::wstring wideText(std::string_view utf8);
// A program's arguments after its name (wmain's, in UTF-16) as UTF-8.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const argv[]);
#endif

}  // namespace velmora
