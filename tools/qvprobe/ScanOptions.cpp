/*
 * Turns the command line into a ScanOptions, one argument at a time from index 1. An argument that
 * begins with '-' is tried as help, as a plain flag, as an option with a value and last by
 * ParseProbeOption, and the first match ends the search. Other arguments, and everything after
 * "--", are paths. The first error stops the parse with a message in aError, and aOptions may by
 * then be partly filled.
 */
#include "tools/qvprobe/ScanOptions.h"

#include <cstring>
#include <thread>

namespace {

// The library returns 0 when it cannot tell the number of processors, and one job is used then. A
// machine reporting 512 gets 256.
unsigned DefaultJobs() {
    unsigned count = std::thread::hardware_concurrency();
    if (count == 0) return 1;
    return count > kScanMaxJobs ? kScanMaxJobs : count;
}

// Leaves aJobs alone on failure. Zero is refused like any number out of range, which lets
// ParseScanCommandLine read 0 as "not given".
bool ParseJobs(const char* aValue, unsigned& aJobs, std::string& aError) {
    uint32 jobs = 0;
    if (!qvCString(aValue).ToUInt32(jobs) || jobs == 0 || jobs > kScanMaxJobs) {
        aError = std::string("--jobs needs a number from 1 to ") + std::to_string(kScanMaxJobs) +
                 ", not '" + aValue + "'";
        return false;
    }
    aJobs = jobs;
    return true;
}

// Ties an option name to a bool through a member pointer, so a further flag of this kind needs
// only a row in sFlags. The bools inside mWalk are not direct members of ScanOptions, so TakeFlag
// compares their names itself.
struct Flag {
    const char* mName;
    bool ScanOptions::*mField;
};

constexpr Flag sFlags[] = {
    {"--sort", &ScanOptions::mfSort},
    {"--quiet", &ScanOptions::mfQuiet},
    {"--progress", &ScanOptions::mfProgress},
};

bool TakeFlag(const char* aArg, ScanOptions& aOptions) {
    for (const Flag& flag : sFlags) {
        if (std::strcmp(aArg, flag.mName) != 0) continue;
        aOptions.*flag.mField = true;
        return true;
    }
    if (std::strcmp(aArg, "--follow-symlinks") == 0) {
        aOptions.mWalk.mfFollowSymlinks = true;
        return true;
    }
    if (std::strcmp(aArg, "--hidden") == 0) {
        aOptions.mWalk.mfHidden = true;
        return true;
    }
    return false;
}

// The options of scan that take a value; afTaken false when aArgv[aIndex] is
// none of them.
bool TakeValued(int aArgc, char** aArgv, int& aIndex, ScanOptions& aOptions, bool& afTaken,
                std::string& aError) {
    // At most one of the two pointers is set: mText for an option that holds one value, mList for
    // a repeatable one. Both null marks --jobs, whose value is a number.
    struct Valued {
        const char* mName;
        std::string* mText;
        std::vector<std::string>* mList;
    };
    // Built anew on each call because the rows point into the caller's aOptions.
    const Valued valued[] = {
        {"--output", &aOptions.mOutput, nullptr},
        {"--summary", &aOptions.mSummary, nullptr},
        {"--include", nullptr, &aOptions.mWalk.mIncludes},
        {"--exclude", nullptr, &aOptions.mWalk.mExcludes},
        {"--jobs", nullptr, nullptr},
    };
    afTaken = false;
    for (const Valued& option : valued) {
        const char* value = nullptr;
        // A false result is an error and ends the parse; a name that does not match shows only in
        // afTaken, and the next row is tried.
        if (!TakeOptionValue(aArgc, aArgv, aIndex, option.mName, value, afTaken, aError))
            return false;
        if (!afTaken) continue;
        if (!option.mText && !option.mList) return ParseJobs(value, aOptions.mJobs, aError);
        if (*value == '\0') {
            aError = std::string(option.mName) + " needs a value";
            return false;
        }
        // Repeating an option replaces a text but extends a list: after "--output a --output b"
        // only b is kept, while two --include patterns both stay.
        if (option.mText) *option.mText = value;
        if (option.mList) option.mList->push_back(value);
        return true;
    }
    return true;
}

// The options of scan are tried before ParseProbeOption, so scan's meaning wins if both know a
// name. When nobody takes the argument, aError is set and the result is false.
bool TakeOption(int aArgc, char** aArgv, int& aIndex, ScanOptions& aOptions, std::string& aError) {
    const char* arg = aArgv[aIndex];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        aOptions.mCli.mfHelp = true;
        return true;
    }
    if (TakeFlag(arg, aOptions)) return true;
    bool taken = false;
    if (!TakeValued(aArgc, aArgv, aIndex, aOptions, taken, aError)) return false;
    if (taken) return true;
    if (!ParseProbeOption(aArgc, aArgv, aIndex, aOptions.mCli, taken, aError)) return false;
    if (!taken) aError = std::string("unknown option: ") + arg;
    return taken;
}

}  // namespace

bool ParseScanCommandLine(int aArgc, char** aArgv, ScanOptions& aOptions, std::string& aError) {
    bool onlyPaths = false;
    for (int i = 1; i < aArgc; ++i) {
        const char* arg = aArgv[i];
        // An empty argument does not begin with '-', so it lands here and is refused by the check
        // below.
        if (onlyPaths || arg[0] != '-') {
            if (*arg == '\0') {
                aError = "an empty path was given";
                return false;
            }
            aOptions.mCli.mFiles.push_back(arg);
            continue;
        }
        // Only the first "--" is swallowed. In "-- -a.ts --" both later arguments become paths.
        if (std::strcmp(arg, "--") == 0) {
            onlyPaths = true;
            continue;
        }
        if (!TakeOption(aArgc, aArgv, i, aOptions, aError)) return false;
    }
    // Help excuses missing paths, but it does not end the loop, so a bad option after --help is
    // still an error.
    if (aOptions.mCli.mFiles.empty() && !aOptions.mCli.mfHelp) {
        aError = "no folder or file given";
        return false;
    }
    if (aOptions.mJobs == 0) aOptions.mJobs = DefaultJobs();
    return true;
}

const char* ScanUsageText() {
    return "usage: qvprobe scan [options] DIR|FILE...\n"
           "\n"
           "Parses every regular file under the given folders and writes one JSON object\n"
           "per file (as qvprobe --json does), then a summary of the collection.\n"
           "\n"
           "options:\n"
           "  --jobs N             files parsed at once (default: the number of processors)\n"
           "  --sort               write the objects in path order (default: as they finish)\n"
           "  --output FILE        write the objects to FILE instead of stdout\n"
           "  --summary FILE       write the summary to FILE as JSON instead of stderr\n"
           "  --include GLOB       only files matching GLOB (repeatable)\n"
           "  --exclude GLOB       leave out files and folders matching GLOB (repeatable)\n"
           "                       a GLOB without '/' matches the base name, one with '/'\n"
           "                       the path below the scanned folder\n"
           "  --hidden             also scan names beginning with '.'\n"
           "  --follow-symlinks    follow symbolic links met in the folders (loops are\n"
           "                       detected); links given on the command line are always\n"
           "                       followed\n"
           "  --progress           periodic progress lines when stderr is not a terminal\n"
           "  --quiet              no progress display\n"
           "  --type, --specs-level, --set, --full-vbr, --log-level, --stats\n"
           "                       as for qvprobe (see qvprobe --help)\n"
           "\n"
           "Filters and the hidden rule apply to what is found in the folders, not to the\n"
           "paths given on the command line.\n"
           "\n"
           "exit codes: 0 every file recognised, 1 some file not recognised or not\n"
           "            readable, 2 usage error\n";
}
