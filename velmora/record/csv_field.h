#pragma once

#include <string>

namespace velmora {

// A CSV field, quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
inline std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace velmora
