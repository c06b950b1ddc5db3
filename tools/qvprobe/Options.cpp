#include "tools/qvprobe/Options.h"

#include <cstring>

#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "platform/log/qvLog.h"
#include "tools/qvprobe/PlaylistProbe.h"

namespace {

bool ParseNumber(const char* aText, uint32& aValue) {
    return aText && qvCString(aText).ToUInt32(aValue);
}

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(int aArgc, char** aArgv, int& aIndex, const char* aName, const char*& aValue,
               bool& afMatched, std::string& aError) {
    const char* arg = aArgv[aIndex];
    size_t length = std::strlen(aName);
    afMatched = false;
    if (std::strncmp(arg, aName, length) != 0) return true;
    if (arg[length] == '=') {
        afMatched = true;
        aValue = arg + length + 1;
        return true;
    }
    if (arg[length] != '\0') return true;
    afMatched = true;
    if (aIndex + 1 >= aArgc) {
        aError = std::string(aName) + " needs a value";
        return false;
    }
    aValue = aArgv[++aIndex];
    return true;
}

}  // namespace

bool TakeOptionValue(int aArgc, char** aArgv, int& aIndex, const char* aName, const char*& aValue,
                     bool& afMatched, std::string& aError) {
    return TakeValue(aArgc, aArgv, aIndex, aName, aValue, afMatched, aError);
}

bool ParseProbeOption(int aArgc, char** aArgv, int& aIndex, CliOptions& aOptions, bool& afTaken,
                      std::string& aError) {
    const char* arg = aArgv[aIndex];
    afTaken = true;
    if (std::strcmp(arg, "--json") == 0) {
        aOptions.mfJson = true;
        return true;
    }
    if (std::strcmp(arg, "--stats") == 0) {
        aOptions.mProbe.mfStats = true;
        return true;
    }
    if (std::strcmp(arg, "--full-vbr") == 0) {
        qvMimeTypesDotIniParser settings;
        settings.SetParseFullFileIfVBR(true);
        aOptions.mProbe.mManager.SetMimeTypes(settings);
        return true;
    }
    const char* value = nullptr;
    bool matched = false;
    if (!TakeValue(aArgc, aArgv, aIndex, "--type", value, matched, aError)) return false;
    if (matched) {
        if (!qvParserRegistry_Find(value) && std::strcmp(value, kPlaylistProbeType) != 0) {
            aError = std::string("unknown parser type: ") + value;
            return false;
        }
        aOptions.mForcedType = value;
        return true;
    }
    if (!TakeValue(aArgc, aArgv, aIndex, "--specs-level", value, matched, aError)) return false;
    if (matched) {
        uint32 level = 0;
        if (!ParseNumber(value, level)) {
            aError = std::string("--specs-level needs a number, not '") + value + "'";
            return false;
        }
        aOptions.mProbe.mProperties.SetUInt32(kProperty_Parser_SpecsLevel, level);
        return true;
    }
    if (!TakeValue(aArgc, aArgv, aIndex, "--set", value, matched, aError)) return false;
    if (matched) {
        const char* equals = std::strchr(value, '=');
        if (!equals || equals == value) {
            aError = std::string("--set needs NAME=VALUE, not '") + value + "'";
            return false;
        }
        std::string name(value, static_cast<size_t>(equals - value));
        aOptions.mProbe.mProperties.SetString(name.c_str(), equals + 1);
        return true;
    }
    if (!TakeValue(aArgc, aArgv, aIndex, "--log-level", value, matched, aError)) return false;
    if (matched) {
        uint32 level = 0;
        if (!ParseNumber(value, level) || level > 4) {
            aError = std::string("--log-level needs a level from 0 to 4, not '") + value + "'";
            return false;
        }
        aOptions.mLogLevel = static_cast<int>(level);
        return true;
    }
    afTaken = false;
    return true;
}

bool ParseCommandLine(int aArgc, char** aArgv, CliOptions& aOptions, std::string& aError) {
    bool onlyFiles = false;
    for (int i = 1; i < aArgc; ++i) {
        const char* arg = aArgv[i];
        if (onlyFiles || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            aOptions.mFiles.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            onlyFiles = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            aOptions.mfHelp = true;
            continue;
        }
        if (std::strcmp(arg, "--version") == 0) {
            aOptions.mfVersion = true;
            continue;
        }
        bool taken = false;
        if (!ParseProbeOption(aArgc, aArgv, i, aOptions, taken, aError)) return false;
        if (!taken) {
            aError = std::string("unknown option: ") + arg;
            return false;
        }
    }
    if (aOptions.mFiles.empty() && !aOptions.mfHelp && !aOptions.mfVersion) {
        aError = "no file given";
        return false;
    }
    return true;
}

void ApplyOptions(CliOptions& aOptions) {
    // A record of level L is emitted when L is below the framework's level.
    qvLog_SetLevel(aOptions.mLogLevel == 0 ? 0 : aOptions.mLogLevel + 1);
    aOptions.mProbe.mForcedType =
        aOptions.mForcedType.empty() ? nullptr : aOptions.mForcedType.c_str();
}

const char* UsageText() {
    return "usage: qvprobe [options] FILE...\n"
           "       qvprobe scan [options] DIR|FILE...   (see qvprobe scan --help)\n"
           "\n"
           "Describes media files: technical metadata, tags, cover picture and DLNA profile.\n"
           "\n"
           "options:\n"
           "  --json               one JSON object per file, one per line\n"
           "  --type NAME          use only this parser (WAV, MP3, MPG4, M3U, ...)\n"
           "  --specs-level N      set ParserSpecsLevel (0-3)\n"
           "  --set NAME=VALUE     set a parser property, e.g. HandleWavAsPCM=1\n"
           "  --full-vbr           read variable-bit-rate files to their end\n"
           "  --log-level N        print the library's messages up to level N on stderr\n"
           "                       (1 error, 2 warning, 3 info, 4 debug)\n"
           "  --stats              add bytes read, read calls, seeks and parse time\n"
           "  --help, --version\n"
           "\n"
           "exit codes: 0 every file recognised, 1 some file not recognised,\n"
           "            2 usage error, 3 some file could not be opened or read\n";
}
