// SPDX-License-Identifier: GPL-2.0-or-later
// The real executable run through the shell, as a user types it: its exit
// code and everything it printed on standard output and error.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ShowRun {
    int status;
    std::string output;
};

// environment is a prefix such as "PATH=/nowhere"; arguments follow `show`.
inline ShowRun runShow(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        environment + " " + std::string(SHOW_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) {
        output += buffer.data();
    }
    const int raw = pipe ? pclose(pipe) : -1;
    return ShowRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}
