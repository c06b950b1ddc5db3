#include "image/BMPParser.h"

#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvByteCursor.h"
#include "frame/qvInfoKeys.h"
#include "image/qvImageRecord.h"

namespace {

// File header (14 bytes) and the start of the info header, up to its bit count.
constexpr uint32 kHeaderSize = 30;
constexpr size_t kInfoHeaderAt = 14;
// OS/2 1.x info header: 16-bit width, height, planes and bit count.
constexpr uint32 kCoreHeaderSize = 12;

struct qvBMPFacts {
    int32 mWidth = 0;
    qvint64 mHeight = 0;
    uint16 mBitCount = 0;
};

// Every info header but the OS/2 1.x one holds a 32-bit width and height; a
// negative height marks a picture stored top-down.
bool DecodeInfoHeader(qvByteCursor aCursor, qvBMPFacts& aFacts) {
    uint32 headerSize = 0;
    if (!aCursor.SeekTo(kInfoHeaderAt) || !aCursor.LE32(headerSize)) return false;
    if (headerSize == kCoreHeaderSize) {
        uint16 width = 0, height = 0, planes = 0;
        if (!aCursor.LE16(width) || !aCursor.LE16(height) || !aCursor.LE16(planes) ||
            !aCursor.LE16(aFacts.mBitCount))
            return false;
        aFacts.mWidth = width;
        aFacts.mHeight = height;
        return true;
    }
    uint32 width = 0, height = 0;
    uint16 planes = 0;
    if (!aCursor.LE32(width) || !aCursor.LE32(height) || !aCursor.LE16(planes) ||
        !aCursor.LE16(aFacts.mBitCount))
        return false;
    aFacts.mWidth = static_cast<int32>(width);
    qvint64 signedHeight = static_cast<int32>(height);
    aFacts.mHeight = signedHeight < 0 ? -signedHeight : signedHeight;
    return true;
}

}  // namespace

BMPParser::BMPParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_BMP, aProperties, false) {}

qvMediaInfo* BMPParser::Parse(qvMediaParserStream& aStream) {
    qvBlockCache cache(qvStreamWindow(aStream), kHeaderSize);
    qvByteCursor header;
    if (!cache.Fetch(0, kHeaderSize, header) || !header.Peek("BM", 2)) return nullptr;
    qvBMPFacts facts;
    if (!DecodeInfoHeader(header, facts)) return nullptr;
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    info->Set(kqvInfo_Width, static_cast<int>(facts.mWidth));
    // 2^31, the height of -2^31 turned round, is no int.
    if (facts.mHeight <= INT32_MAX) info->Set(kqvInfo_Height, static_cast<int>(facts.mHeight));
    info->Set(kqvInfo_ColorDepth, static_cast<int>(facts.mBitCount));
    info->Set(kqvInfo_MimeType, "image/bmp");
    AdjustDLNAInfo(info);
    return info;
}

bool BMPParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvImage_ClaimRecord(aInfo, "image/bmp");
}

qvCString BMPParser::GetDLNAInfo() {
    return qvCString("image/bmp:*");
}

// Two letters are the whole signature, so the registry tries this parser
// late; it refuses any other start and a file shorter than its header.
qvProbeScore BMPParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aMediaSize != 0 && aMediaSize < kHeaderSize) return kqvProbe_No;
    if (aHead.Size() < 2 || !aHead.Peek("BM", 2)) return kqvProbe_No;
    return kqvProbe_Yes;
}
