#include "tools/qvprobe/PlaylistProbe.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/streams/qvFileStream.h"
#include "platform/util/qvPathName.h"
#include "playlist/M3UParser.h"
#include "tools/qvprobe/JsonWriter.h"

namespace {

const char* const sTagNames[] = {
    "EXT-X-VERSION",        "EXT-X-TARGETDURATION",    "EXT-X-KEY",         "EXT-X-STREAM-INF",
    "EXT-X-MEDIA-SEQUENCE", "EXT-X-PROGRAM-DATE-TIME", "EXT-X-ALLOW-CACHE", "EXT-X-ENDLIST",
};

std::string Printable(const qvCString& aText) {
    qvCString valid(aText);
    valid.ValidateUTF8();
    return valid.Str();
}

void WriteTagValue(JsonWriter& aJson, M3UParser::TagKind aKind, void* aValue) {
    switch (aKind) {
        case M3UParser::kXVersion:
        case M3UParser::kXTargetDuration:
            aJson.Key("value").UInt(*static_cast<uint32*>(aValue));
            break;
        case M3UParser::kXKey: {
            const EncryptionInfo* key = static_cast<const EncryptionInfo*>(aValue);
            aJson.Key("method").UInt(key->mEncryptionMethod);
            if (key->mEncryptionKeyURI) aJson.Key("uri").String(key->mEncryptionKeyURI->Str());
            if (key->mIV) aJson.Key("iv").String(key->mIV->Str());
            break;
        }
        case M3UParser::kXStreamInf: {
            const StreamInformation* info = static_cast<const StreamInformation*>(aValue);
            aJson.Key("programId").Int(info->mProgramId);
            aJson.Key("bandwidth").UInt(info->mBandwidth);
            if (info->mCodecs) aJson.Key("codecs").String(info->mCodecs->Str());
            aJson.Key("resX").Int(info->mResX);
            aJson.Key("resY").Int(info->mResY);
            break;
        }
        case M3UParser::kXMediaSequence:
            aJson.Key("value").String(static_cast<const qvCString*>(aValue)->Str());
            break;
        case M3UParser::kXProgramDateTime:
            aJson.Key("value").String(static_cast<const char*>(aValue));
            break;
        case M3UParser::kXAllowCache:
            aJson.Key("value").Bool(*static_cast<const uint8*>(aValue) != 0);
            break;
        case M3UParser::kXEndlist:
        case M3UParser::kXNone:
            break;
    }
}

void WriteTag(JsonWriter& aJson, const qvCString& aTags) {
    void* value = nullptr;
    M3UParser::TagKind kind = M3UParser::ParseTags(aTags, &value);
    if (kind == M3UParser::kXNone) return;
    aJson.Key("tag").BeginObject().Key("kind").String(sTagNames[kind]);
    if (value) WriteTagValue(aJson, kind, value);
    aJson.EndObject();
    M3UParser::FreeTag(kind, value);
}

struct EntryWriter {
    JsonWriter mJson;
    std::string mText;
    qvuint64 mCount = 0;
};

bool WriteEntry(PlaylistParserEntry* aEntry, void* aUserData) {
    EntryWriter* writer = static_cast<EntryWriter*>(aUserData);
    JsonWriter& json = writer->mJson;
    json.BeginObject();
    json.Key("index").UInt(aEntry->mRelativeEntryIndex);
    json.Key("title").String(aEntry->mTitle.Str());
    json.Key("uri").String(aEntry->mURI.Str());
    json.Key("duration").UInt(aEntry->mDuration);
    json.Key("pos").UInt(aEntry->mStreamPos);
    json.Key("nextPos").UInt(aEntry->mNextEntryStreamPos);
    json.Key("tags").String(aEntry->mSpecificTags.Str());
    if (!aEntry->mSpecificTags.IsEmpty()) WriteTag(json, aEntry->mSpecificTags);
    json.EndObject();

    std::string& text = writer->mText;
    text +=
        "  [" + std::to_string(aEntry->mRelativeEntryIndex) + "] " + Printable(aEntry->mURI) + "\n";
    text += "      ";
    if (!aEntry->mTitle.IsEmpty()) text += "title \"" + Printable(aEntry->mTitle) + "\", ";
    text += "duration " + std::to_string(aEntry->mDuration) + " s, bytes " +
            std::to_string(aEntry->mStreamPos) + "-" + std::to_string(aEntry->mNextEntryStreamPos);
    if (!aEntry->mSpecificTags.IsEmpty()) text += ", tags " + Printable(aEntry->mSpecificTags);
    text += "\n";
    ++writer->mCount;
    return false;
}

}  // namespace

bool IsPlaylistProbe(const std::string& aPath, const char* aForcedType) {
    if (aForcedType) return std::strcmp(aForcedType, kPlaylistProbeType) == 0;
    qvCString extension = qvPathName(aPath.c_str()).GetExtension().Lower();
    return extension == "m3u" || extension == "m3u8";
}

ProbeOutcome ProbePlaylist(const std::string& aPath, const ProbeOptions& aOptions) {
    ProbeOutcome outcome;
    const std::string shownPath = Printable(aPath);
    qvFileStream stream;
    int error = 0;
    if (!stream.Open(aPath.c_str(), &error)) {
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = std::strerror(error);
        JsonWriter json;
        json.BeginObject()
            .Key("file")
            .String(aPath)
            .Key("error")
            .String(outcome.mError)
            .EndObject();
        outcome.mJson = json.Text();
        outcome.mText = shownPath + ": " + outcome.mError + "\n";
        return outcome;
    }
    PlaylistParserFactory factory;
    M3UParser::RegisterTo(&factory);
    std::unique_ptr<PlaylistParser> parser(
        factory.CreateForMimeType(M3UParser::kMimeType, &stream));
    EntryWriter writer;
    JsonWriter& json = writer.mJson;
    json.BeginObject().Key("file").String(aPath).Key("parser").String(kPlaylistProbeType);
    json.Key("entries").BeginArray();
    auto start = std::chrono::steady_clock::now();
    if (parser) parser->ParseAll(WriteEntry, &writer);
    auto end = std::chrono::steady_clock::now();
    json.EndArray();
    outcome.mMilliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.mBytesRead = stream.GetBytesRead();
    outcome.mReads = stream.GetReadCount();
    outcome.mSeeks = stream.GetSeekCount();
    outcome.mParser = kPlaylistProbeType;
    outcome.mMimeType = M3UParser::kMimeType;
    outcome.mStatus = kProbe_Recognised;
    std::string text = shownPath + "\n  parser: " + kPlaylistProbeType +
                       "\n  entries: " + std::to_string(writer.mCount) + "\n" + writer.mText;
    const M3UParser* m3u = static_cast<const M3UParser*>(parser.get());
    if (!m3u || m3u->GotError()) {
        // The entries read before the failure are still shown.
        outcome.mStatus = kProbe_Unreadable;
        outcome.mError = "read error";
        json.Key("error").String(outcome.mError);
        text += "  error: " + outcome.mError + "\n";
    }
    if (aOptions.mfStats) AddProbeStats(json, text, outcome);
    json.EndObject();
    outcome.mJson = json.Text();
    outcome.mText = text;
    return outcome;
}
