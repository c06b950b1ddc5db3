#include <cstdio>
#include <cstring>
#include <string>

#include "tools/qvprobe/Options.h"
#include "tools/qvprobe/Probe.h"

#ifndef QVPARSERS_VERSION
#define QVPARSERS_VERSION "0.1.0"
#endif

int RunScan(int aArgc, char** aArgv);

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "scan") == 0) return RunScan(argc - 1, argv + 1);
    CliOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "qvprobe: %s (try --help)\n", error.c_str());
        return kExit_Usage;
    }
    if (options.mfHelp) {
        std::fputs(UsageText(), stdout);
        return kExit_Ok;
    }
    if (options.mfVersion) {
        std::printf("qvprobe %s\n", QVPARSERS_VERSION);
        return kExit_Ok;
    }
    ApplyOptions(options);
    int exitCode = kExit_Ok;
    for (const std::string& file : options.mFiles) {
        ProbeOutcome outcome = ProbeFile(file, options.mProbe);
        if (options.mfJson) {
            std::fputs(outcome.mJson.c_str(), stdout);
            std::fputc('\n', stdout);
        } else {
            std::fputs(outcome.mText.c_str(), stdout);
        }
        std::fflush(stdout);
        if (outcome.mStatus == kProbe_Unreadable) {
            exitCode = kExit_Unreadable;
        } else if (outcome.mStatus == kProbe_NotRecognised && exitCode == kExit_Ok) {
            exitCode = kExit_NotRecognised;
        }
    }
    return exitCode;
}
