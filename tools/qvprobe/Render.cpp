/*
 * Writes what a probe found to a sink, as one JSON object a line or as readable text. A record or
 * a failure is a single call, built in full before it is written. A playlist is a sequence
 * instead: PlaylistBegin, PlaylistEntry for each entry, then PlaylistEnd, each writing its piece
 * at once. JsonRenderer keeps the open object and array in mPlaylist between those calls, so the
 * order is binding. TeeRenderer passes each call on to two renderers, and the helpers above them
 * format values, pictures, tags and paths.
 */
#include "tools/qvprobe/Render.h"

#include "playlist/M3UParser.h"
#include "tools/qvprobe/Cover.h"
#include "tools/qvprobe/HumanText.h"
#include "tools/qvprobe/JsonWriter.h"

namespace {

// Indexed by M3UParser::TagKind, so the order has to follow that enum. kXNone needs no name:
// WriteTag returns before the lookup.
const char* const sTagNames[] = {
    "EXT-X-VERSION",        "EXT-X-TARGETDURATION",    "EXT-X-KEY",         "EXT-X-STREAM-INF",
    "EXT-X-MEDIA-SEQUENCE", "EXT-X-PROGRAM-DATE-TIME", "EXT-X-ALLOW-CACHE", "EXT-X-ENDLIST",
};

// aKind alone says what aValue points to, so each cast has to match what ParseTags stores for that
// kind. The keys go into the "tag" object that WriteTag has opened.
void WriteTagValue(JsonWriter& aJson, M3UParser::TagKind aKind, void* aValue) {
    switch (aKind) {
        case M3UParser::kXVersion:
        case M3UParser::kXTargetDuration:
            aJson.Key("value").UInt(*static_cast<uint32*>(aValue));
            break;
        case M3UParser::kXKey: {
            const EncryptionInfo* key = static_cast<const EncryptionInfo*>(aValue);
            aJson.Key("method").UInt(key->mEncryptionMethod);
            // The URI and the IV are optional: a null one leaves its key out rather than writing
            // an empty string.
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

// The decoded HLS tag of an entry, beside its text.
void WriteTag(JsonWriter& aJson, const qvCString& aTags) {
    void* value = nullptr;
    M3UParser::TagKind kind = M3UParser::ParseTags(aTags, &value);
    if (kind == M3UParser::kXNone) return;
    aJson.Key("tag").BeginObject().Key("kind").String(sTagNames[kind]);
    // A tag without a value, such as EXT-X-ENDLIST, is told by its kind alone.
    if (value) WriteTagValue(aJson, kind, value);
    aJson.EndObject();
    // Has to come after the writing, which reads the value in place. The kind goes along because
    // the pointer carries no type.
    M3UParser::FreeTag(kind, value);
}

void WriteValue(JsonWriter& aJson, const ProbeValue& aValue) {
    switch (aValue.mKind) {
        case ProbeValue::kKind_Int:
            aJson.Int(aValue.mInt);
            break;
        case ProbeValue::kKind_UInt:
            aJson.UInt(aValue.mUInt);
            break;
        case ProbeValue::kKind_Float:
            aJson.Float(aValue.mFloat);
            break;
        case ProbeValue::kKind_String:
            aJson.String(aValue.mString);
            break;
    }
}

// The text view's counterpart of WriteValue. 64 bytes hold any 64-bit number, at most 20
// characters with its sign. Floats keep six significant digits, so 23.976024 becomes "23.976".
// Strings skip the buffer and can have any length.
std::string ValueText(const ProbeValue& aValue) {
    char text[64];
    switch (aValue.mKind) {
        case ProbeValue::kKind_Int:
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(aValue.mInt));
            return text;
        case ProbeValue::kKind_UInt:
            std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(aValue.mUInt));
            return text;
        case ProbeValue::kKind_Float:
            std::snprintf(text, sizeof text, "%.6g", aValue.mFloat);
            return text;
        case ProbeValue::kKind_String:
            return Printable(aValue.mString);
    }
    return std::string();
}

// Expects an object to be open in aJson and adds two keys to it: "io" with the counts, and "ms"
// beside it.
void WriteJsonStats(JsonWriter& aJson, const ProbeStats& aStats) {
    aJson.Key("io").BeginObject();
    aJson.Key("bytesRead").UInt(aStats.mBytesRead);
    aJson.Key("reads").UInt(aStats.mReads);
    aJson.Key("seeks").UInt(aStats.mSeeks);
    aJson.EndObject();
    aJson.Key("ms").Float(aStats.mMilliseconds);
}

std::string StatsText(const ProbeStats& aStats) {
    // Three 64-bit counts of up to 20 digits and the fixed words take 96 characters, which leaves
    // over 60 for the milliseconds. snprintf would cut a longer line, not overrun.
    char stats[160];
    std::snprintf(stats, sizeof stats, "  io: %llu bytes in %llu reads, %llu seeks, %.3f ms\n",
                  static_cast<unsigned long long>(aStats.mBytesRead),
                  static_cast<unsigned long long>(aStats.mReads),
                  static_cast<unsigned long long>(aStats.mSeeks), aStats.mMilliseconds);
    return stats;
}

// Nothing for stored bytes; else how the image is kept in them.
std::string EncodingText(const ProbeDescription& aDescription) {
    if (aDescription.mPictureEncoding == kCoverEncoding_Raw) return std::string();
    return " (" + std::string(CoverEncodingName(aDescription.mPictureEncoding)) +
           ", the image at byte " + std::to_string(aDescription.mPictureDataOffset) +
           " of the decoded block)";
}

// Picture types of ID3v2 APIC (ID3v2.4 4.14), which FLAC shares.
constexpr const char* kPictureTypeNames[] = {
    "other",
    "file icon",
    "other file icon",
    "front cover",
    "back cover",
    "leaflet page",
    "media",
    "lead artist",
    "artist",
    "conductor",
    "band",
    "composer",
    "lyricist",
    "recording location",
    "during recording",
    "during performance",
    "video capture",
    "bright coloured fish",
    "illustration",
    "band logotype",
    "publisher logotype",
};

void WriteJsonPictures(JsonWriter& aJson, const std::vector<ProbePicture>& aPictures) {
    aJson.Key("pictures").BeginArray();
    for (const ProbePicture& picture : aPictures) {
        aJson.BeginObject();
        constexpr size_t kTypes = sizeof kPictureTypeNames / sizeof kPictureTypeNames[0];
        // The table names types 0 to 20: type 3 gives "front cover", while 21 and above fall back
        // to "other", the name of type 0, instead of reading past the end.
        aJson.Key("type").String(picture.mType < kTypes ? kPictureTypeNames[picture.mType]
                                                        : "other");
        aJson.Key("mime").String(picture.mMime);
        aJson.Key("offset").UInt(picture.mOffset);
        aJson.Key("size").UInt(picture.mSize);
        aJson.Key("encoding").String(CoverEncodingName(picture.mEncoding));
        aJson.EndObject();
    }
    aJson.EndArray();
}

}  // namespace

// Works on a copy, so the caller's bytes stay as they are. The text view sends paths and strings
// taken from files through here before writing them.
std::string Printable(const std::string& aText) {
    qvCString valid(aText);
    valid.ValidateUTF8();
    return valid.Str();
}

// Standard Base64 with padding. Each three bytes form a 24-bit group that is cut into four 6-bit
// digits from the top: "Man" is 0x4D616E and gives "TWFu". Empty input gives an empty string.
std::string Base64(const std::string& aBytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the exact length
    // with padding.
    out.reserve((aBytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < aBytes.size(); i += 3) {
        // The step through uint8 matters where char is signed: a byte of 0x80 or more would
        // otherwise be sign-extended and set the bits of its neighbours.
        uint32 group = static_cast<uint32>(static_cast<uint8>(aBytes[i])) << 16 |
                       static_cast<uint32>(static_cast<uint8>(aBytes[i + 1])) << 8 |
                       static_cast<uint8>(aBytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(group >> shift) & 0x3F];
    }
    size_t left = aBytes.size() - i;
    if (left == 0) return out;
    // One or two bytes are left, and the missing ones count as zero bits. "M" gives "TQ==" and
    // "Ma" gives "TWE=": the third character is a digit only when there is a second byte.
    uint32 group = static_cast<uint32>(static_cast<uint8>(aBytes[i])) << 16;
    if (left == 2) group |= static_cast<uint32>(static_cast<uint8>(aBytes[i + 1])) << 8;
    out += kDigits[(group >> 18) & 0x3F];
    out += kDigits[(group >> 12) & 0x3F];
    out += left == 2 ? kDigits[(group >> 6) & 0x3F] : '=';
    out += '=';
    return out;
}

// JSON text has to be UTF-8, but a path can be any bytes. When it is not valid UTF-8, for instance
// with a lone 0xE9 from a Latin-1 name, the exact bytes are added in Base64 under aRawKey, so a
// reader can still find the file. The presence of that key is the sign that aKey is not exact.
void WriteJsonPath(JsonWriter& aJson, const char* aKey, const char* aRawKey,
                   const std::string& aPath) {
    aJson.Key(aKey).String(aPath);
    if (!qvCString::IsValidUTF8(aPath.data(), aPath.size()))
        aJson.Key(aRawKey).String(Base64(aPath));
}

// Ends the object's line. The line feed is what separates one file's output from the next, so it
// is written here and not after a playlist's pieces.
void JsonRenderer::Line(JsonWriter& aJson) {
    mOut.Write(aJson.Take());
    mOut.Write("\n", 1);
}

// Built in a local writer and written only at the end, so an exception on the way leaves no half
// line in the sink, and a failure can still be written as a line of its own.
void JsonRenderer::Record(const std::string& aPath, const ProbeDescription& aDescription,
                          const ProbeStats* aStats) {
    JsonWriter json;
    json.BeginObject();
    WriteJsonPath(json, "file", "filePath", aPath);
    if (aDescription.mfFileFacts) {
        json.Key("size").UInt(aDescription.mFileSize);
        json.Key("mtime").Int(aDescription.mModified);
    }
    json.Key("parser").String(aDescription.mParser);
    // The values have an object of their own, so their keys cannot clash with "file", "parser" and
    // the others around it.
    json.Key("record").BeginObject();
    for (const ProbeValue& value : aDescription.mValues) {
        json.Key(value.mKey.c_str());
        WriteValue(json, value);
    }
    json.EndObject();
    // Zero stands for no number, so the key is left out.
    if (aDescription.mTrack) json.Key("track").UInt(aDescription.mTrack);
    if (aDescription.mDisc) json.Key("disc").UInt(aDescription.mDisc);
    if (aDescription.mfPicture) {
        json.Key("picture").BeginObject();
        json.Key("mime").String(aDescription.mPictureMime);
        json.Key("offset").UInt(aDescription.mPictureOffset);
        json.Key("size").UInt(aDescription.mPictureSize);
        json.Key("encoding").String(CoverEncodingName(aDescription.mPictureEncoding));
        json.Key("dataOffset").UInt(aDescription.mPictureDataOffset);
        json.EndObject();
    }
    if (!aDescription.mPictures.empty()) WriteJsonPictures(json, aDescription.mPictures);
    json.Key("protocolInfo").String(aDescription.mProtocolInfo);
    WriteJsonSubtitles(json, aDescription.mSubtitles);
    WriteJsonSubtitleFiles(json, aDescription.mSubtitleFiles);
    if (aStats) WriteJsonStats(json, *aStats);
    json.EndObject();
    Line(json);
}

// A failure has "error" where a record has "parser" and "record", which is how a reader tells the
// lines apart. It keeps the stats when given, unlike the text view.
void JsonRenderer::Failure(const std::string& aPath, const std::string& aError,
                           const ProbeStats* aStats) {
    JsonWriter json;
    json.BeginObject();
    WriteJsonPath(json, "file", "filePath", aPath);
    json.Key("error").String(aError);
    if (aStats) WriteJsonStats(json, *aStats);
    json.EndObject();
    Line(json);
}

// A fresh writer drops whatever state an earlier playlist left. The object and its "entries" array
// stay open on return; PlaylistEnd closes them.
void JsonRenderer::PlaylistBegin(const std::string& aPath, const char* aParser) {
    mPlaylist = JsonWriter();
    mPlaylist.BeginObject();
    WriteJsonPath(mPlaylist, "file", "filePath", aPath);
    mPlaylist.Key("parser").String(aParser);
    mPlaylist.Key("entries").BeginArray();
    mOut.Write(mPlaylist.Take());
}

// Adds one element to the array opened by PlaylistBegin and writes it at once, so a long playlist
// is not gathered in memory. No line feed follows: the whole playlist is one line.
void JsonRenderer::PlaylistEntry(const PlaylistParserEntry& aEntry) {
    JsonWriter& json = mPlaylist;
    json.BeginObject();
    json.Key("index").UInt(aEntry.mRelativeEntryIndex);
    json.Key("title").String(aEntry.mTitle.Str());
    WriteJsonPath(json, "uri", "uriPath", aEntry.mURI.Str());
    json.Key("duration").UInt(aEntry.mDuration);
    json.Key("pos").UInt(aEntry.mStreamPos);
    json.Key("nextPos").UInt(aEntry.mNextEntryStreamPos);
    json.Key("tags").String(aEntry.mSpecificTags.Str());
    // The raw text is kept in "tags" in any case; the decoded "tag" joins it only if ParseTags
    // knows the tag.
    if (!aEntry.mSpecificTags.IsEmpty()) WriteTag(json, aEntry.mSpecificTags);
    json.EndObject();
    mOut.Write(json.Take());
}

// The count is ignored, as the array already shows it. An error comes after the entries, so a
// playlist that broke off midway still has those read before, in a complete object.
void JsonRenderer::PlaylistEnd(qvuint64, const std::string& aError, const ProbeStats* aStats) {
    mPlaylist.EndArray();
    if (!aError.empty()) mPlaylist.Key("error").String(aError);
    if (aStats) WriteJsonStats(mPlaylist, *aStats);
    mPlaylist.EndObject();
    Line(mPlaylist);
}

// Puts a blank line between two blocks, none before the first and none in the keys view. The flag
// is tested before it is set, so each block has to call this once, before its own output.
void TextRenderer::Separate() {
    if (mfWritten && !mfKeys) mOut.Write("\n", 1);
    mfWritten = true;
}

void TextRenderer::Record(const std::string& aPath, const ProbeDescription& aDescription,
                          const ProbeStats* aStats) {
    Separate();
    // The default view leaves the layout to HumanText; the rest of the method is the keys view.
    if (!mfKeys) {
        mOut.Write(HumanText(aPath, aDescription) + SubtitleFilesText(aDescription.mSubtitleFiles) +
                   (aStats ? StatsText(*aStats) : ""));
        return;
    }
    std::string text = Printable(aPath) + "\n  parser: " + aDescription.mParser + "\n";
    for (const ProbeValue& value : aDescription.mValues) {
        char line[96];
        // The key and name are padded into columns, 41 characters when both fit. A longer name is
        // cut at the buffer's end, but the value is appended outside it and stays whole. A null
        // name still fills its column, so the values stay aligned.
        std::snprintf(line, sizeof line, "  %-3s %-34s ", value.mKey.c_str(),
                      value.mName ? value.mName : "");
        text += line + ValueText(value) + "\n";
    }
    if (aDescription.mTrack) text += "  track: " + std::to_string(aDescription.mTrack) + "\n";
    if (aDescription.mDisc) text += "  disc: " + std::to_string(aDescription.mDisc) + "\n";
    if (aDescription.mfPicture) {
        text += "  picture: " + Printable(aDescription.mPictureMime) + " at offset " +
                std::to_string(aDescription.mPictureOffset) + ", " +
                std::to_string(aDescription.mPictureSize) + " bytes" + EncodingText(aDescription) +
                "\n";
    }
    text += SubtitleFilesText(aDescription.mSubtitleFiles);
    if (aStats) text += StatsText(*aStats);
    mOut.Write(text);
}

// The stats are left out on purpose of the signature: the parameter has no name, and a failure
// stays one line.
void TextRenderer::Failure(const std::string& aPath, const std::string& aError, const ProbeStats*) {
    Separate();
    mOut.Write(Printable(aPath) + ": " + aError + "\n");
}

void TextRenderer::PlaylistBegin(const std::string& aPath, const char* aParser) {
    Separate();
    mOut.Write(Printable(aPath) + "\n  parser: " + aParser + "\n");
}

// The index is the entry's own, not a count kept here. Title and tags appear only when there are
// any, while duration and byte range are on each entry's second line.
void TextRenderer::PlaylistEntry(const PlaylistParserEntry& aEntry) {
    std::string text = "  [" + std::to_string(aEntry.mRelativeEntryIndex) + "] " +
                       Printable(aEntry.mURI.Str()) + "\n      ";
    if (!aEntry.mTitle.IsEmpty()) text += "title \"" + Printable(aEntry.mTitle.Str()) + "\", ";
    text += "duration " + std::to_string(aEntry.mDuration) + " s, bytes " +
            std::to_string(aEntry.mStreamPos) + "-" + std::to_string(aEntry.mNextEntryStreamPos);
    if (!aEntry.mSpecificTags.IsEmpty()) text += ", tags " + Printable(aEntry.mSpecificTags.Str());
    text += "\n";
    mOut.Write(text);
}

void TextRenderer::PlaylistEnd(qvuint64 aCount, const std::string& aError,
                               const ProbeStats* aStats) {
    // The count follows the entries: they are written as they are read.
    std::string text = "  entries: " + std::to_string(aCount) + "\n";
    // Together with the count above, this shows how many entries were read before the error.
    if (!aError.empty()) text += "  error: " + aError + "\n";
    if (aStats) text += StatsText(*aStats);
    mOut.Write(text);
}

// Both get the same arguments, mFirst before mSecond. An exception from the first keeps the call
// from reaching the second.
void TeeRenderer::Record(const std::string& aPath, const ProbeDescription& aDescription,
                         const ProbeStats* aStats) {
    mFirst.Record(aPath, aDescription, aStats);
    mSecond.Record(aPath, aDescription, aStats);
}

void TeeRenderer::Failure(const std::string& aPath, const std::string& aError,
                          const ProbeStats* aStats) {
    mFirst.Failure(aPath, aError, aStats);
    mSecond.Failure(aPath, aError, aStats);
}

void TeeRenderer::PlaylistBegin(const std::string& aPath, const char* aParser) {
    mFirst.PlaylistBegin(aPath, aParser);
    mSecond.PlaylistBegin(aPath, aParser);
}

void TeeRenderer::PlaylistEntry(const PlaylistParserEntry& aEntry) {
    mFirst.PlaylistEntry(aEntry);
    mSecond.PlaylistEntry(aEntry);
}

// Both need the end call: JsonRenderer closes its array and line here, and TextRenderer writes the
// count.
void TeeRenderer::PlaylistEnd(qvuint64 aCount, const std::string& aError,
                              const ProbeStats* aStats) {
    mFirst.PlaylistEnd(aCount, aError, aStats);
    mSecond.PlaylistEnd(aCount, aError, aStats);
}
