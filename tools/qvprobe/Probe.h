// Probing one file: open it, let the registry pick a parser, and describe the
// outcome as a JSON line and as a readable table.
#pragma once

#include <string>

#include "platform/framework/qvMediaParserManager.h"
#include "platform/framework/qvPropertyList.h"

enum ProbeStatus {
    kProbe_Recognised = 0,
    kProbe_NotRecognised = 1,
    kProbe_Unreadable = 3,
};

struct ProbeOptions {
    const char* mForcedType = nullptr;
    qvPropertyList mProperties;
    qvMediaParserManager mManager;
    bool mfStats = false;
};

struct ProbeOutcome {
    ProbeStatus mStatus = kProbe_NotRecognised;
    std::string mJson;   // one line, without the line feed
    std::string mText;   // the readable table, ending in a line feed
    std::string mError;  // "not recognised" or the system's reason
    std::string mParser;
    std::string mMimeType;
    std::string mClassName;
    std::string mProfile;  // the "dl" value
    qvuint64 mBytesRead = 0;
    qvuint64 mReads = 0;
    qvuint64 mSeeks = 0;
    double mMilliseconds = 0;
};

ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions);

class JsonWriter;
// The "io" object and "ms" of --stats; the second form adds the text line too.
void AddProbeStats(JsonWriter& aJson, const ProbeOutcome& aOutcome);
void AddProbeStats(JsonWriter& aJson, std::string& aText, const ProbeOutcome& aOutcome);
