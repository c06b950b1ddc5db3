/*
 * Fills a record from a GIF's first 13 bytes, without decoding image data. Parse stores size,
 * depth and MIME type before calling AdjustDLNAInfo, which reads the size back to decide on the
 * profile. Probe shares Parse's signature test.
 */
#include "image/GIFParser.h"

#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvByteCursor.h"
#include "frame/qvInfoKeys.h"
#include "image/qvImageRecord.h"

namespace {

// Signature and version (6 bytes), then the logical screen descriptor (7).
constexpr uint32 kHeaderSize = 13;
constexpr uint32 kMaxProfileWidth = 1600;
constexpr uint32 kMaxProfileHeight = 1200;
constexpr uint32 kSignatureSize = 6;

bool HasSignature(const qvByteCursor& aBytes) {
    return aBytes.Peek("GIF87a", kSignatureSize) || aBytes.Peek("GIF89a", kSignatureSize);
}

}  // namespace

GIFParser::GIFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_GIF, aProperties, false) {}

qvMediaInfo* GIFParser::Parse(qvMediaParserStream& aStream) {
    qvBlockCache cache(qvStreamWindow(aStream), kHeaderSize);
    qvByteCursor cursor;
    // The signature test leaves the cursor at byte 0, so the skip is what puts it on the width.
    if (!cache.Fetch(0, kHeaderSize, cursor) || !HasSignature(cursor) ||
        !cursor.Skip(kSignatureSize))
        return nullptr;
    uint16 width = 0, height = 0;
    uint8 packed = 0;
    if (!cursor.LE16(width) || !cursor.LE16(height) || !cursor.U8(packed)) return nullptr;
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    info->Set(kqvInfo_Width, static_cast<uint32>(width));
    info->Set(kqvInfo_Height, static_cast<uint32>(height));
    // Bits 4 to 6 hold the bits per primary colour less one: 0xF7 gives 7, stored as 8.
    info->Set(kqvInfo_ColorDepth, static_cast<uint32>(((packed & 0x70) >> 4) + 1));
    info->Set(kqvInfo_MimeType, "image/gif");
    AdjustDLNAInfo(info);
    return info;
}

bool GIFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!qvImage_ClaimRecord(aInfo, "image/gif")) return false;
    // A larger picture is still claimed, but gets no profile; exactly 1600x1200 does.
    if (aInfo->GetUInt32(kqvInfo_Width, 0) > kMaxProfileWidth ||
        aInfo->GetUInt32(kqvInfo_Height, 0) > kMaxProfileHeight)
        return true;
    aInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "GIF_LRG");
    return true;
}

qvCString GIFParser::GetDLNAInfo() {
    return qvCString("image/gif:" kqvDLNA_ProfilePrefix "GIF_LRG");
}

// The parser reads the 13-byte header and refuses any other signature.
qvProbeScore GIFParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aMediaSize != 0 && aMediaSize < kHeaderSize) return kqvProbe_No;
    // The head is this short only when the file is, so refusing loses nothing.
    if (aHead.Size() < kSignatureSize) return kqvProbe_No;
    return HasSignature(aHead) ? kqvProbe_Yes : kqvProbe_No;
}
