// M3U, extended M3U and HTTP Live Streaming playlists, read line by line and
// handed entry by entry to a callback, with the stream positions needed to
// find an entry again; ParseTags decodes one HLS tag line.
#pragma once

#include "platform/framework/PlaylistParser.h"
#include "platform/util/qvExport.h"
#include "playlist/TextLineParser.h"

// Decoded "#EXT-X-KEY:" line; owns its strings.
struct QV_EXPORT EncryptionInfo {
    EncryptionInfo() = default;
    ~EncryptionInfo();
    EncryptionInfo(const EncryptionInfo&) = delete;
    EncryptionInfo& operator=(const EncryptionInfo&) = delete;

    uint32 mEncryptionMethod = 0;  // 0 none, 1 AES-128
    qvCString* mEncryptionKeyURI = nullptr;
    qvCString* mIV = nullptr;  // hexadecimal digits, without the 0x
};

// Decoded "#EXT-X-STREAM-INF:" line; owns its string.
struct QV_EXPORT StreamInformation {
    StreamInformation() = default;
    ~StreamInformation();
    StreamInformation(const StreamInformation&) = delete;
    StreamInformation& operator=(const StreamInformation&) = delete;

    int32 mProgramId = 0;
    uint32 mBandwidth = 0;
    qvCString* mCodecs = nullptr;
    int32 mResX = 0;
    int32 mResY = 0;
};

class QV_EXPORT M3UParser : public PlaylistParser, public TextLineParser {
  public:
    // What ParseTags stores for each kind: kXVersion, kXTargetDuration a
    // uint32; kXKey an EncryptionInfo; kXStreamInf a StreamInformation;
    // kXMediaSequence a qvCString; kXProgramDateTime a zero-terminated char
    // array; kXAllowCache, kXEndlist one uint8. FreeTag releases any of them.
    enum TagKind {
        kXNone = -1,
        kXVersion = 0,
        kXTargetDuration = 1,
        kXKey = 2,
        kXStreamInf = 3,
        kXMediaSequence = 4,
        kXProgramDateTime = 5,
        kXAllowCache = 6,
        kXEndlist = 7,
    };
    enum Format {
        kFormat_Undetermined = 0,
        kFormat_M3U = 1,
        kFormat_EXTM3U = 2,
        kFormat_V3M3U = 3,
    };

    static constexpr const char* kMimeType = "audio/x-mpegurl";
    static constexpr const char* kTagEntryURI = "SpecificsTags";

    explicit M3UParser(qvStream* aStream);
    M3UParser(qvStream* aStream, const char* aMimeType);
    ~M3UParser() override = default;

    static PlaylistParser* Create(qvStream* aStream);
    static void RegisterTo(PlaylistParserFactory* aFactory);

    bool SeekBytes(qvuint64 const& aPosition) override;
    void ParseAll(PlaylistParserCallback aCallback, void* aUserData) override;

    // The kind of an HLS tag line; for a known kind a new decoded value goes
    // to *aResult (when aResult is given), owned by the caller.
    static TagKind ParseTags(qvCString aLine, void** aResult);
    static void FreeTag(TagKind aKind, void* aValue);

    Format GetFormat() const { return mFormat; }

  private:
    bool HandleLine(const char* aRaw, PlaylistParserEntry& aEntry, PlaylistParserCallback aCallback,
                    void* aUserData);
    bool HandleTagLine(const char* aLine, PlaylistParserEntry& aEntry,
                       PlaylistParserCallback aCallback, void* aUserData);
    bool HandleURILine(const char* aLine, PlaylistParserEntry& aEntry,
                       PlaylistParserCallback aCallback, void* aUserData);
    void DetectFormat(const char* aLine);
    void ReadExtInf(const char* aLine, PlaylistParserEntry& aEntry) const;

    Format mFormat = kFormat_Undetermined;
};
