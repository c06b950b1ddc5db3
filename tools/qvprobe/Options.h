// qvprobe's command line: one table of options for every command.
#pragma once

#include <string>
#include <vector>

#include "tools/qvprobe/Probe.h"
#include "tools/qvprobe/ScanOptions.h"

enum {
    kExit_Ok = 0,
    kExit_NotRecognised = 1,
    kExit_Usage = 2,
    kExit_Unreadable = 3,
};

enum CliCommand {
    kCommand_Probe = 1,
    kCommand_Scan = 2,
    kCommand_Cover = 4,
};

struct CoverSettings {
    std::string mOutput;  // empty: stdout
    bool mfAll = false;
    bool mfVerbose = false;
};

struct CliOptions {
    CliCommand mCommand = kCommand_Probe;
    ProbeOptions mProbe;
    std::string mForcedType;
    bool mfJson = false;
    bool mfKeys = false;  // the text view as the record's keys, one a line
    bool mfHelp = false;
    bool mfVersion = false;
    bool mfListTypes = false;
    bool mfListProperties = false;
    int mLogLevel = 0;
    std::vector<std::string> mFiles;  // the files, or the roots of a scan
    ScanSettings mScan;
    CoverSettings mCover;
};

// A parser property that --set and --specs-level take: a number from 0 to
// mMaximum.
struct CliProperty {
    const char* mName;
    uint32 mMaximum;
    const char* mMeaning;
};
extern const CliProperty kCliProperties[];
extern const size_t kCliPropertyCount;

// `qvprobe --list-types`: each type with its extensions, one a line.
std::string TypeList();
// `qvprobe --list-properties`: each property, its values and meaning.
std::string PropertyList();

// aArgv[0] is the program or the command's name; the options of aCommand
// follow. False with a one-line reason in aError on a usage error.
bool ParseCommandLine(CliCommand aCommand, int aArgc, char** aArgv, CliOptions& aOptions,
                      std::string& aError);
// The same for probing, as `qvprobe [options] FILE...`.
bool ParseCommandLine(int aArgc, char** aArgv, CliOptions& aOptions, std::string& aError);
// Applies the log level and the forced type once parsing is done.
void ApplyOptions(CliOptions& aOptions);
const char* UsageText();
const char* ScanUsageText();
const char* CoverUsageText();
