#include "tools/qvprobe/Probe.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "platform/streams/qvFileMediaStream.h"
#include "tools/qvprobe/JsonWriter.h"
#include "tools/qvprobe/PlaylistProbe.h"

namespace {

// Keys of the unsigned list keep one form whichever overload wrote them, so
// the variable-rate mark reads 4294967295 everywhere, never -1.
bool IsUnsignedKey(const char* aKey) {
    for (const char* const* key = aMediaInfoList_Uint32; *key; ++key) {
        if (std::strcmp(*key, aKey) == 0) return true;
    }
    return false;
}

void WriteValue(JsonWriter& aJson, const qvMediaInfo::Entry& aEntry) {
    switch (aEntry.mType) {
        case qvMediaInfo::kType_Int:
            if (IsUnsignedKey(aEntry.mKey)) {
                aJson.UInt(static_cast<uint32>(aEntry.mInt));
            } else {
                aJson.Int(aEntry.mInt);
            }
            break;
        case qvMediaInfo::kType_UInt32:
            aJson.UInt(aEntry.mUInt32);
            break;
        case qvMediaInfo::kType_UInt64:
            aJson.UInt(aEntry.mUInt64);
            break;
        case qvMediaInfo::kType_Float:
            aJson.Float(aEntry.mFloat);
            break;
        case qvMediaInfo::kType_String:
            aJson.String(aEntry.mString.Str());
            break;
    }
}

std::string ValueText(const qvMediaInfo::Entry& aEntry) {
    char text[64];
    switch (aEntry.mType) {
        case qvMediaInfo::kType_Int:
            if (IsUnsignedKey(aEntry.mKey)) {
                std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(aEntry.mInt));
            } else {
                std::snprintf(text, sizeof text, "%d", static_cast<int>(aEntry.mInt));
            }
            return text;
        case qvMediaInfo::kType_UInt32:
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(aEntry.mUInt32));
            return text;
        case qvMediaInfo::kType_UInt64:
            std::snprintf(text, sizeof text, "%llu",
                          static_cast<unsigned long long>(aEntry.mUInt64));
            return text;
        case qvMediaInfo::kType_Float:
            std::snprintf(text, sizeof text, "%.6g", static_cast<double>(aEntry.mFloat));
            return text;
        case qvMediaInfo::kType_String: {
            qvCString valid(aEntry.mString);
            valid.ValidateUTF8();
            return valid.Str();
        }
    }
    return std::string();
}

void DescribeFailure(const std::string& aPath, const ProbeOptions& aOptions,
                     ProbeOutcome& aOutcome) {
    JsonWriter json;
    json.BeginObject().Key("file").String(aPath).Key("error").String(aOutcome.mError);
    if (aOptions.mfStats && aOutcome.mStatus == kProbe_NotRecognised) AddProbeStats(json, aOutcome);
    json.EndObject();
    aOutcome.mJson = json.Text();
    qvCString path(aPath);
    path.ValidateUTF8();
    aOutcome.mText = path.Str() + ": " + aOutcome.mError + "\n";
}

void DescribeRecord(const std::string& aPath, const ProbeOptions& aOptions,
                    const qvMediaInfo& aInfo, const std::string& aDLNAInfo,
                    ProbeOutcome& aOutcome) {
    JsonWriter json;
    json.BeginObject().Key("file").String(aPath).Key("parser").String(aOutcome.mParser);
    json.Key("record").BeginObject();
    qvCString path(aPath);
    path.ValidateUTF8();
    std::string text = path.Str() + "\n  parser: " + aOutcome.mParser + "\n";
    for (const qvMediaInfo::Entry& entry : aInfo.GetEntries()) {
        json.Key(entry.mKey);
        WriteValue(json, entry);
        const char* name = qvInfoKeyName(entry.mKey);
        char line[96];
        std::snprintf(line, sizeof line, "  %-3s %-34s ", entry.mKey, name ? name : "");
        text += line + ValueText(entry) + "\n";
    }
    json.EndObject();
    if (aInfo.GetTrackNumber()) {
        json.Key("track").UInt(aInfo.GetTrackNumber());
        text += "  track: " + std::to_string(aInfo.GetTrackNumber()) + "\n";
    }
    if (aInfo.GetDiscNumber()) {
        json.Key("disc").UInt(aInfo.GetDiscNumber());
        text += "  disc: " + std::to_string(aInfo.GetDiscNumber()) + "\n";
    }
    if (aInfo.HasPicture()) {
        json.Key("picture").BeginObject();
        json.Key("mime").String(aInfo.mPictureMimeType.Str());
        json.Key("offset").UInt(aInfo.mPictureOffset);
        json.Key("size").UInt(aInfo.mPictureSize);
        json.EndObject();
        qvCString mime(aInfo.mPictureMimeType);
        mime.ValidateUTF8();
        text += "  picture: " + mime.Str() + " at offset " + std::to_string(aInfo.mPictureOffset) +
                ", " + std::to_string(aInfo.mPictureSize) + " bytes\n";
    }
    json.Key("protocolInfo").String(aDLNAInfo);
    if (aOptions.mfStats) {
        AddProbeStats(json, text, aOutcome);
    }
    json.EndObject();
    aOutcome.mJson = json.Text();
    aOutcome.mText = text;
}

}  // namespace

ProbeOutcome ProbeFile(const std::string& aPath, const ProbeOptions& aOptions) {
    if (IsPlaylistProbe(aPath, aOptions.mForcedType)) return ProbePlaylist(aPath, aOptions);
    ProbeOutcome outcome;
    qvFileMediaStream stream;
    int error = 0;
    if (!stream.Open(aPath.c_str(), &error)) {
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = std::strerror(error);
        DescribeFailure(aPath, aOptions, outcome);
        return outcome;
    }
    qvParseRequest request;
    request.mPath = aPath.c_str();
    request.mForcedType = aOptions.mForcedType;
    request.mProperties = const_cast<qvPropertyList*>(&aOptions.mProperties);
    request.mManager = const_cast<qvMediaParserManager*>(&aOptions.mManager);
    auto start = std::chrono::steady_clock::now();
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    auto end = std::chrono::steady_clock::now();
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    outcome.mMilliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.mBytesRead = stream.GetBytesRead();
    outcome.mReads = stream.GetReadCount();
    outcome.mSeeks = stream.GetSeekCount();
    if (!info) {
        outcome.mStatus = kProbe_NotRecognised;
        outcome.mError = "not recognised";
        DescribeFailure(aPath, aOptions, outcome);
        return outcome;
    }
    outcome.mStatus = kProbe_Recognised;
    outcome.mParser = result.mType.Str();
    outcome.mMimeType = info->GetCString(kqvInfo_MimeType).Str();
    outcome.mClassName = info->GetCString(kqvInfo_ClassName).Str();
    outcome.mProfile = info->GetCString(kqvInfo_DLNA).Str();
    DescribeRecord(aPath, aOptions, *info, result.mDLNAInfo.Str(), outcome);
    return outcome;
}

void AddProbeStats(JsonWriter& aJson, const ProbeOutcome& aOutcome) {
    aJson.Key("io").BeginObject();
    aJson.Key("bytesRead").UInt(aOutcome.mBytesRead);
    aJson.Key("reads").UInt(aOutcome.mReads);
    aJson.Key("seeks").UInt(aOutcome.mSeeks);
    aJson.EndObject();
    aJson.Key("ms").Float(aOutcome.mMilliseconds);
}

void AddProbeStats(JsonWriter& aJson, std::string& aText, const ProbeOutcome& aOutcome) {
    AddProbeStats(aJson, aOutcome);
    char stats[160];
    std::snprintf(stats, sizeof stats, "  io: %llu bytes in %llu reads, %llu seeks, %.3f ms\n",
                  static_cast<unsigned long long>(aOutcome.mBytesRead),
                  static_cast<unsigned long long>(aOutcome.mReads),
                  static_cast<unsigned long long>(aOutcome.mSeeks), aOutcome.mMilliseconds);
    aText += stats;
}
