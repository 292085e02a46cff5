// Runs the qrex program as a script would, for the command-line tests.
#pragma once

#include "support/TempDir.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct RunResult {
    int Status;
    std::string Out;
};

// Runs qrex through the shell in `dir`; standard error joins standard output when asked.
inline RunResult Qrex(const TempDir& dir, const std::string& args, bool withErrors = true, const std::string& env = "") {
    const std::string command = "cd '" + dir.Path() + "' && " + env + " '" QREX_PATH "' " + args +
                                (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
