// Probing one file: open it, let the registry pick a parser, gather what it
// found as one list of values, and hand it to a renderer (JSON or text).
#pragma once

#include <string>

#include "platform/framework/qvMediaParserManager.h"
#include "platform/framework/qvPropertyList.h"
#include "tools/qvprobe/Render.h"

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
    // A record's line carries the file's "size" and "mtime" (a scan's do).
    bool mfFileFacts = false;
};

// What the caller of a probe needs beyond the rendered output: the status
// and the few values a scan counts.
struct ProbeOutcome : ProbeStats {
    ProbeStatus mStatus = kProbe_NotRecognised;
    std::string mError;  // "not recognised" or the system's reason
    std::string mParser;
    std::string mMimeType;
    std::string mClassName;
    std::string mProfile;  // the "dl" value
    std::string mVideoCodec;
    std::string mAudioCodec;
    // The main values a collection index keeps beside the line.
    qvuint64 mDurationMs = 0;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    std::string mTitle;
    std::string mArtist;
    std::string mAlbum;
    // Filled by the two-argument ProbeFile only.
    std::string mJson;  // one line, without the line feed
    std::string mText;  // the readable table, ending in a line feed
};

// Renders the file's description as it is gathered.
ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions,
                       ProbeRenderer& aRenderer);
// ProbeFile, with a failure of the tool itself (memory running out on a
// hostile file, say) told as this file's failure instead of ending the run.
ProbeOutcome ProbeFileSafely(const std::string& aPath, const ProbeOptions& aOptions,
                             ProbeRenderer& aRenderer);
// Inside a catch block: the reason given for the exception being handled.
std::string ToolFailureReason();
// Renders aReason as the file's failure and returns the outcome that says so.
ProbeOutcome ToolFailure(const std::string& aPath, const std::string& aReason,
                         ProbeRenderer& aRenderer);
// The same, with both renderings kept in the outcome (for tests and small files).
ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions);

// The reason given for a path that names something other than a regular
// file or a folder ("not a regular file (FIFO)"), or nullptr.
const char* SpecialFileReason(mode_t aMode);
