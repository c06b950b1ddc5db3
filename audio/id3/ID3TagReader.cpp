#include "audio/id3/ID3TagReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvUTF.h"

namespace {

// Also serves as the frame header length in ID3v2.3 and 2.4: four id bytes, four size bytes and
// two flag bytes.
constexpr uint32 kTagHeaderSize = kqvID3_TagHeaderSize;
constexpr uint32 kFooterSize = 10;
constexpr uint32 kID3v1Size = 128;
constexpr uint32 kID3v1FieldSize = 30;
// The ID3v1 offsets follow from the layout: "TAG" and three 30-byte fields end at 3 + 3 * 30 = 93,
// the four-byte year ends at 97, and byte 29 of the comment lies at 97 + 29 = 126.
constexpr uint32 kID3v1YearOffset = 93;
constexpr uint32 kID3v1YearSize = 4;
constexpr uint32 kID3v1TrackOffset = 126;
constexpr uint32 kMaxUInt16 = 65535;

// Tag header flags. ID3v2.2 defines only unsynchronisation and compression
// (bit 6, not read); ID3v2.3 adds the extended header and experimental bits,
// ID3v2.4 the footer.
constexpr uint8 kTagFlag_Unsynchronisation = 0x80;
constexpr uint8 kTagFlag_ExtendedHeader = 0x40;
constexpr uint8 kTagFlag_Experimental = 0x20;
constexpr uint8 kTagFlag_Footer = 0x10;

// The compilation flag (the last column) is iTunes' frame, outside ID3v2.
constexpr const char* sMP3Parser_V2[] = {"TT2", "TCO", "TP1", "TP2", "TAL", "TLE", "PIC",
                                         "TRK", "TPA", "TYE", "TYE", "TOR", "TCP", nullptr};
constexpr const char* sMP3Parser_V23[] = {"TIT2", "TCON", "TPE1", "TPE2", "TALB", "TLEN", "APIC",
                                          "TRCK", "TPOS", "TYER", "TYER", "TORY", "TCMP", nullptr};
constexpr const char* sMP3Parser_V24[] = {"TIT2", "TCON", "TPE1", "TPE2", "TALB", "TLEN", "APIC",
                                          "TRCK", "TPOS", "TYER", "TDRC", "TORY", "TCMP", nullptr};

// What differs between the ID3v2 versions this reader walks: frame header
// layout, size encoding, the tag and frame flags it honours and how it meets
// a frame whose size does not fit.
struct qvID3VersionRules {
    id3_version_t mVersion;
    const char* const* mFrameIds;
    uint8 mIdLength;
    uint8 mFrameSizeBytes;
    bool mfFrameFlags;      // a 16-bit flag word closes the frame header
    bool mfSynchsafeSizes;  // frame and extended-header sizes
    uint8 mExtendedHeaderFlag;
    uint8 mExperimentalFlag;  // a tag so flagged is not walked
    uint8 mFooterFlag;
    // ID3v2.3's extended header: its size leaves out the size field itself,
    // and a padding size follows; ID3v2.4's counts the whole header.
    bool mfExtendedPadding;
    uint16 mSkipFrameFlags;  // the stored bytes are not the payload
    uint16 mGroupingFlag;    // a group byte precedes the payload
    uint16 mDataLengthFlag;  // a 4-byte data length precedes the payload
    // ID3v2.3 writers leave empty frames inside the tag: the walk steps over
    // their header and goes on; other versions end the walk there.
    bool mfStepOverBadFrames;
    bool mfWarnShortFrameHeader;

    uint32 FrameHeaderLength() const {
        return mIdLength + mFrameSizeBytes + (mfFrameFlags ? 2 : 0);
    }
};

// ID3v2.3 frame flags: compressed and encrypted frames cannot be read as
// they are; a grouping byte precedes the payload.
constexpr uint16 kV23Frame_Skip = 0x0080 | 0x0040;
constexpr uint16 kV23Frame_Grouping = 0x0020;
// ID3v2.4 frame flags: grouping, compression, encryption and per-frame
// unsynchronisation make the stored bytes differ from the payload; the
// data-length indicator adds a 4-byte field before it.
constexpr uint16 kV24Frame_Skip = 0x0040 | 0x0008 | 0x0004 | 0x0002;
constexpr uint16 kV24Frame_DataLength = 0x0001;

constexpr qvID3VersionRules sVersionRules[] = {
    // version, ids, id bytes, size bytes, flag word, synchsafe sizes;
    // extended-header, experimental and footer tag flags, padding field;
    // skipped, grouping and data-length frame flags; step over bad frames,
    // warn of a short frame header
    {id3_v2_0, sMP3Parser_V2, 3, 3, false, false, 0, 0, 0, false, 0, 0, 0, false, false},
    {id3_v2_3, sMP3Parser_V23, 4, 4, true, false, kTagFlag_ExtendedHeader, kTagFlag_Experimental, 0,
     true, kV23Frame_Skip, kV23Frame_Grouping, 0, true, false},
    {id3_v2_4, sMP3Parser_V24, 4, 4, true, true, kTagFlag_ExtendedHeader, kTagFlag_Experimental,
     kTagFlag_Footer, false, kV24Frame_Skip, 0, kV24Frame_DataLength, false, true},
};
constexpr uint32 kDataLengthSize = 4;

// Indexed by the genre number stored in the tag, so entries must not be reordered. The assertion
// below checks the count but would not notice two names being swapped.
constexpr const char* sMP3Parser_GenreTable[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta Rap",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
};
constexpr uint32 kGenreCount = sizeof sMP3Parser_GenreTable / sizeof sMP3Parser_GenreTable[0];
static_assert(kGenreCount == 148, "the ID3v1 genre list and its extensions");

// ID3v2.3 content-type refinements written in parentheses.
struct qvGenreRefinement {
    const char* mCode;
    const char* mName;
};
constexpr qvGenreRefinement sGenreRefinements[] = {{"RX", "Remix"}, {"CR", "Cover"}};

constexpr uint8 sRecordedPictureTypes[] = {0x00, 0x03, 0x12};  // other, front cover, band logo

// Joins the low seven bits of each byte and drops the top bit. Bytes 00 00 02 01 give 2 * 128 + 1
// = 257. The result stays below 2^28, so adding header lengths to it in 64 bits cannot overflow.
qvuint64 Synchsafe(uint32 aValue) {
    return ((aValue >> 24) & 0x7F) << 21 | ((aValue >> 16) & 0x7F) << 14 |
           ((aValue >> 8) & 0x7F) << 7 | (aValue & 0x7F);
}

const qvID3VersionRules& Rules(id3_version_t aVersion) {
    for (const qvID3VersionRules& rules : sVersionRules) {
        if (rules.mVersion == aVersion) return rules;
    }
    return sVersionRules[2];
}

// First row whose id equals the frame's id; in 2.2 and 2.3 the recording-time
// row repeats the year id and is never reached.
bool LookUpFrame(const qvID3VersionRules& aRules, const char* anId, qvIDTagIdx& anIndex) {
    for (int i = 0; aRules.mFrameIds[i]; ++i) {
        if (std::memcmp(aRules.mFrameIds[i], anId, aRules.mIdLength) == 0) {
            anIndex = static_cast<qvIDTagIdx>(i);
            return true;
        }
    }
    return false;
}

// The extended header at the start of aBytes moves the first frame to aPos;
// ID3v2.3's padding moves the end of the frames to anEnd. False when the
// padding cannot fit in the tag.
bool ReadExtendedHeader(const qvID3VersionRules& aRules, qvByteCursor aBytes, qvuint64 aTagSize,
                        qvuint64& aPos, qvuint64& anEnd) {
    uint32 value = 0;
    uint32 padding = 0;
    if (!aBytes.BE32(value)) return false;
    const qvuint64 size = aRules.mfSynchsafeSizes ? Synchsafe(value) : value;
    if (!aRules.mfExtendedPadding) {
        aPos += size;
        return true;
    }
    if (!aBytes.Skip(2) || !aBytes.BE32(padding)) return false;
    // An extended header that would fill the whole tag is damage: its
    // padding field cannot be trusted either, so frames are looked for
    // right after the tag header.
    if (size + 4 >= aTagSize) return true;
    if (padding >= aTagSize) {
        QV_LOG_WARNING("MP3: padding too big\n");
        return false;
    }
    aPos += size + 4;
    anEnd -= padding;
    return true;
}

bool IsRecordedPictureType(uint8 aType) {
    for (uint8 type : sRecordedPictureTypes) {
        if (type == aType) return true;
    }
    return false;
}

// Number before the first "/" of a track or disc text, clamped to 16 bits.
bool ReadPartNumber(const qvCString& aText, uint16& aNumber) {
    uint32 value = 0;
    // "5/12" yields 5, and "70000/80000" is clamped to 65535 instead of wrapping to 4464. When the
    // text is no number, aNumber keeps its old value and the caller leaves its "has" flag alone.
    if (!aText.BeforeFirst('/').ToUInt32(value)) return false;
    aNumber = static_cast<uint16>(value > kMaxUInt16 ? kMaxUInt16 : value);
    return true;
}

// An empty text passes, so a caller that needs at least one digit has to test for emptiness first.
bool IsDigits(const qvCString& aText) {
    for (const char* p = aText.CStr(); *p; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

}  // namespace

// Takes the cursor by value, so the caller's read position does not move. mSize excludes the tag
// header itself. On failure some fields of aHeader may already have been written, so they mean
// something only when the result is true.
bool qvID3_DecodeTagHeader(qvByteCursor aHead, qvID3TagHeader& aHeader) {
    uint32 size = 0;
    if (!aHead.Peek("ID3", 3) || !aHead.Skip(3) || !aHead.U8(aHeader.mMajor) ||
        !aHead.U8(aHeader.mRevision) || !aHead.U8(aHeader.mFlags) || !aHead.BE32(size))
        return false;
    aHeader.mSize = Synchsafe(size);
    return true;
}

// Accepts revision 0 of major versions 2, 3 and 4, and writes aVersion only on success. Major
// version 2 maps to id3_v2_0, the value that selects three-character frame ids elsewhere.
bool qvID3_AcceptedVersion(qvByteCursor aHead, id3_version_t& aVersion) {
    struct Accepted {
        uint8 mMajor;
        id3_version_t mVersion;
    };
    static constexpr Accepted sAccepted[] = {{4, id3_v2_4}, {3, id3_v2_3}, {2, id3_v2_0}};
    uint8 major = 0, revision = 0;
    if (!aHead.Peek("ID3", 3) || !aHead.Skip(3) || !aHead.U8(major) || !aHead.U8(revision) ||
        revision != 0)
        return false;
    for (const Accepted& accepted : sAccepted) {
        if (accepted.mMajor != major) continue;
        aVersion = accepted.mVersion;
        return true;
    }
    return false;
}

void qvID3_LogCannotRead(qvuint64 aPos, uint32 aCount) {
    QV_LOG_DEBUG("MP3: cannot read %lu bytes at position %s\n", static_cast<unsigned long>(aCount),
                 qvCString::FromUInt64(aPos).CStr());
}

// Returns nullptr for numbers from 148 up, which an ID3v1 genre byte can hold, so callers must
// test the result.
const char* qvID3_GenreName(uint32 anIndex) {
    return anIndex < kGenreCount ? sMP3Parser_GenreTable[anIndex] : nullptr;
}

// Turns a genre text into a name. "17" becomes "Rock", "(17)" also becomes "Rock", "(17)Hard"
// becomes "Hard" and "(RX)" becomes "Remix". Text without a leading parenthesis that is not a
// number in the list is returned unchanged.
qvCString qvID3_ResolveGenre(const qvCString& aText) {
    uint32 index = 0;
    if (!aText.StartsWith("(")) {
        if (aText.ToUInt32(index) && index < kGenreCount) return sMP3Parser_GenreTable[index];
        return aText;
    }
    // Free text after the closing parenthesis takes precedence over the number or code inside it.
    qvCString after = aText.AfterFirst(')');
    after.TrimLeftRight();
    if (!after.IsEmpty()) return after;
    int close = aText.Find(')');
    // For "(17)" the closing parenthesis is at index 3, so two characters are taken from index 1.
    // Without a closing parenthesis everything after the opening one is used.
    qvCString inner = close == qvCString::kNotFound ? aText.Mid(1) : aText.Mid(1, close - 1);
    inner.TrimLeftRight();
    // A parenthesised number outside the list, such as "(200)", becomes "Other", whereas a bare
    // "200" above is kept as text.
    if (inner.ToUInt32(index)) return index < kGenreCount ? sMP3Parser_GenreTable[index] : "Other";
    for (const qvGenreRefinement& refinement : sGenreRefinements) {
        if (inner == refinement.mCode) return refinement.mName;
    }
    return inner;
}

ID3TagReader::ID3TagReader(qvMediaParserStream& aStream, qvID3Tags& aTags)
    : mStream(aStream),
      mTags(aTags),
      mOwnCache(qvStreamWindow(aStream), kWorkBufferSize),
      mCache(mOwnCache) {}

// Reads go through mCache, which here comes from the caller's cache, so mOwnCache is created with
// a size of just 1 because the member must still be constructed.
ID3TagReader::ID3TagReader(qvBlockCache& aCache, qvID3Tags& aTags)
    : mStream(aCache.Window().Stream()),
      mTags(aTags),
      mOwnCache(aCache.Window(), 1),
      mCache(aCache) {}

bool ID3TagReader::Fetch(qvuint64 aPos, uint32 aCount, qvByteCursor& aOut) {
    if (aCount > kWorkBufferSize) return false;
    const bool inTag = mTagBlock && aPos < mTagBlockEnd && aCount <= mTagBlockEnd - aPos &&
                       !mCache.Holds(aPos, aCount);
    if ((inTag ? *mTagBlock : mCache).Fetch(aPos, aCount, aOut)) return true;
    qvID3_LogCannotRead(aPos, aCount);
    return false;
}

bool ID3TagReader::ReadTagHeader(uint8& aFlags, qvuint64& aTagSize) {
    qvByteCursor bytes;
    qvID3TagHeader header;
    if (!Fetch(0, kTagHeaderSize, bytes)) return false;
    // The caller has accepted the version; only flags and size are read here.
    (void)qvID3_DecodeTagHeader(bytes, header);
    aFlags = header.mFlags;
    aTagSize = header.mSize;
    mfUnsynchronised = (aFlags & kTagFlag_Unsynchronisation) != 0;
    // Frame headers and texts come from one block over the tag: a tag of a
    // few hundred kilobytes costs one read call, not one per frame. Bytes the
    // caller's block holds are served from it; the tag's block is allocated
    // by its first read.
    const qvuint64 tagEnd = kTagHeaderSize + aTagSize + kFooterSize;
    const uint32 blockSize = static_cast<uint32>(std::min<qvuint64>(tagEnd, kMaxTagBlockSize));
    if (blockSize > mCache.BlockSize()) {
        mTagBlock.reset(new (std::nothrow) qvBlockCache(mCache.Window(), blockSize));
        mTagBlockEnd = mTagBlock ? tagEnd : 0;
    }
    return true;
}

bool ID3TagReader::ReadFrameHeader(id3_version_t aVersion, qvuint64 aPos, FrameHeader& aHeader) {
    const qvID3VersionRules& rules = Rules(aVersion);
    qvByteCursor cursor;
    uint32 size = 0;
    aHeader.mFlags = 0;
    aHeader.mId[3] = 0;
    if (!Fetch(aPos, rules.FrameHeaderLength(), cursor) ||
        !cursor.Bytes(aHeader.mId, rules.mIdLength))
        return false;
    if (!(rules.mFrameSizeBytes == 3 ? cursor.BE24(size) : cursor.BE32(size))) return false;
    if (rules.mfFrameFlags && !cursor.BE16(aHeader.mFlags)) return false;
    aHeader.mSize = rules.mfSynchsafeSizes ? Synchsafe(size) : size;
    return true;
}

void ID3TagReader::WalkFrames(id3_version_t aVersion, qvuint64 aPos, qvuint64 anEnd,
                              qvuint64 aTagSize) {
    const qvID3VersionRules& rules = Rules(aVersion);
    const qvuint64 headerLength = rules.FrameHeaderLength();
    static const char kPaddingId[4] = {0, 0, 0, 0};
    qvuint64 headerBytes = 0;
    uint32 farHeaders = 0;
    while (aPos < anEnd) {
        if (anEnd - aPos < headerLength) {
            if (rules.mfWarnShortFrameHeader) QV_LOG_WARNING("MP3: offset out of file\n");
            return;
        }
        headerBytes += headerLength;
        if (mTagBlock && !mTagBlock->Holds(aPos, headerLength)) ++farHeaders;
        if (headerBytes > kMaxHeaderBytesWalked || farHeaders > kMaxFarFrameHeaders) {
            QV_LOG_DEBUG("MP3: frame walk ends at %llu\n", static_cast<unsigned long long>(aPos));
            return;
        }
        FrameHeader header;
        if (!ReadFrameHeader(aVersion, aPos, header)) return;
        // No frame id is made of zero bytes: the padding has begun, and
        // nothing after it is a frame (ID3v2.3 3.0, ID3v2.4 structure 3.3).
        if (std::memcmp(header.mId, kPaddingId, rules.mIdLength) == 0) return;
        if (header.mSize == 0 || header.mSize > aTagSize ||
            header.mSize > anEnd - aPos - headerLength) {
            if (!rules.mfStepOverBadFrames) return;
            aPos += headerLength;
            continue;
        }
        qvuint64 payload = aPos + headerLength;
        qvuint64 size = header.mSize;
        aPos += headerLength + header.mSize;

        if (header.mFlags & rules.mSkipFrameFlags) continue;
        if (header.mFlags & rules.mGroupingFlag) {
            ++payload;
            --size;
        }
        if (header.mFlags & rules.mDataLengthFlag) {
            if (size < kDataLengthSize) continue;
            payload += kDataLengthSize;
            size -= kDataLengthSize;
        }
        qvIDTagIdx index;
        if (size != 0 && LookUpFrame(rules, header.mId, index))
            ReadEncodedString(aVersion, index, payload, size);
    }
}

// Treats the first payload byte as the encoding and the rest as text. Failed reads and blank texts
// leave the tags as they were, so an empty frame does not erase an earlier value.
void ID3TagReader::ReadEncodedString(id3_version_t anID3Version, qvIDTagIdx anIndex, qvuint64 aPos,
                                     qvuint64 aSize) {
    QV_ASSERT(anID3Version != id3_v1);
    // Texts longer than the work buffer are cut; a picture is located within it.
    uint32 count = aSize < kWorkBufferSize ? static_cast<uint32>(aSize) : kWorkBufferSize;
    qvByteCursor payload;
    uint8 encoding = 0;
    if (!Fetch(aPos, count, payload) || !payload.U8(encoding)) return;
    qvCString text =
        DecodeCharSet(static_cast<char>(encoding), reinterpret_cast<const char*>(payload.Here()),
                      payload.Remaining());
    text.TrimLeftRight();
    if (text.IsEmpty()) return;
    text.ValidateUTF8();
    if (anIndex == qvIDTagIdx_Embedded_picture) {
        // Passes a new cursor over the whole payload, because the encoding byte has already been
        // consumed from this one and RecordPicture needs positions counted from aPos. aSize is the
        // full frame size, even when fewer bytes were fetched.
        RecordPicture(anID3Version, qvByteCursor(payload.Data(), payload.Size()), aPos, aSize);
        return;
    }
    Apply(anIndex, text);
}

void ID3TagReader::Apply(qvIDTagIdx anIndex, const qvCString& aText) {
    uint32 value = 0;
    switch (anIndex) {
        case qvIDTagIdx_Title:
            mTags.mTitle = aText;
            break;
        case qvIDTagIdx_Artist2:
            mTags.mCreator = aText;
            mTags.mAlbumArtist = aText;
            break;
        case qvIDTagIdx_Artist1:
            if (mTags.mCreator.IsEmpty()) mTags.mCreator = aText;
            mTags.mTrackArtist = aText;
            break;
        case qvIDTagIdx_Compilation:
            if (aText.ToUInt32(value)) mTags.mfCompilation = value != 0;
            break;
        case qvIDTagIdx_Album:
            mTags.mAlbum = aText;
            break;
        case qvIDTagIdx_Track_number:
            if (ReadPartNumber(aText, mTags.mTrackNumber)) mTags.mfHasTrackNumber = true;
            break;
        case qvIDTagIdx_Disc_number:
            if (ReadPartNumber(aText, mTags.mDiscNumber)) mTags.mfHasDiscNumber = true;
            break;
        case qvIDTagIdx_Length:
            if (aText.ToUInt32(value)) {
                mTags.mDuration = value / 1000;
                mTags.mDurationMs = value;
                mTags.mfHasLength = true;
            }
            break;
        case qvIDTagIdx_Year:
        case qvIDTagIdx_RecordingTime:
        case qvIDTagIdx_OriginalReleaseYear:
            mTags.mDate = qvCString::Format("%s;;;", aText.CStr());
            break;
        case qvIDTagIdx_Genre:
            mTags.mGenre = qvID3_ResolveGenre(aText);
            break;
        default:
            break;
    }
}

void ID3TagReader::RecordPicture(id3_version_t anID3Version, qvByteCursor aPayload, qvuint64 aPos,
                                 qvuint64 aSize) {
    // Unsynchronised tag bytes are not the image bytes: a location would be wrong.
    if (mfUnsynchronised) return;
    uint8 encoding = 0;
    if (!aPayload.U8(encoding)) return;
    qvCString mime;
    if (anID3Version == id3_v2_0) {
        char format[3];
        if (!aPayload.Bytes(format, sizeof format)) return;
        if (std::memcmp(format, "JPG", 3) == 0 || std::memcmp(format, "jpg", 3) == 0)
            mime = "image/jpeg";
        if (std::memcmp(format, "PNG", 3) == 0 || std::memcmp(format, "png", 3) == 0)
            mime = "image/png";
    } else {
        const void* zero = std::memchr(aPayload.Here(), 0, aPayload.Remaining());
        if (!zero) return;
        size_t length = static_cast<const uint8*>(zero) - aPayload.Here();
        mime = qvCString(reinterpret_cast<const char*>(aPayload.Here()), length);
        if (!aPayload.Skip(length + 1)) return;
        if (mime == "image/jpg") mime = "image/jpeg";
    }
    uint8 pictureType = 0;
    if (!aPayload.U8(pictureType)) return;
    size_t description =
        GetStringLength(static_cast<char>(encoding), reinterpret_cast<const char*>(aPayload.Here()),
                        aPayload.Remaining());
    if (description == 0) return;
    qvuint64 imageStart = aPayload.Position() + description;
    if (imageStart >= aSize) return;
    if (mTags.mPictures.size() < qvMediaInfo::kMaxPictures) {
        qvMediaPicture listed;
        listed.mType = pictureType;
        listed.mMimeType = mime;
        listed.mOffset = aPos + imageStart;
        listed.mSize = qvClampU32(aSize - imageStart);
        mTags.mPictures.push_back(listed);
    }
    if (!IsRecordedPictureType(pictureType)) return;
    mTags.mfHasPicture = true;
    mTags.mPictureMimeType = mime;
    mTags.mPictureOffset = aPos + imageStart;
    mTags.mPictureSize =
        aSize - imageStart > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(aSize - imageStart);
}

// Encodings 1 and 2 are both UTF-16, the first with a byte order mark. Other values, among them 3
// for UTF-8, are taken as bytes up to the first zero, or to aSize if there is none;
// ReadEncodedString validates the result as UTF-8.
qvCString ID3TagReader::DecodeCharSet(char anEncodingType, const char* aStr, size_t aSize) {
    switch (anEncodingType) {
        case 0:
            return qvUTF_ISO88591ToCString(aStr, aSize);
        case 1:
            return qvUTF_UTF16BOMToCString(aStr, aSize);
        case 2:
            return qvUTF_UTF16ToCString(aStr, aSize, true);
        default: {
            const void* zero = std::memchr(aStr, 0, aSize);
            return qvCString(aStr, zero ? static_cast<const char*>(zero) - aStr : aSize);
        }
    }
}

// Returns the length including the terminator, one byte or two for UTF-16, so that adding it to a
// position gives the next field. Returns 0 when no terminator fits within aMaxSize.
size_t ID3TagReader::GetStringLength(char anEncodingType, const char* aStr, size_t aMaxSize) {
    if (anEncodingType == 1 || anEncodingType == 2) {
        size_t length = qvStrLen_UTF16_Unaligned(aStr, aMaxSize);
        return length + 2 <= aMaxSize ? length + 2 : 0;
    }
    const void* zero = std::memchr(aStr, 0, aMaxSize);
    return zero ? static_cast<const char*>(zero) - aStr + 1 : 0;
}

void ID3TagReader::GetID3v24(qvuint64& aTagHeaderSize) {
    GetTag(id3_v2_4, aTagHeaderSize);
}

void ID3TagReader::GetID3v23(qvuint64& aTagHeaderSize) {
    GetTag(id3_v2_3, aTagHeaderSize);
}

void ID3TagReader::GetID3v2(qvuint64& aTagHeaderSize) {
    GetTag(id3_v2_0, aTagHeaderSize);
}

// Fills gaps only: a date or track number already in the record, for example from an ID3v2 tag, is
// kept.
void ID3TagReader::ReadID3v1YearAndTrack(qvByteCursor aBlock) {
    qvByteCursor year = aBlock;
    if (mTags.mDate.IsEmpty() && year.SeekTo(kID3v1YearOffset) && year.Has(kID3v1YearSize)) {
        qvCString text =
            qvUTF_ISO88591ToCString(reinterpret_cast<const char*>(year.Here()), kID3v1YearSize);
        text.TrimLeftRight();
        // The emptiness test is needed because IsDigits accepts an empty text. Years such as
        // "199?" are dropped.
        if (!text.IsEmpty() && IsDigits(text))
            mTags.mDate = qvCString::Format("%s;;;", text.CStr());
    }
    // ID3v1.1: a zero in the comment's byte 28 leaves byte 29 to the track.
    uint8 marker = 1, track = 0;
    // Reads bytes 125 and 126 of the block. The marker starts at 1, so a failed read cannot pass
    // for ID3v1.1, and a track of 0 counts as none.
    if (!mTags.mfHasTrackNumber && aBlock.SeekTo(kID3v1TrackOffset - 1) && aBlock.U8(marker) &&
        aBlock.U8(track) && marker == 0 && track != 0) {
        mTags.mTrackNumber = track;
        mTags.mfHasTrackNumber = true;
    }
}

// Works on a copy of the cursor, so the block's position stays put between fields. A field that
// does not fit gives an empty text.
qvCString ID3TagReader::GetID3V1Tag(const qvByteCursor& aBlock, size_t anOffset) {
    qvByteCursor field = aBlock;
    qvCString text;
    if (field.SeekTo(anOffset) && field.Has(kID3v1FieldSize)) {
        text =
            qvUTF_ISO88591ToCString(reinterpret_cast<const char*>(field.Here()), kID3v1FieldSize);
        text.TrimLeftRight();
    } else {
        QV_LOG_WARNING("MP3: GetID3V1Tag seek/read error\n");
    }
    text.ValidateUTF8();
    return text;
}

bool ID3TagReader::GetID3v1() {
    const qvuint64 mediaSize = mStream.GetMediaSize();
    // An unknown size of 0 fails here too, since the tag can be found only by counting back from
    // the end.
    if (mediaSize < kID3v1Size) {
        QV_LOG_WARNING("MP3: size = %s (unknown or too small)\n",
                       qvCString::FromUInt64(mediaSize).CStr());
        return false;
    }
    qvByteCursor block;
    // For a file of 5000 bytes the block starts at 4872.
    if (!Fetch(mediaSize - kID3v1Size, kID3v1Size, block)) return false;
    if (!block.Peek("TAG", 3)) {
        QV_LOG_WARNING("MP3: Cannot find 'TAG' marker\n");
        return false;
    }
    // Title, artist and album follow "TAG", then the year and the comment.
    mTags.mTitle = GetID3V1Tag(block, 3);
    mTags.mCreator = GetID3V1Tag(block, 33);
    mTags.mAlbum = GetID3V1Tag(block, 63);
    ReadID3v1YearAndTrack(block);
    uint8 genre = 0;
    // The genre is the last byte, at 127. A failure at this point returns false although the
    // fields above are already stored.
    if (!block.SeekTo(kID3v1Size - 1) || !block.U8(genre)) return false;
    // A number outside the list, such as 255, leaves an earlier genre in place.
    if (const char* name = qvID3_GenreName(genre)) mTags.mGenre = name;
    return true;
}

void ID3TagReader::GetTag(id3_version_t aVersion, qvuint64& aTagHeaderSize) {
    if (aVersion == id3_v1) {
        (void)GetID3v1();
        return;
    }
    const qvID3VersionRules& rules = Rules(aVersion);
    uint8 flags = 0;
    qvuint64 tagSize = 0;
    if (!ReadTagHeader(flags, tagSize)) return;
    const bool experimental = (flags & rules.mExperimentalFlag) != 0;
    const qvuint64 mediaSize = mStream.GetMediaSize();
    const bool outOfFile = mediaSize != 0 && tagSize + kTagHeaderSize > mediaSize;
    qvuint64 tagEnd = kTagHeaderSize + tagSize + ((flags & rules.mFooterFlag) ? kFooterSize : 0);
    if (mediaSize != 0 && tagEnd > mediaSize) tagEnd = mediaSize;
    if (outOfFile || experimental) {
        if (rules.mExperimentalFlag == 0)
            QV_LOG_WARNING("MP3: TSize out of file\n");
        else
            QV_LOG_WARNING(
                "MP3: TSize out of file or experimental not supported (experimental = 0x%x)\n",
                experimental ? 1u : 0u);
        if (!outOfFile) aTagHeaderSize = tagEnd;
        return;
    }
    aTagHeaderSize = tagEnd;
    qvuint64 pos = kTagHeaderSize;
    qvuint64 framesEnd = kTagHeaderSize + tagSize;
    if (flags & rules.mExtendedHeaderFlag) {
        qvByteCursor bytes;
        if (!Fetch(kTagHeaderSize, rules.mfExtendedPadding ? 10 : 4, bytes) ||
            !ReadExtendedHeader(rules, bytes, tagSize, pos, framesEnd))
            return;
    }
    WalkFrames(aVersion, pos, framesEnd, tagSize);
}
