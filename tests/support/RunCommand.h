// Runs a command line through the shell and collects its output and exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs a command through popen, gathering standard output from the pipe and standard error from a
// per-process temporary file that is removed afterwards. If popen fails, the exit code stays -1.
struct CommandResult {
    int mExitCode = -1;
    std::string mStdout;
    std::string mStderr;
};

inline CommandResult RunCommand(const std::string& aCommand) {
    CommandResult result;
    std::string errFile = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/qvtests_stderr_" + std::to_string(::getpid());
    FILE* pipe = ::popen((aCommand + " 2>" + errFile).c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.mStdout.append(buffer, got);
    // pclose waits for the shell to end, which is why the error file is opened only after it.
    int status = ::pclose(pipe);
    result.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* err = std::fopen(errFile.c_str(), "rb")) {
        while ((got = std::fread(buffer, 1, sizeof buffer, err)) > 0)
            result.mStderr.append(buffer, got);
        std::fclose(err);
    }
    std::remove(errFile.c_str());
    return result;
}

// Single-quotes a word for the shell.
inline std::string ShellQuote(const std::string& aWord) {
    std::string out = "'";
    for (char c : aWord) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}
