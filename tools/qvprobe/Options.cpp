/*
 * Turns a command line into a CliOptions for the probe, scan or cover command. ParseCommandLine
 * walks the arguments once and sorts them into files and options; an option is looked up in
 * sOptions, whose row tells which commands accept it, whether it takes a value and which function
 * stores it. Those functions check the value and report a bad one through aError, and the first
 * failure ends the parse. ApplyOptions is a separate, later step that passes on the log level and
 * the forced parser type. TypeList and PropertyList print what --type and --set accept.
 */
#include "tools/qvprobe/Options.h"

#include <strings.h>

#include <cstring>
#include <thread>

#include "containers/asf/WMParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"
#include "registry/qvParserRegistry.h"
#include "tools/qvprobe/PlaylistProbe.h"

// The properties the library's parsers read.
const CliProperty kCliProperties[] = {
    {kProperty_Parser_SpecsLevel, 3,
     "the DLNA profile sets offered: 0 normal, 1 CVP-2, 2 advanced, 3 development"},
    {"HandleWavAsPCM", 1, "1: WAV files with PCM as audio/L16 with the LPCM profiles"},
    {kqvProperty_WMDRMN, 1, "1: ASF protocol-info lists with the WMDRM-ND entries"},
};
// Derived from the array, so a new row is at once accepted by --set and shown by PropertyList.
const size_t kCliPropertyCount = sizeof kCliProperties / sizeof kCliProperties[0];

namespace {

constexpr int kAllCommands = kCommand_Probe | kCommand_Scan | kCommand_Cover;
constexpr int kParsing = kAllCommands;

// Stores one option in aOptions, or returns false with the message in aError. aValue is null for
// an option without a value and never null for one with a value; TakeOption sees to that, so the
// functions that need a value read it unchecked.
typedef bool (*OptionTake)(CliOptions& aOptions, const char* aValue, std::string& aError);

struct CliOption {
    const char* mName;
    const char* mShortName;  // or nullptr
    bool mfValue;            // given as "--name VALUE" or "--name=VALUE"
    // Two rows may share a name if their bits don't overlap, as --output does for scan and cover.
    // With overlapping bits the first row would win.
    int mCommands;           // the CliCommand bits it belongs to
    OptionTake mTake;
};

bool ParseNumber(const char* aText, uint32& aValue) {
    return aText && qvCString(aText).ToUInt32(aValue);
}

bool TakeHelp(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfHelp = true;
    return true;
}

bool TakeVersion(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfVersion = true;
    return true;
}

bool TakeJson(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfJson = true;
    return true;
}

bool TakeKeys(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfKeys = true;
    return true;
}

bool TakeStats(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mProbe.mfStats = true;
    return true;
}

bool TakeFullVbr(CliOptions& aOptions, const char*, std::string&) {
    qvMimeTypesDotIniParser settings;
    settings.SetParseFullFileIfVBR(true);
    aOptions.mProbe.mManager.SetMimeTypes(settings);
    return true;
}

// A type as the registry spells it ("wav" is "WAV"), or nullptr.
const char* CanonicalType(const char* aName) {
    // The playlist type is compared apart from the registry's entries, just as TypeList prints it
    // apart from them.
    if (strcasecmp(aName, kPlaylistProbeType) == 0) return kPlaylistProbeType;
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(aName, entries[i].mType) == 0) return entries[i].mType;
    }
    return nullptr;
}

bool TakeType(CliOptions& aOptions, const char* aValue, std::string& aError) {
    const char* type = CanonicalType(aValue);
    if (!type) {
        aError = std::string("unknown parser type: ") + aValue;
        return false;
    }
    // Stored in the registry's spelling, not the user's. ApplyOptions later points into this
    // string.
    aOptions.mForcedType = type;
    return true;
}

const CliProperty* FindProperty(const std::string& aName) {
    for (size_t i = 0; i < kCliPropertyCount; ++i) {
        const CliProperty& property = kCliProperties[i];
        if (strcasecmp(aName.c_str(), property.mName) == 0) return &property;
    }
    return nullptr;
}

// A property's value: a number up to its maximum.
bool TakeProperty(CliOptions& aOptions, const CliProperty& aProperty, const char* aValue,
                  const char* aOption, std::string& aError) {
    uint32 value = 0;
    // The maximum itself is allowed: where it is 3, "3" passes and "4" is refused. aOption serves
    // only the message, so --specs-level and --set share this check.
    if (!ParseNumber(aValue, value) || value > aProperty.mMaximum) {
        aError = std::string(aOption) + " needs a number from 0 to " +
                 std::to_string(aProperty.mMaximum) + ", not '" + aValue + "'";
        return false;
    }
    // Set under the table's spelling, so a name typed in another case reaches the same property.
    aOptions.mProbe.mProperties.SetUInt32(aProperty.mName, value);
    return true;
}

bool TakeSpecsLevel(CliOptions& aOptions, const char* aValue, std::string& aError) {
    // The result of FindProperty is dereferenced unchecked, so the row for this name must stay in
    // kCliProperties; without it this would follow a null pointer.
    return TakeProperty(aOptions, *FindProperty(kProperty_Parser_SpecsLevel), aValue,
                        "--specs-level", aError);
}

bool TakeSet(CliOptions& aOptions, const char* aValue, std::string& aError) {
    const char* equals = std::strchr(aValue, '=');
    // The split is at the first "=". "HandleWavAsPCM=1" gives that name and "1"; "HandleWavAsPCM"
    // and "=1" are refused here, the one for lack of a sign, the other for lack of a name.
    if (!equals || equals == aValue) {
        aError = std::string("--set needs NAME=VALUE, not '") + aValue + "'";
        return false;
    }
    std::string name(aValue, static_cast<size_t>(equals - aValue));
    const CliProperty* property = FindProperty(name);
    if (!property) {
        aError = "unknown property: " + name;
        return false;
    }
    // The joined string is a temporary that lives until the call has returned, so its c_str() may
    // be passed on but must not be kept.
    return TakeProperty(aOptions, *property, equals + 1, ("--set " + name).c_str(), aError);
}

bool TakeListTypes(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfListTypes = true;
    return true;
}

bool TakeListProperties(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mfListProperties = true;
    return true;
}

bool TakeLogLevel(CliOptions& aOptions, const char* aValue, std::string& aError) {
    uint32 level = 0;
    if (!ParseNumber(aValue, level) || level > 4) {
        aError = std::string("--log-level needs a level from 0 to 4, not '") + aValue + "'";
        return false;
    }
    aOptions.mLogLevel = static_cast<int>(level);
    return true;
}

bool TakeJobs(CliOptions& aOptions, const char* aValue, std::string& aError) {
    uint32 jobs = 0;
    // 0 is refused because ParseCommandLine reads an mJobs of 0 as "not given" and fills in the
    // default.
    if (!qvCString(aValue).ToUInt32(jobs) || jobs == 0 || jobs > kScanMaxJobs) {
        aError = std::string("--jobs needs a number from 1 to ") + std::to_string(kScanMaxJobs) +
                 ", not '" + aValue + "'";
        return false;
    }
    aOptions.mScan.mJobs = jobs;
    return true;
}

// A file name given to an option may not be empty.
bool TakeName(std::string& aField, const char* aName, const char* aValue, std::string& aError) {
    // Catches "--output=" as well as an empty argument after "--output". The field then keeps its
    // earlier value.
    if (*aValue == '\0') {
        aError = std::string(aName) + " needs a value";
        return false;
    }
    aField = aValue;
    return true;
}

bool TakeScanOutput(CliOptions& aOptions, const char* aValue, std::string& aError) {
    return TakeName(aOptions.mScan.mOutput, "--output", aValue, aError);
}

bool TakeSummary(CliOptions& aOptions, const char* aValue, std::string& aError) {
    return TakeName(aOptions.mScan.mSummary, "--summary", aValue, aError);
}

bool TakeReport(CliOptions& aOptions, const char* aValue, std::string& aError) {
    return TakeName(aOptions.mScan.mReport, "--report", aValue, aError);
}

bool TakeDb(CliOptions& aOptions, const char* aValue, std::string& aError) {
    return TakeName(aOptions.mScan.mDb, "--db", aValue, aError);
}

bool TakeInclude(CliOptions& aOptions, const char* aValue, std::string& aError) {
    // Goes through a local so that a refused pattern is not added. Each use of the option adds a
    // pattern, whereas a repeated --output replaces the earlier name.
    std::string pattern;
    if (!TakeName(pattern, "--include", aValue, aError)) return false;
    aOptions.mScan.mWalk.mIncludes.push_back(pattern);
    return true;
}

bool TakeExclude(CliOptions& aOptions, const char* aValue, std::string& aError) {
    std::string pattern;
    if (!TakeName(pattern, "--exclude", aValue, aError)) return false;
    aOptions.mScan.mWalk.mExcludes.push_back(pattern);
    return true;
}

bool TakeSort(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mfSort = true;
    return true;
}

bool TakeQuiet(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mfQuiet = true;
    return true;
}

bool TakeProgress(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mfProgress = true;
    return true;
}

bool TakeFollowSymlinks(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mWalk.mfFollowSymlinks = true;
    return true;
}

bool TakeCaseSensitiveGlob(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mWalk.mfCaseSensitiveGlob = true;
    return true;
}

bool TakeHidden(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mScan.mWalk.mfHidden = true;
    return true;
}

bool TakeCoverOutput(CliOptions& aOptions, const char* aValue, std::string& aError) {
    return TakeName(aOptions.mCover.mOutput, "--output", aValue, aError);
}

bool TakeAll(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mCover.mfAll = true;
    return true;
}

bool TakeVerbose(CliOptions& aOptions, const char*, std::string&) {
    aOptions.mCover.mfVerbose = true;
    return true;
}

constexpr CliOption sOptions[] = {
    {"--help", "-h", false, kAllCommands, TakeHelp},
    {"--version", nullptr, false, kCommand_Probe, TakeVersion},
    {"--list-types", nullptr, false, kCommand_Probe, TakeListTypes},
    {"--list-properties", nullptr, false, kCommand_Probe, TakeListProperties},
    {"--json", nullptr, false, kCommand_Probe | kCommand_Scan, TakeJson},
    {"--keys", nullptr, false, kCommand_Probe, TakeKeys},
    {"--stats", nullptr, false, kCommand_Probe | kCommand_Scan, TakeStats},
    {"--full-vbr", nullptr, false, kParsing, TakeFullVbr},
    {"--type", nullptr, true, kParsing, TakeType},
    {"--specs-level", nullptr, true, kParsing, TakeSpecsLevel},
    {"--set", nullptr, true, kParsing, TakeSet},
    {"--log-level", nullptr, true, kParsing, TakeLogLevel},
    {"--jobs", nullptr, true, kCommand_Scan, TakeJobs},
    {"--sort", nullptr, false, kCommand_Scan, TakeSort},
    {"--output", nullptr, true, kCommand_Scan, TakeScanOutput},
    {"--summary", nullptr, true, kCommand_Scan, TakeSummary},
    {"--report", nullptr, true, kCommand_Scan, TakeReport},
    {"--db", nullptr, true, kCommand_Scan, TakeDb},
    {"--include", nullptr, true, kCommand_Scan, TakeInclude},
    {"--exclude", nullptr, true, kCommand_Scan, TakeExclude},
    {"--hidden", nullptr, false, kCommand_Scan, TakeHidden},
    {"--case-sensitive-glob", nullptr, false, kCommand_Scan, TakeCaseSensitiveGlob},
    {"--follow-symlinks", nullptr, false, kCommand_Scan, TakeFollowSymlinks},
    {"--progress", nullptr, false, kCommand_Scan, TakeProgress},
    {"--quiet", nullptr, false, kCommand_Scan, TakeQuiet},
    {"--output", "-o", true, kCommand_Cover, TakeCoverOutput},
    {"--all", nullptr, false, kCommand_Cover, TakeAll},
    {"--verbose", "-v", false, kCommand_Cover, TakeVerbose},
};

// How aArg names the option: exactly, or as "--name=VALUE" for one that
// takes a value; aInline gets the value then.
bool Names(const CliOption& aOption, const char* aArg, const char*& aInline) {
    // Null tells TakeOption that no value was attached, so that it takes the next argument
    // instead.
    aInline = nullptr;
    // A short name matches only as a whole: "-o" followed by a separate value works, "-oFILE" and
    // "-o=FILE" don't.
    if (aOption.mShortName && std::strcmp(aArg, aOption.mShortName) == 0) return true;
    size_t length = std::strlen(aOption.mName);
    if (std::strncmp(aArg, aOption.mName, length) != 0) return false;
    // So far only the start is known to match. As those characters did match, the argument is at
    // least that long and this position can be read. "--jobs" ends here and is accepted, "--jobsx"
    // falls through and is refused.
    if (aArg[length] == '\0') return true;
    if (aOption.mfValue && aArg[length] == '=') {
        // For "--jobs=4" this points at "4" inside the argument itself, without a copy. For
        // "--output=" it points at an empty string, which is not null, so the next argument isn't
        // taken by mistake. "--json=1" never gets here, as --json takes no value.
        aInline = aArg + length + 1;
        return true;
    }
    return false;
}

const CliOption* FindOption(CliCommand aCommand, const char* aArg, const char*& aInline) {
    for (const CliOption& option : sOptions) {
        // The command is tested along with the name, so an option of another command counts as
        // unknown: "--jobs" is one for scan only.
        if ((option.mCommands & aCommand) && Names(option, aArg, aInline)) return &option;
    }
    return nullptr;
}

bool TakeOption(CliCommand aCommand, int aArgc, char** aArgv, int& aIndex, CliOptions& aOptions,
                std::string& aError) {
    const char* arg = aArgv[aIndex];
    const char* value = nullptr;
    const CliOption* option = FindOption(aCommand, arg, value);
    if (!option) {
        aError = std::string("unknown option: ") + arg;
        return false;
    }
    if (option->mfValue && !value) {
        if (aIndex + 1 >= aArgc) {
            aError = std::string(option->mName) + " needs a value";
            return false;
        }
        // Moves the caller's loop index on, so the value isn't read again as a file or option. The
        // next argument is taken whatever it looks like, even with a leading "-".
        value = aArgv[++aIndex];
    }
    return option->mTake(aOptions, value, aError);
}

// A lone "-" names a file for probing (as other tools take it for stdin,
// and a file may be called so); the other commands refuse it as an option.
bool IsOperand(CliCommand aCommand, const char* aArg) {
    if (aArg[0] != '-') return true;
    return aCommand == kCommand_Probe && std::strcmp(aArg, "-") == 0;
}

bool CheckOperands(CliCommand aCommand, const CliOptions& aOptions, std::string& aError) {
    // These requests need no file. The whole line has been parsed by now, so an unknown option
    // beside --help still fails.
    if (aOptions.mfHelp || aOptions.mfVersion || aOptions.mfListTypes || aOptions.mfListProperties)
        return true;
    if (aOptions.mFiles.empty()) {
        aError = aCommand == kCommand_Scan ? "no folder or file given" : "no file given";
        return false;
    }
    if (aCommand == kCommand_Cover && aOptions.mFiles.size() > 1) {
        aError = "one file at a time";
        return false;
    }
    return true;
}

}  // namespace

unsigned DefaultScanJobs() {
    // The standard library returns 0 when it can't tell the number of threads; one job is used
    // then.
    unsigned count = std::thread::hardware_concurrency();
    if (count == 0) return 1;
    return count > kScanMaxJobs ? kScanMaxJobs : count;
}

// Fills aOptions as it goes, so after a false return it may hold part of the command line and
// should not be used. Parsing starts at 1, since aArgv[0] is not read as an argument. Files and
// options may be mixed, and files keep their order.
bool ParseCommandLine(CliCommand aCommand, int aArgc, char** aArgv, CliOptions& aOptions,
                      std::string& aError) {
    aOptions.mCommand = aCommand;
    bool onlyFiles = false;
    for (int i = 1; i < aArgc; ++i) {
        const char* arg = aArgv[i];
        // onlyFiles is tested first, so that after "--" an argument like "-x", or a second "--",
        // is a file.
        if (onlyFiles || IsOperand(aCommand, arg)) {
            // For probe an empty path is kept as a file like any other; scan and cover stop here.
            if (aCommand != kCommand_Probe && *arg == '\0') {
                aError = "an empty path was given";
                return false;
            }
            aOptions.mFiles.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            onlyFiles = true;
            continue;
        }
        // i goes in by reference: it comes back one higher when the value was a separate argument.
        if (!TakeOption(aCommand, aArgc, aArgv, i, aOptions, aError)) return false;
    }
    if (!CheckOperands(aCommand, aOptions, aError)) return false;
    // Only now is it known that no --jobs was given, as TakeJobs never stores 0.
    if (aCommand == kCommand_Scan && aOptions.mScan.mJobs == 0)
        aOptions.mScan.mJobs = DefaultScanJobs();
    return true;
}

bool ParseCommandLine(int aArgc, char** aArgv, CliOptions& aOptions, std::string& aError) {
    return ParseCommandLine(kCommand_Probe, aArgc, aArgv, aOptions, aError);
}

std::string TypeList() {
    std::string text;
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    char line[160];
    for (size_t i = 0; i < count; ++i) {
        // snprintf stays within the buffer by cutting: an entry that needs more than 159
        // characters would lose its end and the line feed, so the buffer must grow with the
        // longest extension list.
        std::snprintf(line, sizeof line, "%-8s %s\n", entries[i].mType, entries[i].mExtensions);
        text += line;
    }
    std::snprintf(line, sizeof line, "%-8s %s\n", kPlaylistProbeType, "m3u m3u8 (entry by entry)");
    return text + line;
}

std::string PropertyList() {
    std::string text;
    char line[200];
    for (size_t i = 0; i < kCliPropertyCount; ++i) {
        const CliProperty& property = kCliProperties[i];
        std::snprintf(line, sizeof line, "%-17s 0-%u  %s\n", property.mName, property.mMaximum,
                      property.mMeaning);
        text += line;
    }
    return text;
}

// To be called after a successful parse. The user's level is shifted by one so that it includes
// its own records: --log-level 1 sets 2, which lets levels 0 and 1 through, and 4 sets 5. 0 stays
// 0, so that not even records of level 0 come out.
void ApplyOptions(CliOptions& aOptions) {
    // A record of level L is emitted when L is below the framework's level.
    qvLog_SetLevel(aOptions.mLogLevel == 0 ? 0 : aOptions.mLogLevel + 1);
    // This points into aOptions' own string, so aOptions must outlive the use of mProbe, and
    // changing, copying or moving it calls for another ApplyOptions. nullptr stands for no forced
    // type.
    aOptions.mProbe.mForcedType =
        aOptions.mForcedType.empty() ? nullptr : aOptions.mForcedType.c_str();
}
