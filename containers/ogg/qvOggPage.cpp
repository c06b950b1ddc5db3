/*
 * Decodes Ogg page headers: the fixed fields come first, and their segment count tells how many
 * lacing values to fetch for locating and sizing the payload.
 */
#include "containers/ogg/qvOggPage.h"

namespace {

constexpr char kCapturePattern[] = {'O', 'g', 'g', 'S'};

}  // namespace

bool qvOggPage_IsCapture(const qvByteCursor& aHeader) {
    return aHeader.Peek(kCapturePattern, sizeof kCapturePattern);
}

bool qvOggPage_ReadHeader(qvByteCursor aHeader, qvOggPage& aPage) {
    // Read only to reach the segment count behind it; the checksum is not verified.
    uint32 checksum = 0;
    if (!qvOggPage_IsCapture(aHeader) || !aHeader.Skip(sizeof kCapturePattern)) return false;
    // Multi-byte fields are little-endian (RFC 3533, 6).
    return aHeader.U8(aPage.mVersion) && aHeader.U8(aPage.mHeaderType) &&
           aHeader.LE64(aPage.mGranule) && aHeader.LE32(aPage.mSerial) &&
           aHeader.LE32(aPage.mSequence) && aHeader.LE32(checksum) && aHeader.U8(aPage.mSegments);
}

bool qvOggPage_Read(qvBlockCache& aCache, qvuint64 aOffset, qvOggPage& aPage) {
    qvByteCursor header;
    if (!aCache.Fetch(aOffset, kqvOggPageHeaderSize, header)) return false;
    if (!qvOggPage_ReadHeader(header, aPage)) return false;
    aPage.mOffset = aOffset;
    aPage.mPayloadOffset = aOffset + kqvOggPageHeaderSize + aPage.mSegments;
    aPage.mPayloadSize = 0;
    qvByteCursor lacing;
    if (!aCache.Fetch(aOffset + kqvOggPageHeaderSize, aPage.mSegments, lacing)) return false;
    // A page at 0 with one lacing value of 30 has its payload at 28 and ends at 58. The sum is at
    // most 255 * 255 = 65025.
    for (uint32 i = 0; i < aPage.mSegments; ++i) aPage.mPayloadSize += lacing.Data()[i];
    return true;
}
