#include "containers/asf/WMParser.h"

#include <algorithm>
#include <cstring>

#include "containers/asf/qvAsfGuids.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvLanguage.h"
#include "frame/qvNumeric.h"
#include "frame/qvStreamWindow.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBase64.h"
#include "platform/util/qvMemory.h"
#include "platform/util/qvUTF.h"

#define kqvMimeType_WMA "audio/x-ms-wma"
#define kqvMimeType_WMV "video/x-ms-wmv"

namespace {

// The highest 32-bit value, which no match can have, as the buffer is cut to kMaxHeaderRead and a
// GUID needs 16 bytes.
constexpr uint32 kNotFound = 0xFFFFFFFFu;
constexpr uint32 kObjectHeaderSize = 24;  // GUID and 64-bit size

// Distances from the match of each object's GUID (ASF 01.20.05 sections
// 3.2, 3.3, 3.10, 3.11, 3.14, 4.1; stream types section 3.3 with the
// WAVEFORMATEX and BITMAPINFOHEADER type-specific data).
enum : uint32 {
    kFile_PlayDuration = 64,
    kFile_Preroll = 80,
    kFile_FixedSize = 104,
    kContent_TitleLength = 24,
    kContent_AuthorLength = 26,
    kContent_Strings = 34,
    kStream_Flags = 48,
    kAudio_FormatTag = 54,
    kAudio_Channels = 56,
    kAudio_SamplingRate = 58,
    kAudio_BytesPerSecond = 62,
    kAudio_BitsPerSample = 68,
    kVideo_Width = 69,
    kVideo_Height = 73,
    kVideo_BitCount = 79,
    kVideo_Compression = 81,
    kExtStream_DataBitrate = 40,
    kExtStream_AlternateDataBitrate = 52,
    kExtStream_StreamNumber = 72,
    kExtStream_LanguageIndex = 74,
    kExtStream_AvgTimePerFrame = 76,
    kExtContent_Count = 24,
    kExtContent_Attributes = 26,
    kEncryption_SecretLength = 24,
    kExtEncryption_DataLength = 24,
    kStreamNumberMask = 0x7F,
    kFile_Flags = 88,
    kFile_MinPacketSize = 92,
    kFile_MaxPacketSize = 96,
    kLanguageList_Count = 24,
    kLanguageList_Records = 26,
    kDataObject_FirstPacket = 50,
};

// Language List Object (ASF 01.20.05 4.6) and Data Object (5.1).
// 7C4346A9-EFE0-4BFC-B229-393EDE415C85
constexpr qvAsfGuid kLanguageListGuid = {
    0x7C4346A9, 0xEFE0, 0x4BFC, {0xB2, 0x29, 0x39, 0x3E, 0xDE, 0x41, 0x5C, 0x85}};
// 75B22636-668E-11CF-A6D9-00AA0062CE6C
constexpr qvAsfGuid kDataObjectGuid = {
    0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};

// Caps on what one header may make us gather: stream numbers run to 127
// (ASF 01.20.05 3.3), languages are kept up to this many.
constexpr uint32 kMaxStreamObjects = 128;
constexpr uint32 kMaxLanguages = 32;
// A data packet larger than this is not believed (ASF 01.20.05 5.2 packets
// are at most a few tens of kilobytes).
constexpr uint32 kMaxPacketSize = 65536;
// The framing of a stream saved from an MMS/HTTP session: each data packet
// follows a 12-byte "$D" chunk header.
constexpr uint32 kStreamChunkHeaderSize = 12;

enum : uint16 {
    kAttr_String = 0,
    kAttr_Bytes = 1,
    kAttr_Bool = 2,
    kAttr_DWord = 3,
    kAttr_Word = 5,
};

// Picture types recorded as the cover (ID3v2 APIC types): other, front
// cover, and a band or artist logotype.
constexpr uint8 kCoverTypes[] = {0, 3, 18};

// What the header says, gathered before the record is written.
struct WMFacts {
    bool mfDuration = false;
    uint32 mDuration = 0;
    qvCString mTitle, mCreator, mAlbum, mGenre;
    qvCString mAlbumArtist;
    bool mfCompilation = false;
    bool mfAudio = false;
    uint16 mFormatTag = 0, mChannels = 0, mBitsPerSample = 0;
    uint32 mSamplingRate = 0, mBytesPerSecond = 0;
    uint32 mAudioStream = 0;
    bool mfVideo = false;
    uint32 mWidth = 0, mHeight = 0;
    uint16 mBitCount = 0;
    qvCString mCompression;
    uint32 mVideoStream = 0;
    bool mfAudioRate = false, mfVideoRate = false;
    uint32 mAudioRate = 0, mAudioMax = 0, mVideoRate = 0, mVideoMax = 0;
    float mFrameRate = 0;
    bool mfTrack = false, mfDisc = false;
    uint16 mTrack = 0, mDisc = 0;
    qvCString mDate;
    bool mfPicture = false;
    qvCString mPictureMime;
    qvuint64 mPictureOffset = 0;
    uint32 mPictureSize = 0;
    std::vector<qvMediaPicture> mPictures;  // every WM/Picture
    bool mfProtected = false;
    qvCString mEncryptionData;
    // The audio streams after the first, and every stream's language.
    struct Audio {
        uint32 mStream;
        uint16 mFormatTag, mChannels, mBitsPerSample;
        uint32 mSamplingRate, mBytesPerSecond;
        bool mfRate;
        uint32 mRate;
    };
    Audio mOtherAudio[kqvAudioMaxTrack - 1] = {};
    uint32 mAudioCount = 0;
    char mLanguages[kMaxLanguages][4] = {};
    uint32 mLanguageCount = 0;
    // Language List indexes of the first audio stream and of the others.
    uint32 mAudioLanguage = kNotFound;
    uint32 mOtherAudioLanguage[kqvAudioMaxTrack - 1] = {};
};

// One search over the header buffer: first match of aGuid at a position in
// [aFrom, aLast].
uint32 Search(const qvByteCursor& aBuffer, const qvAsfGuid& aGuid, uint32 aFrom, uint32 aLast) {
    uint8 bytes[kqvAsfGuidSize];
    qvAsfGuid_Bytes(aGuid, bytes);
    // Must precede the subtraction below, which would wrap for a shorter buffer.
    if (aBuffer.Size() < kqvAsfGuidSize) return kNotFound;
    // Keeps the 16-byte compare inside the buffer: with 100 bytes the last position tried is 84,
    // even if the caller asked for more.
    aLast = static_cast<uint32>(std::min<qvuint64>(aLast, aBuffer.Size() - kqvAsfGuidSize));
    const uint8* data = aBuffer.Data();
    for (uint32 at = aFrom; at <= aLast && at != kNotFound; ++at) {
        // memchr jumps to the next place where the GUID's first byte occurs, and the full compare
        // runs just there. The count includes aLast itself, hence the + 1.
        const void* hit = std::memchr(data + at, bytes[0], aLast - at + 1);
        if (!hit) return kNotFound;
        at = static_cast<uint32>(static_cast<const uint8*>(hit) - data);
        if (std::memcmp(data + at, bytes, kqvAsfGuidSize) == 0) return at;
    }
    return kNotFound;
}

// An object found by its GUID: a cursor over its bytes, cut to its declared
// size when that size is plausible (its own header at least, and inside the
// buffer), else to the buffer; mAt is the match inside it (24 for a stream
// type GUID, 0 for an object GUID); mLimit is the search bound L relative to
// the cursor.
struct Found {
    qvByteCursor mBytes;
    uint32 mAt = 0;
    uint32 mLimit = 0;

    bool Seek(uint32 aField) { return mBytes.SeekTo(mAt + aField); }
    // A failed read gives 0, the same as a stored zero, so callers read a group of fields and then
    // ask mBytes.Ok() before they trust them.
    uint16 U16(uint32 aField) {
        uint16 value = 0;
        return Seek(aField) && mBytes.LE16(value) ? value : 0;
    }
    uint32 U32(uint32 aField) {
        uint32 value = 0;
        return Seek(aField) && mBytes.LE32(value) ? value : 0;
    }
    qvuint64 U64(uint32 aField) {
        qvuint64 value = 0;
        return Seek(aField) && mBytes.LE64(value) ? value : 0;
    }
};

// aGuidAt is how far into its object the matched GUID lies. A stream type GUID matched at 324 with
// aGuidAt 24 gives an object starting at 300 and mAt 24; a match too near the buffer's start to
// step back is taken as the start itself.
Found ObjectAt(const qvByteCursor& aBuffer, uint32 aMatch, uint32 aLast, uint32 aGuidAt) {
    Found found;
    uint32 start = aMatch >= aGuidAt ? aMatch - aGuidAt : aMatch;
    found.mAt = aMatch - start;
    qvByteCursor rest = aBuffer;
    qvuint64 size = 0;
    uint32 available = static_cast<uint32>(aBuffer.Size() - start);
    uint32 length = available;
    // With 5000 bytes left, a declared size of 120 cuts the object to 120, while 10 (less than its
    // own header) or 9000 (past the buffer) leaves it at 5000. A damaged size thus costs the exact
    // boundary but not the object's fields.
    if (rest.SeekTo(start + kqvAsfGuidSize) && rest.LE64(size) && size >= kObjectHeaderSize &&
        size <= available)
        length = static_cast<uint32>(size);
    rest = aBuffer;
    if (!rest.SeekTo(start) || !rest.Sub(length, found.mBytes)) found.mBytes = qvByteCursor();
    found.mLimit = aLast >= start ? aLast - start : 0;
    return found;
}

class HeaderDecoder {
  public:
    // The buffer must hold at least kSearchTail bytes or mLast wraps; Read checks this first. The
    // decoder keeps a reference, so the buffer must outlive it.
    explicit HeaderDecoder(const qvByteCursor& aBuffer)
        : mBuffer(aBuffer), mLast(static_cast<uint32>(aBuffer.Size() - WMParser::kSearchTail)) {}

    bool Decode(WMFacts& aFacts) {
        if (Search(mBuffer, kqvAsfGuids[kqvAsf_HeaderObject], 0, mLast) == kNotFound) return false;
        FileProperties(aFacts);
        ContentDescription(aFacts);
        AudioStream(aFacts);
        OtherAudioStreams(aFacts);
        VideoStream(aFacts);
        LanguageList(aFacts);
        ExtendedStreams(aFacts);
        ExtendedContent(aFacts);
        ContentEncryption(aFacts);
        ExtendedContentEncryption(aFacts);
        return true;
    }

  private:
    // Records the match in mMatch for Within and for the loop in ExtendedStreams. When nothing is
    // found, aOut and mMatch keep their old values.
    bool Find(qvAsfObject aObject, Found& aOut, uint32 aFrom = 0, uint32 aGuidAt = 0) {
        uint32 at = Search(mBuffer, kqvAsfGuids[aObject], aFrom, mLast);
        if (at == kNotFound) return false;
        aOut = ObjectAt(mBuffer, at, mLast, aGuidAt);
        mMatch = at;
        return true;
    }
    // The last match's fixed part ends at or before the search bound L.
    bool Within(uint32 aSpan) const { return qvuint64(mMatch) + aSpan <= mLast; }

    void FileProperties(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_FilePropertiesObject, o) || !Within(kFile_FixedSize)) return;
        qvuint64 duration = o.U64(kFile_PlayDuration) / 10000;  // 100 ns to ms
        qvuint64 preroll = o.U64(kFile_Preroll);
        // The play duration includes the preroll, so a value no longer than the preroll holds no
        // playing time, and subtracting would wrap.
        if (!o.mBytes.Ok() || duration <= preroll) return;
        aFacts.mfDuration = true;
        // ASF stores the preroll in milliseconds, so both terms agree here and the result is whole
        // seconds: 1,830,000,000 units are 183,000 ms, less a preroll of 3,000 is 180,000 ms,
        // recorded as 180.
        aFacts.mDuration = qvClampU32((duration - preroll) / 1000);
    }

    void ContentDescription(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_ContentDescriptionObject, o) || !Within(kContent_Strings)) return;
        uint32 title = o.U16(kContent_TitleLength), author = o.U16(kContent_AuthorLength);
        if (!o.mBytes.Ok()) return;
        // The strings follow the five 16-bit lengths without gaps, and the lengths are in bytes: a
        // title of 10 bytes occupies 34 to 43, and the author starts at 44.
        uint32 at = o.mAt + kContent_Strings;
        aFacts.mTitle = WMParser::GetUnicodeString(o.mBytes, o.mLimit, at, title);
        aFacts.mCreator = WMParser::GetUnicodeString(o.mBytes, o.mLimit, at + title, author);
    }

    void AudioStream(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_AudioMedia, o, 0, kObjectHeaderSize)) return;
        uint32 flags = o.U16(kStream_Flags);
        uint16 tag = o.U16(kAudio_FormatTag), channels = o.U16(kAudio_Channels);
        uint32 rate = o.U32(kAudio_SamplingRate), bytesPerSecond = o.U32(kAudio_BytesPerSecond);
        uint16 bits = o.U16(kAudio_BitsPerSample);
        if (!o.mBytes.Ok()) return;
        aFacts.mfAudio = true;
        aFacts.mFormatTag = tag;
        aFacts.mChannels = channels;
        aFacts.mSamplingRate = rate;
        aFacts.mBytesPerSecond = bytesPerSecond;
        aFacts.mBitsPerSample = bits;
        aFacts.mAudioStream = flags & kStreamNumberMask;
        aFacts.mAudioCount = 1;
    }

    // Audio streams after the first, in header order, up to the framework's
    // track count; each one's stream number tells its extended properties.
    void OtherAudioStreams(WMFacts& aFacts) {
        if (aFacts.mAudioCount == 0) return;
        uint32 from = mMatch + kqvAsfGuidSize;
        Found o;
        for (uint32 seen = 0;
             seen < kMaxStreamObjects && Find(kqvAsf_AudioMedia, o, from, kObjectHeaderSize);
             ++seen) {
            from = mMatch + kqvAsfGuidSize;
            uint32 flags = o.U16(kStream_Flags);
            WMFacts::Audio audio = {};
            audio.mStream = flags & kStreamNumberMask;
            audio.mFormatTag = o.U16(kAudio_FormatTag);
            audio.mChannels = o.U16(kAudio_Channels);
            audio.mSamplingRate = o.U32(kAudio_SamplingRate);
            audio.mBytesPerSecond = o.U32(kAudio_BytesPerSecond);
            audio.mBitsPerSample = o.U16(kAudio_BitsPerSample);
            if (!o.mBytes.Ok()) return;
            if (aFacts.mAudioCount < kqvAudioMaxTrack) {
                aFacts.mOtherAudio[aFacts.mAudioCount - 1] = audio;
                aFacts.mOtherAudioLanguage[aFacts.mAudioCount - 1] = kNotFound;
            }
            ++aFacts.mAudioCount;
        }
    }

    // The Language List: RFC 1766 tags as UTF-16LE, each reduced to its
    // ISO 639-2 code (none for a tag that has no such code).
    void LanguageList(WMFacts& aFacts) {
        uint32 at = Search(mBuffer, kLanguageListGuid, 0, mLast);
        if (at == kNotFound) return;
        Found o = ObjectAt(mBuffer, at, mLast, 0);
        qvByteCursor& bytes = o.mBytes;
        uint16 count = 0;
        if (!o.Seek(kLanguageList_Count) || !bytes.LE16(count)) return;
        for (uint32 i = 0; i < count && i < kMaxLanguages; ++i) {
            uint8 length = 0;
            if (!bytes.U8(length)) return;
            const uint32 textAt = static_cast<uint32>(bytes.Position());
            qvCString tag = WMParser::GetUnicodeString(bytes, static_cast<uint32>(bytes.Size()) + 1,
                                                       textAt, length);
            if (!bytes.Skip(length)) return;
            qvLanguage_ToISO639_2(tag.CStr(), static_cast<uint32>(tag.Length()),
                                  aFacts.mLanguages[i]);
            aFacts.mLanguageCount = i + 1;
        }
    }

    void VideoStream(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_VideoMedia, o, 0, kObjectHeaderSize) || !Within(kStream_Flags)) return;
        uint32 flags = o.U16(kStream_Flags);
        uint32 width = o.U32(kVideo_Width), height = o.U32(kVideo_Height);
        uint16 bitCount = o.U16(kVideo_BitCount);
        if (!o.mBytes.Ok()) return;
        aFacts.mfVideo = true;
        aFacts.mWidth = width;
        aFacts.mHeight = height;
        aFacts.mBitCount = bitCount;
        // The compression code is read as text, four characters at most. If it lies past the
        // bounds it comes back empty and the stream still counts as video.
        aFacts.mCompression =
            WMParser::GetAsciiString(o.mBytes, o.mLimit, o.mAt + kVideo_Compression, 4);
        aFacts.mVideoStream = flags & kStreamNumberMask;
    }

    // One Extended Stream Properties Object per stream; the search goes on
    // until both remembered streams have theirs.
    void ExtendedStreams(WMFacts& aFacts) {
        // With several audio streams or a language list every stream's
        // object is read, for its rate and its language.
        const bool fEvery = aFacts.mAudioCount > 1 || aFacts.mLanguageCount != 0;
        int pending = (aFacts.mAudioStream != 0) + (aFacts.mVideoStream != 0);
        uint32 from = 0;
        Found o;
        for (uint32 seen = 0; (pending > 0 || fEvery) && seen < kMaxStreamObjects &&
                              Find(kqvAsf_ExtendedStreamPropertiesObject, o, from);
             ++seen) {
            from = mMatch + kqvAsfGuidSize;
            uint32 stream = o.U16(kExtStream_StreamNumber);
            uint32 rate = o.U32(kExtStream_DataBitrate);
            uint32 maximum = o.U32(kExtStream_AlternateDataBitrate);
            uint32 language = o.U16(kExtStream_LanguageIndex);
            qvuint64 frameTime = o.U64(kExtStream_AvgTimePerFrame);
            if (!o.mBytes.Ok() || stream == 0) continue;
            OtherAudioRate(aFacts, stream, rate, language);
            if (stream == aFacts.mAudioStream) {
                aFacts.mAudioLanguage = language;
                if (aFacts.mfAudioRate) continue;
                aFacts.mfAudioRate = true;
                aFacts.mAudioRate = rate;
                aFacts.mAudioMax = maximum;
                --pending;
            } else if (stream == aFacts.mVideoStream && !aFacts.mfVideoRate) {
                aFacts.mfVideoRate = true;
                aFacts.mVideoRate = rate;
                aFacts.mVideoMax = maximum;
                // A whole number of frames per second, as the record has always held it.
                aFacts.mFrameRate = frameTime ? static_cast<float>(10000000 / frameTime) : 0.0f;
                --pending;
            }
        }
    }

    static void OtherAudioRate(WMFacts& aFacts, uint32 aStream, uint32 aRate, uint32 aLanguage) {
        const uint32 others =
            std::min(aFacts.mAudioCount, kqvAudioMaxTrack) - (aFacts.mAudioCount != 0);
        for (uint32 i = 0; i < others; ++i) {
            WMFacts::Audio& audio = aFacts.mOtherAudio[i];
            if (audio.mStream != aStream || audio.mfRate) continue;
            audio.mfRate = true;
            audio.mRate = aRate;
            aFacts.mOtherAudioLanguage[i] = aLanguage;
        }
    }

    void ExtendedContent(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_ExtendedContentDescriptionObject, o) || !Within(kExtContent_Attributes))
            return;
        uint32 count = o.U16(kExtContent_Count);
        qvByteCursor& bytes = o.mBytes;
        if (!bytes.Ok()) return;
        // Names are checked against the object's own bytes, while attribute values are checked
        // against the search bound in mLimit.
        const uint32 size = static_cast<uint32>(bytes.Size());
        uint32 at = o.mAt + kExtContent_Attributes;
        // An attribute is name length, name, type, value length, value. Starting at 26 with a
        // 28-byte name, the name is at 28, the type at 56, the value length at 58 and the value at
        // 60; a 4-byte value puts the next attribute at 64.
        for (uint32 i = 0; i < count && at <= o.mLimit; ++i) {
            uint16 nameLength = 0, type = 0, valueLength = 0;
            // Once a length can't be read the next attribute can't be located, so the walk ends
            // and keeps what it has found so far.
            if (!bytes.SeekTo(at) || !bytes.LE16(nameLength)) return;
            qvCString name = WMParser::GetUnicodeString(bytes, size, at + 2, nameLength);
            at += 2 + nameLength;
            if (at > o.mLimit || !bytes.SeekTo(at) || !bytes.LE16(type)) return;
            at += 2;
            // No seek is needed, as reading the type left the cursor here.
            if (at > o.mLimit || !bytes.LE16(valueLength)) return;
            at += 2;
            Attribute(aFacts, o, name, type, at, valueLength);
            // Advances by the declared length whether or not Attribute used the value, so an
            // unknown or badly typed attribute doesn't upset those after it.
            at += valueLength;
        }
    }

    void Attribute(WMFacts& aFacts, Found& aObject, const qvCString& aName, uint16 aType,
                   uint32 aValue, uint32 aLength);
    void Picture(WMFacts& aFacts, Found& aObject, uint32 aValue, uint32 aLength);

    void ContentEncryption(WMFacts& aFacts) {
        Found o;
        if (!Find(kqvAsf_ContentEncryptionObject, o) || !Within(kEncryption_SecretLength + 4))
            return;
        qvByteCursor& bytes = o.mBytes;
        uint32 secret = 0, typeLength = 0;
        // Each length is checked against what is left before it is used.
        if (!o.Seek(kEncryption_SecretLength) || !bytes.LE32(secret) || !bytes.Skip(secret)) return;
        if (bytes.Position() + 4 > o.mLimit || !bytes.LE32(typeLength) || typeLength != 4) return;
        if (bytes.Position() + typeLength > o.mLimit) return;
        // The length is given because the terminating zero is part of the four bytes compared.
        if (bytes.Peek("DRM\0", 4)) aFacts.mfProtected = true;
    }

    void ExtendedContentEncryption(WMFacts& aFacts) {
        // Unlike Find, this searches up to the last place a GUID fits, so an object in the tail
        // beyond mLast is found as well. It bypasses Find and leaves mMatch alone.
        uint32 at = Search(mBuffer, kqvAsfGuids[kqvAsf_ExtendedContentEncryptionObject], 0,
                           static_cast<uint32>(mBuffer.Size() - kqvAsfGuidSize));
        if (at == kNotFound) return;
        Found o = ObjectAt(mBuffer, at, static_cast<uint32>(mBuffer.Size()), 0);
        uint32 length = 0;
        qvByteCursor data;
        if (!o.Seek(kExtEncryption_DataLength) || !o.mBytes.LE32(length) ||
            !o.mBytes.Sub(length, data))
            return;
        char* text = qvBase64_Encode(data.Data(), data.Size());
        // On failure the facts keep an empty string, and WriteRecord then leaves the property out.
        if (!text) {
            QV_LOG_ERROR("Cannot encode extended encryption data\n");
            return;
        }
        aFacts.mEncryptionData = text;
        // The encoder's buffer belongs to this method and is released with qvFree once the text
        // has been assigned.
        qvFree(text);
    }

    const qvByteCursor& mBuffer;
    const uint32 mLast;
    uint32 mMatch = 0;
};

// A BOOL, DWORD or WORD attribute other than 0, or the text "1" or "true".
bool IsTrue(const qvByteCursor& aBytes, uint32 aLimit, uint32 aOffset, uint32 aLength,
            uint16 aType) {
    if (aType == kAttr_String) {
        qvCString text = WMParser::GetUnicodeString(aBytes, aLimit, aOffset, aLength);
        return text == "1" || text.EqualsNoCase("true");
    }
    uint32 width = aType == kAttr_Bool || aType == kAttr_DWord ? 4 : aType == kAttr_Word ? 2 : 0;
    qvByteCursor value = aBytes;
    if (width == 0 || aLength < width || qvuint64(aOffset) + width > aLimit ||
        !value.SeekTo(aOffset))
        return false;
    uint32 number = 0;
    uint16 word = 0;
    if (width == 2) {
        if (!value.LE16(word)) return false;
        number = word;
    } else if (!value.LE32(number)) {
        return false;
    }
    return number != 0;
}

bool IsName(const qvCString& aName, const char* aWanted) {
    return aName == aWanted;
}

void HeaderDecoder::Attribute(WMFacts& aFacts, Found& aObject, const qvCString& aName, uint16 aType,
                              uint32 aValue, uint32 aLength) {
    const qvByteCursor& bytes = aObject.mBytes;
    const uint32 limit = aObject.mLimit;
    auto text = [&]() { return WMParser::GetUnicodeString(bytes, limit, aValue, aLength); };
    const bool isText = aType == kAttr_String;
    const bool isNumber = isText || aType == kAttr_DWord;
    if (IsName(aName, "IsVBR")) return;
    if (IsName(aName, "WM/AlbumTitle") && isText) {
        aFacts.mAlbum = text();
    } else if (IsName(aName, "WM/Genre") && isText) {
        aFacts.mGenre = text();
    } else if (IsName(aName, "WM/AlbumArtist") && isText) {
        aFacts.mAlbumArtist = text();
        if (aFacts.mCreator.IsEmpty()) aFacts.mCreator = aFacts.mAlbumArtist;
    } else if (IsName(aName, "WM/IsCompilation")) {
        aFacts.mfCompilation = IsTrue(bytes, limit, aValue, aLength, aType);
    } else if (IsName(aName, "WM/Track") && isNumber) {
        // WM/Track counts from 0, WM/TrackNumber from 1.
        aFacts.mfTrack = true;
        aFacts.mTrack =
            static_cast<uint16>(WMParser::GetTrackNumber(bytes, limit, aValue, aLength, aType) + 1);
    } else if (IsName(aName, "WM/TrackNumber") && isNumber) {
        aFacts.mfTrack = true;
        aFacts.mTrack = WMParser::GetTrackNumber(bytes, limit, aValue, aLength, aType);
    } else if (IsName(aName, "WM/PartOfSet") && isText) {
        aFacts.mfDisc = true;
        aFacts.mDisc = WMParser::GetDiscNumber(bytes, limit, aValue, aLength);
    } else if ((IsName(aName, "WM/Year") || IsName(aName, "date")) && isText) {
        uint32 year = 0;
        if (text().ToUInt32(year) && year < 2500) aFacts.mDate = qvCString::Format("%u;;;", year);
    } else if (IsName(aName, "WM/Picture") && aType == kAttr_Bytes) {
        Picture(aFacts, aObject, aValue, aLength);
    } else {
        QV_LOG_DEBUG("Unhandled ASF tag '%s', type %d\n", aName.CStr(), aType);
    }
}

// The end of the zero-terminated UTF-16LE text at aFrom (past its zero
// unit), or kNotFound when no terminator lies before aEnd.
uint32 SkipUnicode(const qvByteCursor& aBytes, uint32 aFrom, uint32 aEnd) {
    qvByteCursor scan = aBytes;
    // Steps in whole 16-bit units, so a zero high byte is not mistaken for the terminator: for the
    // bytes 41 00 00 00 at 10, the unit at 12 is zero and the result is 14.
    for (uint32 at = aFrom; qvuint64(at) + 2 <= aEnd; at += 2) {
        uint16 unit = 0;
        if (!scan.SeekTo(at) || !scan.LE16(unit)) return kNotFound;
        if (unit == 0) return at + 2;
    }
    return kNotFound;
}

// WM/Picture (ASF 01.20.05, 3.11 with the WM_PICTURE layout): type, data
// length, MIME type and description as zero-terminated UTF-16LE, the data.
void HeaderDecoder::Picture(WMFacts& aFacts, Found& aObject, uint32 aValue, uint32 aLength) {
    const qvByteCursor& bytes = aObject.mBytes;
    const qvuint64 valueStart = bytes.BaseOffset() + aValue;
    const qvuint64 valueEnd = valueStart + aLength;
    QV_LOG_DEBUG("PICTURE aBeginSize=%u, theOffset=%u, theValueSize=%u\n",
                 static_cast<uint32>(mBuffer.Size()), qvClampU32(valueStart), aLength);
    qvByteCursor value = bytes;
    uint8 type = 0;
    uint32 dataLength = 0;
    if (aLength < 5 || !value.SeekTo(aValue) || !value.U8(type) || !value.LE32(dataLength)) return;
    // Every scan stays inside the value and the bytes the buffer holds.
    const uint32 scanEnd =
        static_cast<uint32>(std::min<qvuint64>(qvuint64(aValue) + aLength, bytes.Size()));
    const uint32 texts = aValue + 5;
    if (qvuint64(dataLength) + 7 > aLength) {
        // The data cannot fit behind even two empty texts.
        QV_LOG_ERROR("cover image too big %u does not fit in %u\n",
                     qvClampU32(valueStart + 9 + dataLength), qvClampU32(valueEnd));
        return;
    }
    uint32 mimeLength = aLength - dataLength - 7;
    uint32 limit = std::min(texts + mimeLength + 1, scanEnd);
    qvCString mime = WMParser::GetUnicodeString(bytes, limit, texts, mimeLength);
    // Without both terminators inside the value there is no data offset.
    uint32 description = SkipUnicode(bytes, texts, scanEnd);
    if (description == kNotFound) return;
    uint32 dataAt = SkipUnicode(bytes, description, scanEnd);
    if (dataAt == kNotFound) return;
    const qvuint64 offset = bytes.BaseOffset() + dataAt;
    QV_LOG_DEBUG("image type %u MIME %s, offset %u, size %u\n", type, mime.CStr(),
                 qvClampU32(offset), dataLength);
    if (offset + dataLength > valueEnd) {
        QV_LOG_ERROR("cover image too big %u does not fit in %u\n", qvClampU32(offset + dataLength),
                     qvClampU32(valueEnd));
        return;
    }
    if (aFacts.mPictures.size() < qvMediaInfo::kMaxPictures) {
        qvMediaPicture listed;
        listed.mType = type;
        listed.mMimeType = mime;
        listed.mOffset = offset;
        listed.mSize = dataLength;
        aFacts.mPictures.push_back(listed);
    }
    if (std::find(std::begin(kCoverTypes), std::end(kCoverTypes), type) == std::end(kCoverTypes))
        return;
    aFacts.mfPicture = true;
    aFacts.mPictureMime = mime;
    aFacts.mPictureOffset = offset;
    aFacts.mPictureSize = dataLength;
}

const char* AudioCodecName(uint16 aFormatTag) {
    static constexpr struct {
        uint16 mTag;
        const char* mName;
    } sCodecs[] = {{0x160, "WMA1"}, {0x161, "WMA2"}, {0x162, "WMA3"}};
    for (const auto& codec : sCodecs) {
        if (codec.mTag == aFormatTag) return codec.mName;
    }
    // AudioProfile has no match for this name either, so such a stream gets an empty audio
    // profile.
    return "UNKNOWN";
}

// The language at a Language List index; NULL for none.
const char* LanguageAt(const WMFacts& aFacts, uint32 aIndex) {
    if (aIndex >= aFacts.mLanguageCount || aFacts.mLanguages[aIndex][0] == 0) return nullptr;
    return aFacts.mLanguages[aIndex];
}

// Audio tracks 2 to 9 under the per-track keys, and every track's language.
void WriteAudioTracks(const WMFacts& aFacts, qvMediaInfo* aInfo) {
    if (!aFacts.mfAudio) return;
    aInfo->Set(kqvInfo_AudioTrackCount, aFacts.mAudioCount);
    if (const char* language = LanguageAt(aFacts, aFacts.mAudioLanguage))
        aInfo->Set(kqvInfo_AudioLanguage, language);
    const uint32 tracks = std::min(aFacts.mAudioCount, kqvAudioMaxTrack);
    for (uint32 track = 2; track <= tracks; ++track) {
        const WMFacts::Audio& audio = aFacts.mOtherAudio[track - 2];
        aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioCodec), AudioCodecName(audio.mFormatTag));
        aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioChannelCount), uint32(audio.mChannels));
        aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioSamplingRate), audio.mSamplingRate);
        aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioBitsPerSample), uint32(audio.mBitsPerSample));
        uint32 rate = audio.mfRate ? audio.mRate : qvClampU32(qvuint64(audio.mBytesPerSecond) * 8);
        if (rate != 0) aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioBitRate), rate);
        if (const char* language = LanguageAt(aFacts, aFacts.mOtherAudioLanguage[track - 2]))
            aInfo->Set(qvInfoAudioID(track, kqvInfo_AudioLanguage), language);
    }
}

void WriteRecord(const WMFacts& aFacts, qvMediaInfo* aInfo) {
    if (aFacts.mfDuration) aInfo->Set(kqvInfo_Duration, aFacts.mDuration);
    aInfo->mTitle = aFacts.mTitle;
    aInfo->mCreator = aFacts.mCreator;
    if (!aFacts.mAlbum.IsEmpty()) aInfo->mAlbum = aFacts.mAlbum;
    if (!aFacts.mGenre.IsEmpty()) aInfo->mGenre = aFacts.mGenre;
    if (!aFacts.mAlbumArtist.IsEmpty()) aInfo->Set(kqvInfo_AlbumArtist, aFacts.mAlbumArtist);
    if (aFacts.mfCompilation) aInfo->Set(kqvInfo_Compilation, 1u);
    for (const qvMediaPicture& picture : aFacts.mPictures) aInfo->AddPicture(picture);
    if (aFacts.mfAudio) {
        aInfo->Set(kqvInfo_AudioCodec, AudioCodecName(aFacts.mFormatTag));
        aInfo->Set(kqvInfo_AudioTrackCount, uint32(1));
        aInfo->Set(kqvInfo_AudioChannelCount, uint32(aFacts.mChannels));
        aInfo->Set(kqvInfo_AudioSamplingRate, aFacts.mSamplingRate);
        aInfo->Set(kqvInfo_AudioBitsPerSample, uint32(aFacts.mBitsPerSample));
    }
    if (aFacts.mfVideo) {
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
        aInfo->Set(kqvInfo_ColorDepth, uint32(aFacts.mBitCount));
        aInfo->Set(kqvInfo_VideoCodec, aFacts.mCompression);
        aInfo->Set(kqvInfo_HasVideoTrack, uint32(1));
    }
    if (aFacts.mfAudioRate) {
        aInfo->Set(kqvInfo_AudioBitRate, aFacts.mAudioRate);
    } else if (aFacts.mfAudio && aFacts.mBytesPerSecond) {
        // No extended stream properties (ffmpeg writes none): the wave
        // format's average rate.
        aInfo->Set(kqvInfo_AudioBitRate, qvClampU32(qvuint64(aFacts.mBytesPerSecond) * 8));
    }
    if (aFacts.mfVideoRate) {
        aInfo->Set(kqvInfo_VideoBitRate, aFacts.mVideoRate);
        aInfo->Set(kqvInfo_VideoFrameRate, aFacts.mFrameRate);
    }
    aInfo->Set(kqvInfo_VideoMaxBitRate, aFacts.mVideoMax);
    aInfo->Set(kqvInfo_AudioMaxBitRate, aFacts.mAudioMax);
    if (aFacts.mfTrack) aInfo->SetTrackNumber(aFacts.mTrack);
    if (aFacts.mfDisc) aInfo->SetDiscNumber(aFacts.mDisc);
    if (!aFacts.mDate.IsEmpty()) aInfo->Set(kqvInfo_MediaReleasedDateTime, aFacts.mDate);
    if (aFacts.mfPicture) {
        aInfo->mPictureMimeType = aFacts.mPictureMime;
        aInfo->mPictureOffset = aFacts.mPictureOffset;
        aInfo->mPictureSize = aFacts.mPictureSize;
    }
    WriteAudioTracks(aFacts, aInfo);
    if (aFacts.mfProtected) aInfo->Set(kqvInfo_Protection, "WMDRM");
    if (!aFacts.mEncryptionData.IsEmpty())
        aInfo->Set(kqvInfo_XEncryptionData, aFacts.mEncryptionData);
    aInfo->Set(kqvInfo_MimeType, aFacts.mfVideo ? kqvMimeType_WMV : kqvMimeType_WMA);
}

// The audio profile: WMA Professional, or by rate WMA Standard (v1, v2);
// other codecs in ASF (Lossless, Voice, MP3) have none.
const char* AudioProfile(const qvCString& aCodec, uint32 aRate, uint32 aMaxRate) {
    if (aCodec == "WMA3") return "WMAPRO";
    if (aCodec != "WMA1" && aCodec != "WMA2") return "";
    // Both rates must pass: an average of 128,000 with a maximum of 256,000 is WMAFULL. An unknown
    // maximum is 0 and so does not count against WMABASE.
    return aRate <= 192999 && aMaxRate <= 192999 ? "WMABASE" : "WMAFULL";
}

// WMV profiles by the audio profile, first matching row.
struct WMVProfileRow {
    // The limits are inclusive, and the audio profile must match exactly.
    const char* mAudio;
    uint32 mMaxRate;
    uint32 mMaxWidth;
    uint32 mMaxHeight;
    float mMaxFrameRate;
    const char* mProfile;
};
constexpr uint32 kAny = 0xFFFFFFFFu;
constexpr float kAnyRate = 1e30f;
// Order carries meaning: within an audio profile the tighter rows stand first and the last accepts
// anything. WMABASE at 300,000 bit/s, 320x240 and 25 frames fails the first row on rate, the
// second on frame rate and the third on width, so it gets WMVMED_BASE.
constexpr WMVProfileRow sWMVProfiles[] = {
    {"WMABASE", 96000, 176, 144, 15.0f, "WMVSPLL_BASE"},
    {"WMABASE", 384000, 352, 288, 15.0f, "WMVSPML_BASE"},
    {"WMABASE", 384000, 240, 176, 30.0f, "WMVSPML_BASE"},
    {"WMABASE", 9999999, kAny, kAny, kAnyRate, "WMVMED_BASE"},
    // Past the medium rate the audio fits the full profile as well.
    {"WMABASE", kAny, kAny, kAny, kAnyRate, "WMVHIGH_FULL"},
    {"WMAFULL", 9999999, kAny, kAny, kAnyRate, "WMVMED_FULL"},
    {"WMAFULL", kAny, kAny, kAny, kAnyRate, "WMVHIGH_FULL"},
    {"WMAPRO", 9999999, kAny, kAny, kAnyRate, "WMVMED_PRO"},
    {"WMAPRO", kAny, kAny, kAny, kAnyRate, "WMVHIGH_PRO"},
};

const char* VideoProfile(const char* aAudio, uint32 aRate, uint32 aWidth, uint32 aHeight,
                         float aFrameRate) {
    for (const WMVProfileRow& row : sWMVProfiles) {
        if (std::strcmp(row.mAudio, aAudio) == 0 && aRate <= row.mMaxRate &&
            aWidth <= row.mMaxWidth && aHeight <= row.mMaxHeight && aFrameRate <= row.mMaxFrameRate)
            return row.mProfile;
    }
    // Reached when the audio profile is empty or unknown, as with a video whose audio codec has no
    // profile.
    return "";
}

// The WMV profiles are Windows Media Video 9 (SMPTE 421M, VC-1) profiles:
// WMV3 (Simple and Main), WVC1 and WMVA (Advanced). WMV1, WMV2 and the
// MPEG-4 variants have none.
bool IsProfiledVideo(const qvCString& aCodec) {
    return aCodec == "WMV3" || aCodec == "WVC1" || aCodec == "WMVA";
}

uint32 FieldSize(uint32 aType) {
    static constexpr uint32 kSizes[] = {0, 1, 2, 4};
    return kSizes[aType & 3];
}

// A little-endian field of 0, 1, 2 or 4 bytes.
bool ReadField(qvByteCursor& aCursor, uint32 aSize, uint32& aValue) {
    aValue = 0;
    uint8 u8 = 0;
    uint16 u16 = 0;
    switch (aSize) {
        case 0:
            return true;
        case 1:
            if (!aCursor.U8(u8)) return false;
            aValue = u8;
            return true;
        case 2:
            if (!aCursor.LE16(u16)) return false;
            aValue = u16;
            return true;
        default:
            return aCursor.LE32(aValue);
    }
}

// The latest presentation time, in milliseconds, of the payloads in one
// data packet (ASF 01.20.05 5.2: error correction data, the payload parsing
// information with its variable-size fields, then one payload or several).
// A payload's presentation time is in its replicated data, after the media
// object size; a compressed payload (replicated data length 1) carries it in
// the offset field.
bool PacketPresentationTime(qvByteCursor aPacket, uint32& aTime) {
    uint8 lengthFlags = 0;
    if (!aPacket.U8(lengthFlags)) return false;
    if (lengthFlags & 0x80) {
        // Error correction present: its length in the low bits, and no
        // opaque or length-type bits (5.2.1).
        if ((lengthFlags & 0x60) != 0 || !aPacket.Skip(lengthFlags & 0x0F) ||
            !aPacket.U8(lengthFlags))
            return false;
    }
    uint8 propertyFlags = 0;
    uint32 padding = 0;
    uint32 sendTime = 0;
    uint16 duration = 0;
    if (!aPacket.U8(propertyFlags) || !aPacket.Skip(FieldSize(lengthFlags >> 5)) ||
        !aPacket.Skip(FieldSize(lengthFlags >> 1)) ||
        !ReadField(aPacket, FieldSize(lengthFlags >> 3), padding) || !aPacket.LE32(sendTime) ||
        !aPacket.LE16(duration))
        return false;
    uint8 payloadFlags = 0;
    const bool fMultiple = (lengthFlags & 0x01) != 0;
    if (fMultiple && !aPacket.U8(payloadFlags)) return false;
    const uint32 count = fMultiple ? payloadFlags & 0x3F : 1u;
    bool fFound = false;
    for (uint32 i = 0; i < count; ++i) {
        uint8 stream = 0;
        uint32 offset = 0, replicated = 0, length = 0;
        if (!aPacket.U8(stream) || !aPacket.Skip(FieldSize(propertyFlags >> 4)) ||
            !ReadField(aPacket, FieldSize(propertyFlags >> 2), offset) ||
            !ReadField(aPacket, FieldSize(propertyFlags), replicated))
            return fFound;
        qvByteCursor data;
        if (!aPacket.Sub(replicated, data)) return fFound;
        uint32 objectSize = 0, time = 0;
        if (replicated >= 8 && data.LE32(objectSize) && data.LE32(time)) {
            aTime = fFound ? std::max(aTime, time) : time;
            fFound = true;
        } else if (replicated == 1) {
            aTime = fFound ? std::max(aTime, offset) : offset;
            fFound = true;
        }
        if (fMultiple) {
            if (!ReadField(aPacket, FieldSize(payloadFlags >> 6), length)) return fFound;
        } else {
            // A single payload runs to the packet's padding.
            const size_t left = aPacket.Size() - aPacket.Position();
            length = left >= padding ? static_cast<uint32>(left - padding) : 0;
        }
        if (!aPacket.Skip(length)) return fFound;
    }
    return fFound;
}

// The duration of a file whose header gives none (a broadcast or a saved
// stream): the latest presentation time in the last data packet minus the
// preroll, to the nearest second, from one read of that packet. (The
// packet's send time does not serve: muxers send ahead of presentation by
// up to the preroll.) Packets have the File Properties' fixed size; the data
// runs to the Data Object's end when that size is stored, else to the end
// of the file.
bool LastPacketDuration(const qvByteCursor& aBuffer, qvStreamWindow& aWindow, qvuint64 aMediaSize,
                        uint32& aSeconds) {
    if (aMediaSize == 0 || aBuffer.Size() < kqvAsfGuidSize) return false;
    const uint32 last = static_cast<uint32>(aBuffer.Size() - kqvAsfGuidSize);
    uint32 at = Search(aBuffer, kqvAsfGuids[kqvAsf_FilePropertiesObject], 0, last);
    if (at == kNotFound) return false;
    Found file = ObjectAt(aBuffer, at, last, 0);
    const qvuint64 preroll = file.U64(kFile_Preroll);
    const uint32 minSize = file.U32(kFile_MinPacketSize);
    const uint32 packetSize = file.U32(kFile_MaxPacketSize);
    if (!file.mBytes.Ok() || packetSize == 0 || packetSize != minSize ||
        packetSize > kMaxPacketSize)
        return false;
    at = Search(aBuffer, kDataObjectGuid, 0, last);
    if (at == kNotFound) return false;
    Found data = ObjectAt(aBuffer, at, last, 0);
    qvuint64 dataSize = 0;
    qvByteCursor sizeField = aBuffer;
    if (!sizeField.SeekTo(at + kqvAsfGuidSize) || !sizeField.LE64(dataSize)) return false;
    const qvuint64 start = data.mBytes.BaseOffset();
    const qvuint64 first = start + kDataObject_FirstPacket;
    if (start >= aMediaSize) return false;
    qvuint64 end = aMediaSize;
    if (dataSize > kDataObject_FirstPacket && dataSize <= aMediaSize - start)
        end = start + dataSize;
    // A saved stream frames each packet with a "$D" chunk header.
    uint32 prefix = 0;
    qvByteCursor chunk = aBuffer;
    uint16 chunkType = 0;
    if (chunk.SeekTo(at + kDataObject_FirstPacket) && chunk.LE16(chunkType) && chunkType == 0x4424)
        prefix = kStreamChunkHeaderSize;
    const qvuint64 stride = qvuint64(packetSize) + prefix;
    if (end <= first || end - first < stride) return false;
    const qvuint64 lastPacket = first + ((end - first) / stride - 1) * stride + prefix;
    qvBlockCache cache(aWindow, packetSize);
    qvByteCursor packet;
    uint32 time = 0;
    if (!cache.FetchSome(lastPacket, packetSize, packet) || !PacketPresentationTime(packet, time))
        return false;
    if (time <= preroll) return false;
    aSeconds = static_cast<uint32>((time - preroll + 500) / 1000);
    return true;
}

}  // namespace

WMParser::WMParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_ASF, aProperties, true) {
    // aProperties may be null. The flag decides whether GetDLNAInfo lists the WMDRM_ profiles as
    // well.
    if (aProperties)
        mfSupportWMDRMND = qvPropertyList_Get_uint32(aProperties, kqvProperty_WMDRMN) != 0;
}

qvProbeScore WMParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // Read refuses a buffer this short, so a file of known size below it cannot be parsed. A media
    // size of 0 stands for unknown here.
    if (aMediaSize != 0 && aMediaSize < kSearchTail) return kqvProbe_No;
    if (FindSignature(aHead, 0, kqvAsfGuids[kqvAsf_HeaderObject])) return kqvProbe_Yes;
    if (aMediaSize == 0) return kqvProbe_Maybe;
    // The parse holds its head block, or as much as the header size at 16
    // asks for: where the head holds all of that, a buffer with no header
    // GUID where the search looks is refused.
    // (The header object does not start the file, so its size is not read.)
    if (aHead.Size() < kqvAsfGuidSize + 8) return kqvProbe_No;
    const qvuint64 wanted = kDataObjectHeaderSize + kSearchTail;
    const qvuint64 extent =
        std::min<qvuint64>(std::max<qvuint64>(wanted, kHeadReadSize), aMediaSize);
    if (extent < kSearchTail) return kqvProbe_No;
    // Too little of the file is at hand to repeat the search Parse would make, so the answer stays
    // open: kqvProbe_Beyond if the bytes needed lie within the deep probe size, otherwise
    // kqvProbe_Maybe.
    if (aHead.Size() < extent)
        return extent <= kqvProbe_DeepSize ? kqvProbe_Beyond : kqvProbe_Maybe;
    // Cut to what Parse would hold, so that a GUID further on, which Parse would not see, doesn't
    // count.
    qvByteCursor buffer(aHead.Data(), static_cast<size_t>(extent));
    return Search(buffer, kqvAsfGuids[kqvAsf_HeaderObject], 0,
                  static_cast<uint32>(extent - kSearchTail)) == kNotFound
               ? kqvProbe_No
               : kqvProbe_Maybe;
}

qvMediaInfo* WMParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("WMParser::Parse()\n");
    qvStreamWindow window(aStream);
    qvBlockCache head(window, kHeadReadSize);
    qvByteCursor buffer;
    qvuint64 headerSize = 0;
    bool ok = head.FetchSome(0, kHeadReadSize, buffer);
    if (ok) {
        qvByteCursor size = buffer;
        ok = size.SeekTo(kqvAsfGuidSize) && size.LE64(headerSize) && buffer.Size() >= kSearchTail;
        // The size at 16 is the header object's only when that object starts
        // the file; elsewhere it is any 8 bytes, no reason to read more.
        if (!FindSignature(buffer, 0, kqvAsfGuids[kqvAsf_HeaderObject])) headerSize = 0;
    }
    // The header and the data object's header must be there; a little more
    // lets the search bound reach the header's last object.
    const qvuint64 needed = qvSatAdd64(headerSize, kDataObjectHeaderSize);
    const uint32 required = static_cast<uint32>(std::min<qvuint64>(needed, kMaxHeaderRead));
    const uint32 wanted =
        static_cast<uint32>(std::min<qvuint64>(qvSatAdd64(needed, kSearchTail), kMaxHeaderRead));
    qvBlockCache whole(window, std::max(wanted, kHeadReadSize));
    if (ok && wanted > buffer.Size() && buffer.Size() == kHeadReadSize) {
        whole.Adopt(0, buffer.Data(), static_cast<uint32>(buffer.Size()));
        ok = whole.FetchSome(0, wanted, buffer);
    }
    if (!ok || buffer.Size() < required) {
        QV_LOG_WARNING("WMParser::Parse() - Cannot read stream\n");
        return nullptr;
    }
    qvMediaInfo* info = Read(buffer);
    QV_LOG_DEBUG("WMParser::Parse() - %s\n", info ? "Succeed" : "Failed");
    qvuint64 mediaSize = aStream.GetMediaSize();
    uint32 seconds = 0;
    if (info && !info->Has(kqvInfo_Duration) &&
        LastPacketDuration(buffer, window, mediaSize, seconds)) {
        info->Set(kqvInfo_Duration, seconds);
    }
    if (info && mediaSize != 0 && info->mPictureOffset + info->mPictureSize > mediaSize) {
        // A picture that ends past the file is not there.
        info->mPictureMimeType = qvCString();
        info->mPictureOffset = 0;
        info->mPictureSize = 0;
    }
    return info;
}

qvMediaInfo* WMParser::Read(const qvByteCursor& aBuffer) {
    // Positions in the buffer are 32-bit: a longer buffer is read in part.
    qvByteCursor buffer = aBuffer;
    if (buffer.Size() > kMaxHeaderRead && !qvByteCursor(aBuffer).Sub(kMaxHeaderRead, buffer))
        return nullptr;
    // HeaderDecoder subtracts kSearchTail from the size, so this must come before it is built.
    if (buffer.Size() < kSearchTail) return nullptr;
    WMFacts facts;
    HeaderDecoder decoder(buffer);
    // Decoding comes before the record is allocated, so a failure leaves nothing to free.
    if (!decoder.Decode(facts)) return nullptr;
    qvMediaInfo* info = new qvMediaInfo;
    WriteRecord(facts, info);
    AdjustDLNAInfo(info);
    return info;
}

bool WMParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType);
    const bool isVideo = mime == kqvMimeType_WMV;
    if (!isVideo && mime != kqvMimeType_WMA) return false;
    qvCString prefix = kqvDLNA_ProfilePrefix;
    if (aInfo->GetCString(kqvInfo_Protection) == "WMDRM") prefix += "WMDRM_";
    const char* profile = "";
    if (aInfo->GetUInt32(kqvInfo_AudioChannelCount, 0) ||
        aInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0) ||
        aInfo->GetUInt32(kqvInfo_AudioBitsPerSample, 0))
        profile = AudioProfile(aInfo->GetCString(kqvInfo_AudioCodec),
                               aInfo->GetUInt32(kqvInfo_AudioBitRate, 0),
                               aInfo->GetUInt32(kqvInfo_AudioMaxBitRate, 0));
    if (isVideo) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
        if (!IsProfiledVideo(aInfo->GetCString(kqvInfo_VideoCodec))) return true;
        profile = VideoProfile(
            profile, aInfo->GetUInt32(kqvInfo_VideoBitRate, 0), aInfo->GetUInt32(kqvInfo_Width, 0),
            aInfo->GetUInt32(kqvInfo_Height, 0), aInfo->GetFloat(kqvInfo_VideoFrameRate, 0));
    } else {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    }
    // No profile fits: "dl" is left out rather than written as a bare prefix.
    if (*profile) aInfo->Set(kqvInfo_DLNA, prefix + profile);
    return true;
}

qvCString WMParser::GetDLNAInfo() {
    // These are the names AudioProfile and sWMVProfiles can produce; a profile added there needs
    // an entry here to be announced.
    static const char sList[] =
        "audio/x-ms-wma:DLNA.ORG_PN=WMAPRO,audio/x-ms-wma:DLNA.ORG_PN=WMABASE,"
        "audio/x-ms-wma:DLNA.ORG_PN=WMAFULL,video/x-ms-wmv:DLNA.ORG_PN=WMVSPLL_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVSPML_BASE,video/x-ms-wmv:DLNA.ORG_PN=WMVMED_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVMED_FULL,video/x-ms-wmv:DLNA.ORG_PN=WMVMED_PRO,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVHIGH_FULL,video/x-ms-wmv:DLNA.ORG_PN=WMVHIGH_PRO";
    qvCString list = sList;
    if (!mfSupportWMDRMND) return list;
    qvCString protectedList = list;
    // Turns "DLNA.ORG_PN=WMAPRO" into "DLNA.ORG_PN=WMDRM_WMAPRO", and the result is appended to
    // the plain list.
    protectedList.Replace(":DLNA.ORG_PN=", ":DLNA.ORG_PN=WMDRM_");
    return list + "," + protectedList;
}

bool WMParser::FindSignature(const qvByteCursor& aBuffer, uint32 aPosition,
                             const qvAsfGuid& aGuid) {
    uint8 bytes[kqvAsfGuidSize];
    qvAsfGuid_Bytes(aGuid, bytes);
    qvByteCursor at = aBuffer;
    // Tests this one position, where Search would scan onwards. It works on a copy of the cursor,
    // so the caller's position is untouched.
    return at.SeekTo(aPosition) && at.Peek(reinterpret_cast<const char*>(bytes), kqvAsfGuidSize);
}

qvCString WMParser::GetUnicodeString(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                     uint32 aLength) {
    qvByteCursor text = aBuffer;
    // aLength is in bytes, and the end must be strictly below the limit: offset 34 with length 10
    // is refused at limit 44 and accepted at 45.
    if (aLength == 0 || qvuint64(aOffset) + aLength >= aLimit) return qvCString();
    // A separate check, because the limit is the search bound and may lie beyond an object that
    // was cut to its declared size.
    if (!text.SeekTo(aOffset) || !text.Has(aLength)) return qvCString();
    // Surrogate pairs are combined: a title outside the Basic Multilingual
    // Plane keeps its characters.
    return qvUTF_UTF16ToCString(reinterpret_cast<const char*>(text.Here()), aLength, false);
}

qvCString WMParser::GetAsciiString(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                   uint32 aLength) {
    qvByteCursor text = aBuffer;
    if (aLength == 0 || qvuint64(aOffset) + aLength >= aLimit) return qvCString();
    if (!text.SeekTo(aOffset) || !text.Has(aLength)) return qvCString();
    const char* chars = reinterpret_cast<const char*>(text.Here());
    // Stops at the first zero, if there is one: "WMV3" keeps all four characters, while "AB"
    // padded with two zeros gives "AB".
    return qvCString(chars, static_cast<size_t>(std::find(chars, chars + aLength, '\0') - chars));
}

// Accepts a decimal string or a 32-bit number; another type, or a value that can't be read, gives
// 0. The result keeps the low 16 bits.
uint16 WMParser::GetTrackNumber(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                                uint32 aLength, uint16 aType) {
    if (aType == kAttr_String) {
        uint32 number = 0;
        return GetUnicodeString(aBuffer, aLimit, aOffset, aLength).ToUInt32(number)
                   ? static_cast<uint16>(number)
                   : 0;
    }
    if (aType != kAttr_DWord || aLength < 4 || qvuint64(aOffset) + 4 > aLimit) return 0;
    qvByteCursor value = aBuffer;
    uint32 number = 0;
    return value.SeekTo(aOffset) && value.LE32(number) ? static_cast<uint16>(number) : 0;
}

uint16 WMParser::GetDiscNumber(const qvByteCursor& aBuffer, uint32 aLimit, uint32 aOffset,
                               uint32 aLength) {
    qvCString text = GetUnicodeString(aBuffer, aLimit, aOffset, aLength);
    int slash = text.Find("/");
    uint32 disc = 0, discs = 0;
    // Takes the part before the slash: "2" and "2/3" both give 2.
    if (!(slash == qvCString::kNotFound ? text : text.Left(slash)).ToUInt32(disc)) return 0;
    // A disc number above the set's total is rejected, so "3/2" gives 0. If the total is not a
    // number, as in "1/x", the disc number stands.
    if (slash != qvCString::kNotFound && text.Mid(slash + 1).ToUInt32(discs) && disc > discs)
        return 0;
    return static_cast<uint16>(disc);
}
