#pragma once

#include <windows.h>

#include <string>

namespace velmora {

// UTF-8 text as the UTF-16 text Windows' own functions take.
inline std::wstring wideText(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
    return text;
}

}  // namespace velmora
