#include "containers/ogg/qvVorbisComment.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "containers/ogg/qvPictureBlock.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBase64.h"
#include "platform/util/qvMemory.h"

namespace {

constexpr uint16 kMaxTagNumber = 65535;
// The walk ends after this many comments (a list of millions of empty ones
// would otherwise be read to its end).
constexpr uint32 kMaxComments = 4096;
// A comment longer than this is not copied: only its name is read, and a
// picture's value only as far as its picture block's fields reach.
constexpr uint32 kMaxCommentLength = 64 * 1024;
// The name looked at in a long comment, and what of a long picture's value
// is decoded (a multiple of 4 base64 characters).
constexpr uint32 kLongCommentNameSize = 64;
constexpr uint32 kPicturePrefixSize = 16 * 1024;
constexpr const char* kPictureCommentName = "METADATA_BLOCK_PICTURE";

enum CommentAction {
    kComment_Title,
    kComment_Album,
    kComment_Artist,
    kComment_Genre,
    kComment_Date,
    kComment_Track,
    kComment_Disc,
    kComment_Picture,
    kComment_AlbumArtist,
    kComment_Compilation,
};

struct CommentName {
    const char* mName;
    CommentAction mAction;
};

// Field names are case-insensitive (Vorbis I, 5.2.3); first match wins. The
// album artist as taggers spell it, and iTunes' compilation flag, come last.
constexpr CommentName sCommentNames[] = {
    {"TITLE", kComment_Title},
    {"ALBUM", kComment_Album},
    {"ARTIST", kComment_Artist},
    {"GENRE", kComment_Genre},
    {"DATE", kComment_Date},
    {"YEAR", kComment_Date},
    {"TRACKNUMBER", kComment_Track},
    {"DISC", kComment_Disc},
    {"DISCNUMBER", kComment_Disc},
    {"METADATA_BLOCK_PICTURE", kComment_Picture},
    {"ALBUMARTIST", kComment_AlbumArtist},
    {"ALBUM ARTIST", kComment_AlbumArtist},
    {"ALBUM_ARTIST", kComment_AlbumArtist},
    {"COMPILATION", kComment_Compilation},
};

// Messages of the picture fields, by the field that could not be read.
constexpr const char* sPictureFieldMessages[] = {
    "OGG: Cover art extraction failure: failed to get picture type\n",
    "OGG: Cover art extraction failure: failed to get MIME type length\n",
    "OGG: Cover art extraction failure: failed to get MIME type string\n",
    "OGG: Cover art extraction failure: failed to get description length\n",
    "OGG: Cover art extraction failure: failed to get description string\n",
    "OGG: Cover art extraction failure: failed to get picture width\n",
    "OGG: Cover art extraction failure: failed to get picture height\n",
    "OGG: Cover art extraction failure: failed to get picture color depth\n",
    "OGG: Cover art extraction failure: failed to get picture palette size\n",
    "OGG: Cover art extraction failure: failed to get picture size\n",
};
// The messages are indexed by qvPictureField, so their order must follow the enum. The assert
// catches a missing or extra message, but not two that are swapped.
static_assert(sizeof sPictureFieldMessages / sizeof sPictureFieldMessages[0] ==
                  kqvPictureField_Complete,
              "one message per picture field");

// The bytes of a comment list, consumed from the front: every length is
// checked against what is left before it drives a read.
class CommentBytes {
  public:
    CommentBytes(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable)
        : mCache(aCache), mOffset(aOffset), mAvailable(aAvailable) {}

    // A 32-bit little-endian length or count.
    bool Length(uint32& aValue) {
        if (!Fits(4)) return false;
        qvByteCursor cursor;
        if (!mCache.Fetch(mOffset, 4, cursor) || !cursor.LE32(aValue)) return false;
        Consume(4);
        return true;
    }
    // Checks that aCount more bytes are there; warns when they are not.
    bool Fits(qvuint64 aCount) const {
        if (aCount <= mAvailable) return true;
        QV_LOG_WARNING(
            "OGG: comment can't hold requested data. skip this comment. req = 0x%08x, max = "
            "0x%08x\n",
            static_cast<unsigned>(qvClampU32(aCount)),
            static_cast<unsigned>(qvClampU32(mAvailable)));
        return false;
    }
    bool Skip(uint32 aCount) {
        if (!Fits(aCount) || !mCache.Window().Contains(mOffset, aCount)) return false;
        Consume(aCount);
        return true;
    }
    // The first aCount of the next aTotal bytes as text; all aTotal consumed
    // when afConsume.
    bool Prefix(uint32 aCount, uint32 aTotal, qvCString& aText, qvuint64& aFileOffset,
                bool afConsume) {
        if (!Fits(aTotal) || !mCache.Window().Contains(mOffset, aTotal)) return false;
        aFileOffset = mCache.Window().Start() + mOffset;
        aCount = std::min({aCount, aTotal, mCache.BlockSize()});
        qvByteCursor cursor;
        if (!mCache.Fetch(mOffset, aCount, cursor)) return false;
        aText = TextOf(cursor.Here(), aCount);
        if (afConsume) Consume(aTotal);
        return true;
    }
    // aCount bytes of text, up to the first zero byte, as a zero-terminated buffer holds it.
    bool Text(uint32 aCount, qvCString& aText, qvuint64& aFileOffset) {
        // A length inside the page or block may still claim more than the file.
        if (!Fits(aCount) || !mCache.Window().Contains(mOffset, aCount)) return false;
        aFileOffset = mCache.Window().Start() + mOffset;
        // Sized by a length already checked against the page or block; one
        // longer than the block (a picture) is read on its own.
        std::vector<uint8> buffer(aCount);
        if (!mCache.Read(mOffset, aCount, buffer.data())) return false;
        aText = TextOf(buffer.data(), aCount);
        Consume(aCount);
        return true;
    }

  private:
    static qvCString TextOf(const uint8* aData, uint32 aCount) {
        if (aCount == 0) return qvCString();
        const void* zero = std::memchr(aData, 0, aCount);
        size_t length =
            zero ? static_cast<size_t>(static_cast<const uint8*>(zero) - aData) : aCount;
        return qvCString(reinterpret_cast<const char*>(aData), length);
    }
    void Consume(qvuint64 aCount) {
        mOffset += aCount;
        mAvailable -= aCount;
    }

    qvBlockCache& mCache;
    qvuint64 mOffset;
    qvuint64 mAvailable;
};

// A comment over the length cap: a picture comment's name and the start of
// its value, or nothing (aText empty) for any other; every byte consumed.
bool ReadLongComment(CommentBytes& aBytes, uint32 aLength, qvCString& aText,
                     qvuint64& aFileOffset) {
    const uint32 nameLength = static_cast<uint32>(std::strlen(kPictureCommentName));
    qvCString name;
    if (!aBytes.Prefix(kLongCommentNameSize, aLength, name, aFileOffset, false)) return false;
    const bool picture = name.Length() > nameLength && name.CStr()[nameLength] == '=' &&
                         name.Left(nameLength).EqualsNoCase(kPictureCommentName);
    if (!picture) {
        aText = qvCString();
        return aBytes.Skip(aLength);
    }
    return aBytes.Prefix(nameLength + 1 + kPicturePrefixSize, aLength, aText, aFileOffset, true);
}

template <typename OnComment>
bool WalkComments(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable, bool afRead,
                  OnComment aOnComment) {
    CommentBytes bytes(aCache, aOffset, aAvailable);
    uint32 vendorLength = 0;
    if (!bytes.Length(vendorLength) || !bytes.Skip(vendorLength)) return false;
    uint32 count = 0;
    if (!bytes.Length(count)) return false;
    // Each comment takes at least its 4-byte length, so the bytes available
    // bound the walk whatever the count claims.
    for (uint32 i = 0; i < count; ++i) {
        if (i == kMaxComments) {
            QV_LOG_DEBUG("OGG: comment walk ends after %u comments\n", kMaxComments);
            return true;
        }
        uint32 length = 0;
        if (!bytes.Length(length)) return false;
        if (!afRead) {
            if (!bytes.Skip(length)) return false;
            continue;
        }
        qvCString text;
        qvuint64 fileOffset = 0;
        if (length > kMaxCommentLength) {
            if (!ReadLongComment(bytes, length, text, fileOffset)) return false;
            if (!text.IsEmpty())
                aOnComment(text.BeforeFirst('='), text.AfterFirst('='), fileOffset, length);
            continue;
        }
        if (!bytes.Text(length, text, fileOffset)) return false;
        aOnComment(text.BeforeFirst('='), text.AfterFirst('='), fileOffset, length);
    }
    return true;
}

// Takes the part before a total: "3/12" gives 3. The number is capped before the cast, so
// "70000/80000" gives 65535 and not the wrapped 4464. On text that is no number aNumber keeps its
// value and the callers set nothing.
bool NumberBeforeSlash(const qvCString& aValue, uint16& aNumber) {
    uint32 number = 0;
    if (!aValue.BeforeFirst('/').ToUInt32(number)) return false;
    aNumber = static_cast<uint16>(std::min<uint32>(number, kMaxTagNumber));
    return true;
}

// Drops the time, then ends each part of the date with a semicolon: for "2004-05-06T10:00" rest is
// "05-06" and the result is "2004;05;06;".
qvCString DateOf(const qvCString& aValue) {
    qvCString date = aValue.BeforeFirst('T');
    qvCString rest = date.AfterFirst('-');
    return qvCString::Format("%s;%s;%s;", date.BeforeFirst('-').CStr(),
                             rest.BeforeFirst('-').CStr(), rest.AfterFirst('-').CStr());
}

void ListPicture(qvMediaInfo* aInfo, const qvPictureBlock& aPicture, qvuint64 aOffset, uint32 aSize,
                 uint32 aEncoding, qvuint64 aDataOffset) {
    qvMediaPicture listed;
    listed.mType = aPicture.mType;
    listed.mMimeType = aPicture.mMimeType;
    listed.mOffset = aOffset;
    listed.mSize = aSize;
    listed.mEncoding = aEncoding;
    listed.mDataOffset = qvClampU32(aDataOffset);
    aInfo->AddPicture(listed);
}

// aValue is the comment's value or, for a value longer than the comment
// cap, its first characters; aLength is the whole value's length.
void FoundPicture(qvMediaInfo* aInfo, const qvCString& aValue, qvuint64 aLength,
                  qvuint64 aValueOffset) {
    size_t length = aValue.Length();
    size_t expected = (length + 3) / 4 * 3 + 1;
    size_t decodedSize = 0;
    uint8* decoded = qvBase64_Decode(aValue.CStr(), length, &decodedSize);
    if (!decoded) {
        QV_LOG_WARNING(
            "OGG: Cover art extraction failure: base64 decoding of comment to picture metadata "
            "block failed\n");
        return;
    }
    size_t theRealDecodedSize = decodedSize, theExpectedDecodedSize = expected;
    QV_ASSERT(theRealDecodedSize <= theExpectedDecodedSize);
    qvPictureBlock picture;
    qvPictureField failed = qvPictureBlock_Read(qvByteCursor(decoded, decodedSize), picture);
    qvFree(decoded);
    if (failed == kqvPictureField_Type) {
        QV_LOG_WARNING("%s", sPictureFieldMessages[failed]);
        return;
    }
    if (picture.mType != kqvPictureType_CoverFront) {
        if (failed == kqvPictureField_Complete)
            ListPicture(aInfo, picture, aValueOffset, qvClampU32(aLength),
                        kqvPictureEncoding_Base64PictureBlock, picture.mDataPosition);
        QV_LOG_INFO(
            "OGG: Cover art extraction failure: picture is not a cover art (type %u instead "
            "%u)\n",
            static_cast<unsigned>(picture.mType), static_cast<unsigned>(kqvPictureType_CoverFront));
        return;
    }
    if (failed != kqvPictureField_Complete) {
        QV_LOG_WARNING("%s", sPictureFieldMessages[failed]);
        return;
    }
    const qvuint64 wholeDecoded = length < aLength ? aLength / 4 * 3 : decodedSize;
    if (picture.mDataLength > wholeDecoded - picture.mDataPosition) {
        QV_LOG_WARNING(
            "OGG: Cover art extraction failure: picture too big to fit in vorbis comment block; "
            "will be clipped\n");
    }
    uint32 size = qvClampU32(aLength);
    ListPicture(aInfo, picture, aValueOffset, size, kqvPictureEncoding_Base64PictureBlock,
                picture.mDataPosition);
    if (!qvPictureBlock_Takes(*aInfo, picture.mMimeType, size)) return;
    aInfo->mPictureMimeType = picture.mMimeType;
    aInfo->mPictureOffset = aValueOffset;
    aInfo->mPictureSize = size;
    aInfo->mPictureEncoding = kqvPictureEncoding_Base64PictureBlock;
    aInfo->mPictureDataOffset = qvClampU32(picture.mDataPosition);
}

}  // namespace

void qvVorbisComment_FoundNewComment(qvMediaInfo* aInfo, const qvCString& aName,
                                     const qvCString& aValue, qvuint64 aOffset) {
    const CommentName* match = nullptr;
    for (const CommentName& entry : sCommentNames) {
        if (aName.EqualsNoCase(entry.mName)) {
            match = &entry;
            break;
        }
    }
    if (!match) return;
    uint16 number = 0;
    switch (match->mAction) {
        case kComment_Title:
            aInfo->Set(kqvInfo_Title, aValue, true);
            break;
        case kComment_Album:
            aInfo->Set(kqvInfo_Album, aValue, true);
            break;
        case kComment_Artist:
            if (aInfo->mCreator.IsEmpty()) aInfo->Set(kqvInfo_Creator, aValue, false);
            break;
        case kComment_Genre:
            if (aInfo->mGenre.IsEmpty()) aInfo->Set(kqvInfo_Genre, aValue, false);
            break;
        case kComment_Date:
            aInfo->Set(kqvInfo_MediaReleasedDateTime, DateOf(aValue), true);
            break;
        case kComment_Track:
            if (NumberBeforeSlash(aValue, number)) aInfo->SetTrackNumber(number);
            break;
        case kComment_Disc:
            if (NumberBeforeSlash(aValue, number)) aInfo->SetDiscNumber(number);
            break;
        case kComment_Picture:
            FoundPicture(aInfo, aValue, aValue.Length(), aOffset + aName.Length() + 1);
            break;
        case kComment_AlbumArtist:
            if (!aInfo->Has(kqvInfo_AlbumArtist)) aInfo->Set(kqvInfo_AlbumArtist, aValue, true);
            break;
        case kComment_Compilation: {
            uint32 flag = 0;
            if (aValue.ToUInt32(flag) && flag != 0) aInfo->Set(kqvInfo_Compilation, 1u, true);
            break;
        }
    }
}

bool qvVorbisComment_Parse(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable,
                           qvMediaInfo* aInfo) {
    return WalkComments(
        aCache, aOffset, aAvailable, true,
        [aInfo](const qvCString& aName, const qvCString& aValue, qvuint64 aAt, uint32 aLength) {
            // A long picture comment comes as the start of
            // its value: its place and size are the whole's.
            const qvuint64 valueLength = aLength - aName.Length() - 1;
            if (aValue.Length() < valueLength)
                FoundPicture(aInfo, aValue, valueLength, aAt + aName.Length() + 1);
            else
                qvVorbisComment_FoundNewComment(aInfo, aName, aValue, aAt);
        });
}

namespace {

// Base64 text decoded to find the picture block's fields when the text
// crosses pages: room for MIME type and description of up to ~3 KB.
constexpr uint32 kSpannedPicturePrefix = 4096;
// A comment name longer than this is no name that is mapped.
constexpr uint32 kMaxSpannedName = 64;
// Texts that cross pages gathered up to this length.
constexpr uint32 kMaxSpannedText = 4096;
constexpr char kPictureName[] = "METADATA_BLOCK_PICTURE";

// The bytes of a packet that runs over pages, consumed from the front.
class SpanReader {
  public:
    SpanReader(qvBlockCache& aCache, const qvOggPacketSpan* aSpans, uint32 aCount)
        : mCache(aCache), mSpans(aSpans), mCount(aCount) {
        for (uint32 i = 0; i < aCount; ++i) mLeft += aSpans[i].mSize;
        Settle();
    }

    qvuint64 Left() const { return mLeft; }
    // True when the next aCount bytes lie in one page.
    bool InOnePage(qvuint64 aCount) const {
        return mIndex < mCount && aCount <= mSpans[mIndex].mSize - mPos;
    }
    // Window-relative offset of the next byte.
    qvuint64 Offset() const { return mIndex < mCount ? mSpans[mIndex].mOffset + mPos : 0; }
    const qvOggPacketSpan* Span() const { return mIndex < mCount ? &mSpans[mIndex] : nullptr; }

    bool Read(uint32 aCount, uint8* aOut) {
        if (aCount > mLeft) return false;
        while (aCount > 0) {
            qvuint64 inSpan = mSpans[mIndex].mSize - mPos;
            uint32 take = static_cast<uint32>(std::min<qvuint64>(inSpan, aCount));
            if (!mCache.Read(Offset(), take, aOut)) return false;
            aOut += take;
            aCount -= take;
            Advance(take);
        }
        return true;
    }
    bool Length(uint32& aValue) {
        uint8 bytes[4];
        if (!Read(4, bytes)) return false;
        aValue = uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 |
                 uint32(bytes[3]) << 24;
        return true;
    }
    bool Skip(qvuint64 aCount) {
        if (aCount > mLeft) return false;
        Advance(aCount);
        return true;
    }

  private:
    void Advance(qvuint64 aCount) {
        mLeft -= aCount;
        while (aCount > 0) {
            qvuint64 inSpan = mSpans[mIndex].mSize - mPos;
            qvuint64 take = std::min(inSpan, aCount);
            mPos += take;
            aCount -= take;
            Settle();
        }
    }
    // Moves past spans that are used up.
    void Settle() {
        while (mIndex < mCount && mPos >= mSpans[mIndex].mSize) {
            ++mIndex;
            mPos = 0;
        }
    }

    qvBlockCache& mCache;
    const qvOggPacketSpan* mSpans;
    uint32 mCount;
    uint32 mIndex = 0;
    qvuint64 mPos = 0;
    qvuint64 mLeft = 0;
};

// A METADATA_BLOCK_PICTURE whose text crosses pages: its fields from the
// decoded start of the text, its location by page.
void FoundSpannedPicture(qvMediaInfo* aInfo, SpanReader aValue, uint32 aLength) {
    const qvOggPacketSpan* first = aValue.Span();
    if (!first) return;
    uint32 prefixLength = std::min(aLength, kSpannedPicturePrefix) / 4 * 4;
    std::vector<uint8> prefix(prefixLength);
    qvuint64 offset = aValue.Offset();
    if (!aValue.Read(prefixLength, prefix.data())) return;
    size_t decodedSize = 0;
    uint8* decoded =
        qvBase64_Decode(reinterpret_cast<const char*>(prefix.data()), prefixLength, &decodedSize);
    if (!decoded) {
        QV_LOG_WARNING(
            "OGG: Cover art extraction failure: base64 decoding of comment to picture metadata "
            "block failed\n");
        return;
    }
    qvPictureBlock picture;
    qvPictureField failed = qvPictureBlock_Read(qvByteCursor(decoded, decodedSize), picture);
    qvFree(decoded);
    if (failed != kqvPictureField_Complete) {
        QV_LOG_WARNING("%s", sPictureFieldMessages[failed]);
        return;
    }
    ListPicture(aInfo, picture, first->mPageOffset, aLength, kqvPictureEncoding_Base64OggPages,
                offset - first->mPayloadOffset);
    if (picture.mType != kqvPictureType_CoverFront) return;
    if (picture.mDataLength > qvuint64(aLength) / 4 * 3 - picture.mDataPosition) {
        QV_LOG_WARNING(
            "OGG: Cover art extraction failure: picture too big to fit in vorbis comment block; "
            "will be clipped\n");
    }
    if (!qvPictureBlock_Takes(*aInfo, picture.mMimeType, aLength)) return;
    aInfo->mPictureMimeType = picture.mMimeType;
    aInfo->mPictureOffset = first->mPageOffset;
    aInfo->mPictureSize = aLength;
    aInfo->mPictureEncoding = kqvPictureEncoding_Base64OggPages;
    aInfo->mPictureDataOffset = qvClampU32(offset - first->mPayloadOffset);
}

// A comment that crosses pages: a picture is located where it lies, a short
// text gathered and mapped; a longer text is skipped.
bool SpannedComment(qvMediaInfo* aInfo, SpanReader& aBytes, uint32 aLength) {
    SpanReader value = aBytes;
    uint8 name[kMaxSpannedName];
    uint32 look = std::min<uint32>(aLength, sizeof kPictureName);
    if (!value.Read(look, name)) return false;
    if (look == sizeof kPictureName && name[look - 1] == '=' &&
        qvCString(reinterpret_cast<const char*>(name), look - 1).EqualsNoCase(kPictureName)) {
        FoundSpannedPicture(aInfo, value, aLength - look);
    } else if (aLength <= kMaxSpannedText) {
        std::vector<uint8> bytes(aLength);
        SpanReader text = aBytes;
        if (!text.Read(aLength, bytes.data())) return false;
        const void* zero = std::memchr(bytes.data(), 0, aLength);
        size_t length =
            zero ? static_cast<size_t>(static_cast<const uint8*>(zero) - bytes.data()) : aLength;
        qvCString comment(reinterpret_cast<const char*>(bytes.data()), length);
        if (!comment.BeforeFirst('=').EqualsNoCase(kPictureName))
            qvVorbisComment_FoundNewComment(aInfo, comment.BeforeFirst('='),
                                            comment.AfterFirst('='), 0);
    }
    return aBytes.Skip(aLength);
}

}  // namespace

bool qvVorbisComment_ParseSpans(qvBlockCache& aCache, const qvOggPacketSpan* aSpans, uint32 aCount,
                                qvMediaInfo* aInfo) {
    SpanReader bytes(aCache, aSpans, aCount);
    uint32 vendorLength = 0, count = 0;
    if (!bytes.Length(vendorLength) || !bytes.Skip(vendorLength) || !bytes.Length(count))
        return false;
    // Each comment takes at least its 4-byte length: the bytes bound the walk.
    for (uint32 i = 0; i < count; ++i) {
        uint32 length = 0;
        if (!bytes.Length(length) || length > bytes.Left()) return false;
        if (!bytes.InOnePage(length)) {
            if (!SpannedComment(aInfo, bytes, length)) return false;
            continue;
        }
        qvuint64 offset = bytes.Offset();
        CommentBytes one(aCache, offset, length);
        qvCString text;
        qvuint64 fileOffset = 0;
        if (!one.Text(length, text, fileOffset) || !bytes.Skip(length)) return false;
        qvVorbisComment_FoundNewComment(aInfo, text.BeforeFirst('='), text.AfterFirst('='),
                                        fileOffset);
    }
    return true;
}

bool qvVorbisComment_Skip(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable) {
    return WalkComments(aCache, aOffset, aAvailable, false,
                        [](const qvCString&, const qvCString&, qvuint64, uint32) {});
}
