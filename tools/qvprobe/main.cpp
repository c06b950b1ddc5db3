/*
 * Runs the command-line tool: a first argument of scan or cover hands over to that command, and
 * anything else goes to the probe. Probing parses the options, answers help, version and list
 * requests before the file loop, then passes each file in turn to one renderer writing to stdout.
 * The exit code sums up the whole run.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "tools/qvprobe/Commands.h"
#include "tools/qvprobe/Options.h"
#include "tools/qvprobe/Probe.h"

namespace {

int Probe(int argc, char** argv) {
    CliOptions options;
    std::string error;
    if (!ParseCommandLine(kCommand_Probe, argc, argv, options, error)) {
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
    if (options.mfListTypes || options.mfListProperties) {
        std::fputs((options.mfListTypes ? TypeList() : PropertyList()).c_str(), stdout);
        return kExit_Ok;
    }
    ApplyOptions(options);
    FileSink out(stdout);
    JsonRenderer json(out);
    TextRenderer text(out, options.mfKeys);
    ProbeRenderer& renderer = options.mfJson ? static_cast<ProbeRenderer&>(json) : text;
    int exitCode = kExit_Ok;
    for (const std::string& file : options.mFiles) {
        ProbeOutcome outcome = ProbeFileSafely(file, options.mProbe, renderer);
        std::fflush(stdout);
        // An unreadable file outranks an unrecognised one in either order: unrecognised,
        // unreadable, recognised ends as kExit_Unreadable.
        if (outcome.mStatus == kProbe_Unreadable) {
            exitCode = kExit_Unreadable;
        } else if (outcome.mStatus == kProbe_NotRecognised && exitCode == kExit_Ok) {
            exitCode = kExit_NotRecognised;
        }
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // The shift by one makes the command word the callee's argv[0], so its own arguments start at
    // index 1.
    if (argc > 1 && std::strcmp(argv[1], "scan") == 0) return RunScan(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "cover") == 0) return RunCover(argc - 1, argv + 1);
    return Probe(argc, argv);
}
