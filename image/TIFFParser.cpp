#include "image/TIFFParser.h"

#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvIFD.h"
#include "image/qvImageRecord.h"

const char kTIFF_BIGENDIAN[3] = "MM";
const char kTIFF_LITTLEENDIAN[3] = "II";

namespace {

struct qvTIFFValue {
    bool mfSet = false;
    uint32 mValue = 0;

    void Keep(const qvTIFFValue& aOther) {
        if (!mfSet && aOther.mfSet) *this = aOther;
    }
};

struct qvTIFFFacts {
    qvTIFFValue mWidth;
    qvTIFFValue mHeight;
    qvTIFFValue mDepth;
    qvTIFFValue mOrientation;  // of the first directory alone

    // Later directories (thumbnails, pages) only fill what the first left out.
    void Keep(const qvTIFFFacts& aDirectory) {
        mWidth.Keep(aDirectory.mWidth);
        mHeight.Keep(aDirectory.mHeight);
        mDepth.Keep(aDirectory.mDepth);
    }
};

class TIFFDirectory : public qvIFDVisitor {
  public:
    explicit TIFFDirectory(bool afSwap) : mfSwap(afSwap) {}

    bool OnEntry(const TIFFDirEntry& aEntry) override {
        switch (aEntry.mDirTag) {
            case kTIFFTAG_IMAGEWIDTH:
                mFacts.mWidth = {true, TIFFParser::GetValue(mfSwap, aEntry)};
                break;
            case kTIFFTAG_IMAGELENGTH:
                mFacts.mHeight = {true, TIFFParser::GetValue(mfSwap, aEntry)};
                break;
            case kTIFFTAG_BITSPERSAMPLE: {
                // One sample gives its own width; two or more are taken as
                // 8-bit grey with alpha or 24-bit colour.
                uint32 depth = aEntry.mDirCount == 1   ? TIFFParser::GetValue(mfSwap, aEntry)
                               : aEntry.mDirCount == 2 ? 8
                                                       : 24;
                if (depth != 0) mFacts.mDepth = {true, depth};
                break;
            }
            case qvTIFFTag_Orientation: {
                uint32 orientation = TIFFParser::GetValue(mfSwap, aEntry);
                if (orientation >= 1 && orientation <= 8) mFacts.mOrientation = {true, orientation};
                break;
            }
            default:
                break;
        }
        return true;
    }

    const qvTIFFFacts& Facts() const { return mFacts; }

  private:
    bool mfSwap;
    qvTIFFFacts mFacts;
};

// The directory at aOffset; gives the offset of the next one, 0 at the end of
// the chain or on a read failure.
qvuint64 ReadDirectory(const qvIFDReader& aReader, qvTIFFFacts& aFacts, uint32 aIndex,
                       qvuint64 aOffset, bool afSwap) {
    qvuint64 count = 0, entries = 0;
    if (!aReader.ReadCount(aOffset, count, entries)) return 0;
    TIFFDirectory directory(afSwap);
    if (!aReader.ReadEntries(entries, count, directory)) return 0;
    // The orientation of a thumbnail or a later page is not the picture's.
    if (aIndex == 0) aFacts.mOrientation = directory.Facts().mOrientation;
    aFacts.Keep(directory.Facts());
    qvuint64 next = 0;
    if (!aReader.ReadNextLink(entries, count, next)) return 0;
    return next;
}

// "MM" 0 43 or "II" 43 0.
bool IsBigTIFFMagic(const uint8* aBytes) {
    return (aBytes[0] == 'M' && aBytes[1] == 'M' && aBytes[2] == 0 && aBytes[3] == 43) ||
           (aBytes[0] == 'I' && aBytes[1] == 'I' && aBytes[2] == 43 && aBytes[3] == 0);
}

void WriteRecord(qvMediaInfo* aInfo, const qvTIFFFacts& aFacts) {
    if (aFacts.mWidth.mfSet) aInfo->Set(kqvInfo_Width, aFacts.mWidth.mValue);
    if (aFacts.mHeight.mfSet) aInfo->Set(kqvInfo_Height, aFacts.mHeight.mValue);
    if (aFacts.mDepth.mfSet) aInfo->Set(kqvInfo_ColorDepth, aFacts.mDepth.mValue);
    if (aFacts.mOrientation.mfSet) qvImage_SetOrientation(aInfo, aFacts.mOrientation.mValue);
    aInfo->Set(kqvInfo_MimeType, "image/tif");
}

}  // namespace

TIFFParser::TIFFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_TIFF, aProperties, false) {}

uint16 TIFFParser::SwapShort(bool afSwap, const uint8* aBytes) {
    qvByteCursor cursor(aBytes, 2);
    cursor.SetBigEndian(afSwap);
    uint16 value = 0;
    return cursor.Get16(value) ? value : 0;
}

uint32 TIFFParser::SwapLong(bool afSwap, const uint8* aBytes) {
    qvByteCursor cursor(aBytes, 4);
    cursor.SetBigEndian(afSwap);
    uint32 value = 0;
    return cursor.Get32(value) ? value : 0;
}

// A value shorter than 4 bytes sits at the start of the value field, so in
// the big-endian number it is the high part.
uint32 TIFFParser::GetValue(bool afSwap, const TIFFDirEntry& aEntry) {
    switch (aEntry.mDirType) {
        case 4:
            return aEntry.mDirOffset;
        case 3:
            return afSwap ? aEntry.mDirOffset >> 16 : aEntry.mDirOffset;
        case 2:
            return afSwap ? aEntry.mDirOffset >> 24 : aEntry.mDirOffset;
        default:
            return 0;
    }
}

qvMediaInfo* TIFFParser::Parse(qvMediaParserStream& aStream) {
    // The picture starts at the stream's position (the start of the file).
    qvBlockCache cache(qvStreamWindow(aStream).ChildClamped(aStream.Tell(), kqvuint64_Max));
    // The header alone, read on its own: the first directory may lie anywhere,
    // and its block is read where it lies.
    // A BigTIFF header is twice as long: its second half is read only once the
    // first says BigTIFF.
    uint8 bytes[kBigTIFFHeaderSize];
    qvTIFFHeader header;
    if (!cache.Window().ReadAt(0, kTIFFHeaderSize, bytes)) return nullptr;
    uint32 headerSize = kTIFFHeaderSize;
    qvTIFFHeader probe;
    if (!qvTIFF_DecodeHeader(qvByteCursor(bytes, kTIFFHeaderSize), probe) &&
        IsBigTIFFMagic(bytes)) {
        if (!cache.Window().ReadAt(kTIFFHeaderSize, kBigTIFFHeaderSize - kTIFFHeaderSize,
                                   bytes + kTIFFHeaderSize))
            return nullptr;
        headerSize = kBigTIFFHeaderSize;
    }
    if (!qvTIFF_DecodeHeader(qvByteCursor(bytes, headerSize), header, true)) return nullptr;
    // Entries are decoded in the file's order, so a short value sits in the
    // high half of a big-endian value field: the swap flag of this
    // little-endian platform.
    bool fSwap = SwapFor(header.mfBigEndian);
    qvuint64 offset = header.mFirstDirectory;

    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    qvIFDReader reader(cache, 0, cache.Window().Size(), header.mfBigEndian, header.mfBigTIFF);
    qvIFDChain chain(qvIFDChain::kMaxDirectories);
    qvTIFFFacts facts;
    for (uint32 index = 0; offset != 0 && chain.Enter(offset); ++index)
        offset = ReadDirectory(reader, facts, index, offset, fSwap);
    WriteRecord(info, facts);
    AdjustDLNAInfo(info);
    return info;
}

bool TIFFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvImage_ClaimRecord(aInfo, "image/tif");
}

qvCString TIFFParser::GetDLNAInfo() {
    return qvCString("image/tif:*");
}

// The parser refuses a file whose first 8 bytes (16 for BigTIFF) are no TIFF
// header.
qvProbeScore TIFFParser::Probe(qvByteCursor aHead, qvuint64) {
    qvTIFFHeader header;
    return qvTIFF_DecodeHeader(aHead, header, true) ? kqvProbe_Yes : kqvProbe_No;
}
