/*
 * Converts text between Windows' UTF-16 and UTF-8 and puts system failures into words. Each
 * conversion first asks Windows for the output length, then fills a string of that size.
 * systemReason formats Windows system errors itself and leaves other categories, and other
 * platforms, to error_code's message.
 */
#include "system/system_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora {

#ifdef _WIN32

std::string utf8Text(std::wstring_view text) {
    const int wideLength = static_cast<int>(text.size());
    // This first call, with no buffer, only counts the bytes; an empty input gives zero and so an
    // empty string.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring wideText(std::string_view utf8) {
    const int utf8Length = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, text.data(), length);
    return text;
}

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const argv[]) {
    std::vector<std::string> arguments;
    // Starting at 1 leaves out the program's own name.
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(utf8Text(argv[i]));
    }
    return arguments;
}

std::string systemReason(const std::error_code& error) {
    if (error.category() != std::system_category()) {
        return error.message();
    }
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    // FormatMessageW has no text for this code, so only the number is given.
    if (length == 0) {
        return "Windows error " + std::to_string(error.value());
    }
    std::wstring_view text(message, length);
    // Trailing carriage returns, line feeds and spaces are cut, so the reason has no line end.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    std::string reason = utf8Text(text);
    // The buffer FormatMessageW allocated is freed only after its text has been copied into
    // reason.
    LocalFree(message);
    return reason;
}

#else

std::string systemReason(const std::error_code& error) {
    return error.message();
}

#endif

}  // namespace velmora
