// qvprobe's command line.
#pragma once

#include <string>
#include <vector>

#include "tools/qvprobe/Probe.h"

enum {
    kExit_Ok = 0,
    kExit_NotRecognised = 1,
    kExit_Usage = 2,
    kExit_Unreadable = 3,
};

struct CliOptions {
    ProbeOptions mProbe;
    std::string mForcedType;
    bool mfJson = false;
    bool mfHelp = false;
    bool mfVersion = false;
    int mLogLevel = 0;
    std::vector<std::string> mFiles;
};

// Reads the options shared by probing and scanning from argv[aFirst...]; an
// argument it does not know is returned in aRest (when given) or is an error.
// False with a one-line reason in aError on a usage error.
bool ParseProbeOption(int aArgc, char** aArgv, int& aIndex, CliOptions& aOptions, bool& afTaken,
                      std::string& aError);
// The value of an option given as "--name VALUE" or "--name=VALUE": afMatched
// tells whether aArgv[aIndex] is that option; false on a missing value.
bool TakeOptionValue(int aArgc, char** aArgv, int& aIndex, const char* aName, const char*& aValue,
                     bool& afMatched, std::string& aError);
bool ParseCommandLine(int aArgc, char** aArgv, CliOptions& aOptions, std::string& aError);
// Applies the log level and the forced type once parsing is done.
void ApplyOptions(CliOptions& aOptions);
const char* UsageText();
