/*
 * Converts text between UTF-16 and UTF-8 with the Windows code-page calls, renders a call's
 * VARIANT argument as log text, and appends lines to the call log. Each write opens, appends,
 * flushes and closes the file, so no line waits in the process's memory.
 */
#include "call_log.h"

namespace scripted_word {

// Two passes: a first call with no buffer returns the byte count, and a second fills a string of
// exactly that size. The length is passed explicitly, so no terminator is counted. Empty input
// yields an empty string.
std::string utf8(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

// Examples: a BSTR holding a logs as "a" with its quotes, a VT_I4 of 3 as long 3, and any other
// type by its number, e.g. VT_R8 as vartype 5.
std::string variantText(const VARIANT& value) {
    switch (value.vt) {
        case VT_BSTR:
            return "\"" + utf8({value.bstrVal, SysStringLen(value.bstrVal)}) + "\"";
        case VT_I2:
            return "short " + std::to_string(value.iVal);
        case VT_I4:
            return "long " + std::to_string(value.lVal);
        case VT_BOOL:
            return value.boolVal == VARIANT_FALSE ? "false" : "true";
        case VT_EMPTY:
            return "empty";
        default:
            return "vartype " + std::to_string(value.vt);
    }
}

// FILE_APPEND_DATA with OPEN_ALWAYS creates the file if needed and puts every line at its end,
// even while readers share it. A file that cannot be opened drops the line silently. The flush
// puts the line on disk before a later TerminateProcess.
void CallLog::write(const std::string& line) const {
    const HANDLE file =
        CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

}  // namespace scripted_word
