#include "image/JPEGParser.h"

#include <new>
#include <vector>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvIFD.h"
#include "image/qvImageRecord.h"
#include "platform/log/qvLog.h"

namespace {

constexpr uint16 kMarker_SOI = 0xFFD8;
constexpr uint16 kMarker_SOS = 0xFFDA;
constexpr uint16 kMarker_APP1 = 0xFFE1;

// Start-of-frame markers whose header gives the picture's size: baseline,
// extended, progressive and lossless Huffman frames (C0-C3) and the
// arithmetic-coded ones (C9-CB). Hierarchical frames (C5-C7, CD-CF) do not.
constexpr uint16 kFrameMarkers[] = {0xFFC0, 0xFFC1, 0xFFC2, 0xFFC3, 0xFFC9, 0xFFCA, 0xFFCB};

constexpr char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
// Entries with more data than this are not ours to read (maker notes).
constexpr qvuint64 kMaxExifDataSize = 32768;
// Directories read from one EXIF block's chain.
constexpr uint32 kMaxExifDirectories = 8;
constexpr uint16 kCompression_JPEG = 6;
// The segment walk's budget, so that a file of millions of tiny segments, or
// of segments each a block apart, cannot hold the reader for long: segments
// walked before the frame header, and blocks read for segment headers, that
// is at most this many times the cache's block of bytes. A picture's frame
// header follows a handful of segments; the walk that runs out keeps what it
// found, as one that meets a stray word does.
constexpr uint32 kMaxSegmentSteps = 1024;
constexpr uint32 kMaxSegmentBlocks = 48;

struct qvJPEGProfile {
    uint32 mMaxWidth;
    uint32 mMaxHeight;
    const char* mName;
};

constexpr qvJPEGProfile sJPEGProfiles[] = {
    {640, 480, "JPEG_SM"},
    {1024, 768, "JPEG_MED"},
    {4096, 4096, "JPEG_LRG"},
};

// What the segment walk found; written to the record in one place.
struct qvJPEGFacts {
    bool mfFrame = false;
    uint32 mPrecision = 0;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    bool mfArtist = false;
    qvCString mArtist;
    bool mfDate = false;
    qvCString mDate;
    bool mfThumbnail = false;
    qvCString mThumbnailMimeType;
    qvuint64 mThumbnailOffset = 0;
    uint32 mThumbnailSize = 0;
};

// One EXIF block: the TIFF structure inside an APP1 segment.
struct qvExifBlock {
    qvExifBlock(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, bool afBigEndian)
        : mReader(aCache, aStart, aSize, afBigEndian) {}

    qvIFDReader mReader;
    bool mfExifDirectoryFollowed = false;
    bool mfJPEGThumbnail = false;
    bool mfThumbnailOffset = false;
    bool mfThumbnailSize = false;
    uint32 mThumbnailOffset = 0;  // from the TIFF header
    uint32 mThumbnailSize = 0;
};

bool IsFrameMarker(uint16 aMarker) {
    for (uint16 marker : kFrameMarkers) {
        if (marker == aMarker) return true;
    }
    return false;
}

qvCString TextOf(const uint8* aData, size_t aSize) {
    size_t length = 0;
    while (length < aSize && aData[length] != 0) ++length;
    qvCString text(reinterpret_cast<const char*>(aData), length);
    text.ValidateUTF8();
    return text;
}

// "YYYY:MM:DD HH:MM:SS" into the record's four date fields.
qvCString ExifDate(const qvCString& aText) {
    qvCString year = aText.BeforeFirst(':');
    qvCString afterYear = aText.AfterFirst(':');
    qvCString month = afterYear.BeforeFirst(':');
    qvCString day = afterYear.AfterFirst(':').BeforeFirst(' ');
    qvCString time = aText.AfterFirst(' ');
    return qvCString::Format("%s;%s;%s;%s", year.CStr(), month.CStr(), day.CStr(), time.CStr());
}

bool IsTagUsed(uint16 aTag) {
    switch (aTag) {
        case qvTIFFTag_ImageCompression:
        case qvTIFFTag_Artist:
        case qvTIFFTag_ThumbnailOffset:
        case qvTIFFTag_ThumbnailSize:
        case qvTIFFTag_DateTimeOriginal:
            return true;
        default:
            return false;
    }
}

class ExifDirectory : public qvIFDVisitor {
  public:
    ExifDirectory(qvExifBlock& aBlock, qvJPEGFacts& aFacts, uint32 aIndex)
        : mBlock(aBlock), mFacts(aFacts), mIndex(aIndex) {}

    // The aCount entries at aOffset (just after the entry count).
    bool Parse(qvuint64 aOffset, uint32 aCount);
    bool OnEntry(const TIFFDirEntry& aEntry) override;

  private:
    bool FollowExifDirectory(uint32 aOffset);
    // aSize bytes of value at aData; at least 4 bytes can be read there, and a
    // zero follows them.
    void NewTagFound(uint16 aTag, const uint8* aData, size_t aSize);

    qvExifBlock& mBlock;
    qvJPEGFacts& mFacts;
    uint32 mIndex;
};

bool ParseExifDirectory(qvExifBlock& aBlock, qvJPEGFacts& aFacts, uint32 aIndex, qvuint64 aOffset,
                        uint32 aCount) {
    ExifDirectory directory(aBlock, aFacts, aIndex);
    return directory.Parse(aOffset, aCount);
}

bool ExifDirectory::Parse(qvuint64 aOffset, uint32 aCount) {
    const qvStreamWindow& window = mBlock.mReader.Window();
    qvuint64 room = aOffset <= window.Size() ? window.Size() - aOffset : 0;
    qvuint64 max = room / kIFDEntrySize;
    if (aCount > max) {
        QV_LOG_WARNING(
            "EXIF Parser: Inconsistent number of Directory Entries %u (max was %llu). Abort\n",
            static_cast<unsigned>(aCount), static_cast<unsigned long long>(max));
        return false;
    }
    return mBlock.mReader.ReadEntries(aOffset, aCount, *this);
}

bool ExifDirectory::OnEntry(const TIFFDirEntry& aEntry) {
    if (aEntry.mDirType == 0 || aEntry.mDirType > qvTIFFDataFormat_Float) return true;
    qvuint64 size =
        static_cast<qvuint64>(aEntry.mDirCount) * qvBytePerComponent[aEntry.mDirType - 1];
    if (size > kMaxExifDataSize || aEntry.mDirTag == qvTIFFTag_Padding) return true;

    bool fExif = aEntry.mDirTag == qvTIFFTag_ExifOffset;
    if (size < 5 && !fExif) {
        uint8 value[5] = {aEntry.mValue[0], aEntry.mValue[1], aEntry.mValue[2], aEntry.mValue[3],
                          0};
        NewTagFound(aEntry.mDirTag, value, static_cast<size_t>(size));
        return true;
    }
    const qvStreamWindow& window = mBlock.mReader.Window();
    if (!window.Contains(aEntry.mDirOffset, size)) {
        qvuint64 end = window.End();
        QV_LOG_WARNING("EXIF Parser: DirEntry data offset too big %llu (max was %llu). Abort\n",
                       static_cast<unsigned long long>(window.Start() + aEntry.mDirOffset),
                       static_cast<unsigned long long>(end >= size ? end - size : 0));
        return false;
    }
    if (fExif) {
        FollowExifDirectory(aEntry.mDirOffset);
        return true;
    }
    // Data of tags that are not acted on is checked but not read.
    if (!IsTagUsed(aEntry.mDirTag)) return true;
    std::vector<uint8> data(static_cast<size_t>(size) + 1, 0);
    if (mBlock.mReader.ReadBytes(aEntry.mDirOffset, static_cast<uint32>(size), data.data()))
        NewTagFound(aEntry.mDirTag, data.data(), static_cast<size_t>(size));
    return true;
}

// The EXIF sub-directory is read once per block whatever the directories
// claim, so a pointer back into the chain cannot recurse.
bool ExifDirectory::FollowExifDirectory(uint32 aOffset) {
    if (mBlock.mfExifDirectoryFollowed) return false;
    mBlock.mfExifDirectoryFollowed = true;
    uint16 count = 0;
    if (!mBlock.mReader.Read16(aOffset, count)) return false;
    return ParseExifDirectory(mBlock, mFacts, mIndex + 1, static_cast<qvuint64>(aOffset) + 2,
                              count);
}

void ExifDirectory::NewTagFound(uint16 aTag, const uint8* aData, size_t aSize) {
    // At least 4 bytes can be read at aData, whatever the entry's size.
    qvByteCursor value = mBlock.mReader.Cursor(aData, aSize < 4 ? 4 : aSize);
    uint16 value16 = 0;
    uint32 value32 = 0;
    switch (aTag) {
        case qvTIFFTag_Artist:
            mFacts.mfArtist = true;
            mFacts.mArtist = TextOf(aData, aSize);
            break;
        case qvTIFFTag_DateTimeOriginal:
            mFacts.mfDate = true;
            mFacts.mDate = ExifDate(TextOf(aData, aSize));
            break;
        // The first directory describes the main picture; the thumbnail is
        // described by the ones after it.
        case qvTIFFTag_ImageCompression:
            if (mIndex != 0 && value.Get16(value16) && value16 == kCompression_JPEG)
                mBlock.mfJPEGThumbnail = true;
            break;
        case qvTIFFTag_ThumbnailOffset:
            if (mIndex == 0 || !value.Get32(value32)) break;
            mBlock.mfThumbnailOffset = true;
            mBlock.mThumbnailOffset = value32;
            break;
        case qvTIFFTag_ThumbnailSize:
            if (mIndex == 0 || !value.Get32(value32)) break;
            mBlock.mfThumbnailSize = true;
            mBlock.mThumbnailSize = value32;
            break;
        default:
            break;
    }
}

// The directory chain from the first directory; false when it could not be
// read at all.
bool WalkExifChain(qvExifBlock& aBlock, qvJPEGFacts& aFacts) {
    const qvIFDReader& reader = aBlock.mReader;
    qvIFDChain chain(kMaxExifDirectories);
    qvuint64 offset = 8;
    for (uint32 index = 0;; ++index) {
        // A link outside the segment, back to a directory already read or
        // past the cap ends the chain.
        if (!chain.Enter(offset)) return true;
        uint16 count = 0;
        if (!reader.Read16(offset, count)) return index > 0;
        if (count == 0) return true;
        if (!ParseExifDirectory(aBlock, aFacts, index, offset + 2, count)) return index > 0;
        uint32 next = 0;
        if (!reader.Read32(offset + 2 + static_cast<qvuint64>(count) * kIFDEntrySize, next))
            return true;
        if (next == 0) return true;
        offset = next;
    }
}

void KeepThumbnail(const qvExifBlock& aBlock, qvJPEGFacts& aFacts) {
    if (!aBlock.mfThumbnailOffset || !aBlock.mfThumbnailSize || aBlock.mThumbnailSize == 0) return;
    const qvStreamWindow& window = aBlock.mReader.Window();
    if (!window.Contains(aBlock.mThumbnailOffset, aBlock.mThumbnailSize)) return;
    aFacts.mfThumbnail = true;
    aFacts.mThumbnailMimeType = aBlock.mfJPEGThumbnail ? "image/jpeg" : "";
    aFacts.mThumbnailOffset = window.Start() + aBlock.mThumbnailOffset;
    aFacts.mThumbnailSize = aBlock.mThumbnailSize;
}

// The EXIF block of the APP1 segment [aStart, aEnd). An APP1 segment of
// another kind (XMP) is no EXIF block and no damage.
bool ParseExif(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aEnd, qvJPEGFacts& aFacts) {
    qvuint64 segmentSize = aEnd - aStart;
    qvByteCursor signature;
    if (segmentSize < sizeof kExifSignature ||
        !aCache.Fetch(aStart, sizeof kExifSignature, signature) ||
        !signature.Peek(kExifSignature, sizeof kExifSignature))
        return true;
    qvuint64 tiffStart = aStart + sizeof kExifSignature;
    qvuint64 tiffSize = segmentSize - sizeof kExifSignature;
    qvByteCursor bytes;
    qvTIFFHeader header;
    if (tiffSize < kTIFFHeaderSize || !aCache.Fetch(tiffStart, kTIFFHeaderSize, bytes))
        return false;
    if (!qvTIFF_DecodeHeader(bytes, header) || header.mFirstDirectory != kTIFFHeaderSize)
        return false;
    qvExifBlock block(aCache, tiffStart, tiffSize, header.mfBigEndian);
    bool ok = WalkExifChain(block, aFacts);
    KeepThumbnail(block, aFacts);
    return ok;
}

// Walks the segments up to the first frame header or the start of the scan.
// Segment headers come from one block cache: a run of small segments costs a
// read call per block.
bool WalkSegments(qvBlockCache& aCache, qvJPEGFacts& aFacts) {
    qvByteCursor soi;
    uint16 marker = 0;
    if (!aCache.Fetch(0, 2, soi) || !soi.BE16(marker) || marker != kMarker_SOI) return false;
    qvuint64 position = 2;
    uint32 blocks = 0;
    for (uint32 step = 0;; ++step) {
        if (step >= kMaxSegmentSteps || blocks > kMaxSegmentBlocks) {
            QV_LOG_WARNING("JPEGParser: no frame header within %u segments (%llu bytes)\n",
                           static_cast<unsigned>(step), static_cast<unsigned long long>(position));
            return true;
        }
        qvByteCursor head;
        uint16 length = 0;
        if (!aCache.Holds(position, 4)) ++blocks;
        if (!aCache.Fetch(position, 4, head) || !head.BE16(marker) || !head.BE16(length))
            return false;
        position += 4;
        if (IsFrameMarker(marker)) {
            qvByteCursor frame;
            uint8 precision = 0;
            uint16 height = 0, width = 0;
            if (!aCache.Fetch(position, 6, frame) || !frame.U8(precision) || !frame.BE16(height) ||
                !frame.BE16(width))
                return false;
            aFacts.mfFrame = true;
            aFacts.mPrecision = precision;
            aFacts.mHeight = height;
            aFacts.mWidth = width;
            return true;
        }
        if (marker == kMarker_SOS) return true;
        // A stray word where a marker belongs, or a length that cannot even
        // cover itself: keep what was found so far.
        if ((marker >> 8) != 0xFF || length < 2) return true;
        qvuint64 end = position + length - 2;
        if (marker == kMarker_APP1 && !ParseExif(aCache, position, end, aFacts)) {
            QV_LOG_WARNING("EXIF Parser: damaged EXIF block in segment at %llu skipped\n",
                           static_cast<unsigned long long>(aCache.Window().Start() + position - 4));
        }
        // The segment's end must lie inside the file.
        if (!aCache.Window().Contains(end, 0)) return false;
        position = end;
    }
}

void WriteRecord(qvMediaInfo* aInfo, const qvJPEGFacts& aFacts) {
    aInfo->Set(kqvInfo_ClassName, kqvClassName_ImageItem);
    if (aFacts.mfArtist) aInfo->Set(kqvInfo_Creator, aFacts.mArtist);
    if (aFacts.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, aFacts.mDate);
    if (aFacts.mfFrame) {
        aInfo->Set(kqvInfo_ColorDepth, aFacts.mPrecision * 3u);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
    }
    if (aFacts.mfThumbnail) {
        aInfo->mPictureMimeType = aFacts.mThumbnailMimeType;
        aInfo->mPictureOffset = aFacts.mThumbnailOffset;
        aInfo->mPictureSize = aFacts.mThumbnailSize;
    }
}

}  // namespace

JPEGParserGeneric::JPEGParserGeneric(const char* aType, qvPropertyList* aProperties)
    : JPEGParserGeneric(aType, nullptr, aProperties) {}

JPEGParserGeneric::JPEGParserGeneric(const char* aType, const char* aMimeType,
                                     qvPropertyList* aProperties)
    : qvMediaParser(aType, aProperties, true), mMimeType(aMimeType) {}

qvMediaInfo* JPEGParserGeneric::Parse(qvMediaParserStream& aStream) {
    // The picture starts at the stream's position (the start of the file).
    qvBlockCache cache(qvStreamWindow(aStream).ChildClamped(aStream.Tell(), kqvuint64_Max));
    qvJPEGFacts facts;
    if (!WalkSegments(cache, facts)) return nullptr;
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(info, facts);
    if (mMimeType) {
        info->Set(kqvInfo_MimeType, mMimeType);
        AdjustDLNAInfo(info);
    }
    return info;
}

bool JPEGParserGeneric::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || (mMimeType && !qvImage_IsOwnRecord(aInfo, mMimeType))) return false;
    uint32 width = aInfo->GetUInt32(kqvInfo_Width, 0);
    uint32 height = aInfo->GetUInt32(kqvInfo_Height, 0);
    if (width == 0 || height == 0) return false;
    for (const qvJPEGProfile& profile : sJPEGProfiles) {
        if (width <= profile.mMaxWidth && height <= profile.mMaxHeight) {
            aInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + profile.mName);
            break;
        }
    }
    return true;
}

qvCString JPEGParserGeneric::GetDLNAInfo() {
    const char* mimeType = mMimeType ? mMimeType : "image/jpeg";
    qvCString list;
    for (const qvJPEGProfile& profile : sJPEGProfiles) {
        if (!list.IsEmpty()) list += ",";
        list.AppendFormat("%s:" kqvDLNA_ProfilePrefix "%s", mimeType, profile.mName);
    }
    return list;
}

// The parser refuses a file that does not open with the start-of-image
// marker; the marker of the first segment after it makes the signature.
qvProbeScore JPEGParserGeneric::Probe(qvByteCursor aHead, qvuint64) {
    uint16 marker = 0;
    uint8 next = 0;
    if (!aHead.BE16(marker)) return aHead.Size() < kqvProbe_HeadSize ? kqvProbe_No : kqvProbe_Maybe;
    if (marker != kMarker_SOI) return kqvProbe_No;
    return aHead.U8(next) && next == 0xFF ? kqvProbe_Yes : kqvProbe_Maybe;
}

JPEGParser::JPEGParser(qvPropertyList* aProperties)
    : JPEGParserGeneric(kqvMediaType_JPEG, "image/jpeg", aProperties) {}

JPSParser::JPSParser(qvPropertyList* aProperties)
    : JPEGParserGeneric(kqvMediaType_JPS, "image/jps", aProperties) {}

MPOParser::MPOParser(qvPropertyList* aProperties)
    : JPEGParserGeneric(kqvMediaType_MPO, "image/mpo", aProperties) {}
