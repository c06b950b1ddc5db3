#include "image/JPEGParser.h"

#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvExif.h"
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
    qvExifFacts mExif;
};

bool IsFrameMarker(uint16 aMarker) {
    for (uint16 marker : kFrameMarkers) {
        if (marker == aMarker) return true;
    }
    return false;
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
    return qvExif_Read(aCache, aStart + sizeof kExifSignature, segmentSize - sizeof kExifSignature,
                       aFacts.mExif);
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
    const qvExifFacts& exif = aFacts.mExif;
    if (exif.mfArtist) aInfo->Set(kqvInfo_Creator, exif.mArtist);
    if (exif.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, exif.mDate);
    if (aFacts.mfFrame) {
        aInfo->Set(kqvInfo_ColorDepth, aFacts.mPrecision * 3u);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
    }
    if (exif.mfOrientation) qvImage_SetOrientation(aInfo, exif.mOrientation);
    if (exif.mfThumbnail) {
        aInfo->mPictureMimeType = exif.mThumbnailMimeType;
        aInfo->mPictureOffset = exif.mThumbnailOffset;
        aInfo->mPictureSize = exif.mThumbnailSize;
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
