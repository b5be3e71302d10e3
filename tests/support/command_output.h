#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velmora::testing {

// What a shell command prints on stdout; a command that fails fails the test.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

}  // namespace velmora::testing
