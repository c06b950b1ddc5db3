#include "mpeg/qvPESHeader.h"

namespace {

constexpr uint32 kPrefixSize = 6;  // start code prefix, stream id, packet length
constexpr uint32 kMPEG2PackHeaderSize = 14;
constexpr uint32 kMPEG1PackHeaderSize = 12;  // ISO/IEC 11172-1 2.4.3.2
constexpr uint32 kMPEG2FixedHeaderSize = 9;  // up to PES_header_data_length
constexpr uint32 kStampSize = 5;
constexpr uint32 kMPEG1MaxStuffing = 16;  // ISO/IEC 11172-1 2.4.3.6
constexpr uint32 kOtherHeaderSize = 4;

// Stream ids whose packets carry no PES header extension: the payload follows
// the packet length (ISO/IEC 13818-1 table 2-22).
constexpr uint8 sNoExtensionIDs[] = {0xBB, 0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xF2, 0xF8, 0xFF};

bool HasNoExtension(uint8 aStreamID) {
    for (uint8 id : sNoExtensionIDs) {
        if (id == aStreamID) return true;
    }
    return false;
}

// The 33-bit stamp in five bytes (marker bits between its three parts),
// shifted right by one.
uint32 DecodeStamp(const uint8* p) {
    uint32 high = (p[0] >> 1) & 0x07;                                // bits 32..30
    uint32 middle = (static_cast<uint32>(p[1]) << 7) | (p[2] >> 1);  // bits 29..15
    uint32 low = (static_cast<uint32>(p[3]) << 7) | (p[4] >> 1);     // bits 14..0
    return (high << 29) | (middle << 14) | (low >> 1);
}

uint32 ParsePackHeader(const uint8* p, uint32 aAvailable, qvPESHeader& aHeader) {
    if (aAvailable < 5) return aAvailable;
    if ((p[4] & 0xF0) == 0x20) {  // '0010': an MPEG-1 pack, no stuffing
        aHeader.mPacketLength = kMPEG1PackHeaderSize;
        return aAvailable < kMPEG1PackHeaderSize ? aAvailable : kMPEG1PackHeaderSize;
    }
    if ((p[4] & 0xC0) != 0x40) return kOtherHeaderSize;
    if (aAvailable < kMPEG2PackHeaderSize) return aAvailable;
    aHeader.mPacketLength = kMPEG2PackHeaderSize + (p[13] & 7);
    return aHeader.mPacketLength;
}

uint32 ParseMPEG2Header(const uint8* p, uint32 aAvailable, qvPESHeader& aHeader, uint32& aPTS,
                        bool& aHasPTS) {
    // '10', PES_scrambling_control (2), PES_priority, data_alignment_indicator,
    // copyright, original_or_copy (ISO/IEC 13818-1 2.4.3.6).
    aHeader.mIsAligned = (p[6] & 0x04) != 0;
    if (aAvailable < kMPEG2FixedHeaderSize) return aAvailable;
    uint32 length = p[8] + kMPEG2FixedHeaderSize;
    bool hasPTS = (p[7] & 0x80) != 0;
    if (hasPTS && length >= kMPEG2FixedHeaderSize + kStampSize &&
        aAvailable >= kMPEG2FixedHeaderSize + kStampSize)
        aPTS = DecodeStamp(p + kMPEG2FixedHeaderSize), aHasPTS = true;
    return length;
}

// ISO/IEC 11172-1 2.4.3.6: stuffing bytes, an optional STD buffer field, then
// a PTS, a PTS and DTS, or the 0x0F byte that says there is neither.
uint32 ParseMPEG1Header(const uint8* p, uint32 aAvailable, uint32& aPTS, bool& aHasPTS) {
    uint32 at = kPrefixSize;
    while (at < aAvailable && p[at] == 0xFF && at - kPrefixSize < kMPEG1MaxStuffing) ++at;
    if (at >= aAvailable) return aAvailable;
    if ((p[at] & 0xC0) == 0x40) at += 2;
    if (at >= aAvailable) return aAvailable;
    uint8 marker = p[at] & 0xF0;
    if (p[at] == 0x0F) return at + 1;
    if (marker != 0x20 && marker != 0x30) return kOtherHeaderSize;
    uint32 length = at + (marker == 0x20 ? kStampSize : 2 * kStampSize);
    if (aAvailable - at >= kStampSize) aPTS = DecodeStamp(p + at), aHasPTS = true;
    return length;
}

bool LooksLikeMPEG1Header(uint8 aByte) {
    return aByte == 0xFF || (aByte & 0xC0) == 0x40 || (aByte & 0xE0) == 0x20 || aByte == 0x0F;
}

}  // namespace

uint32 qvPES_ParseHeader(const uint8* p, uint32 aAvailable, qvPESHeader& aHeader, uint32& aPTS,
                         bool* aHasPTS) {
    aPTS = 0;
    bool hasPTS = false;
    if (aHasPTS) *aHasPTS = false;
    aHeader = qvPESHeader();
    if (!p || aAvailable < 4 || p[0] != 0 || p[1] != 0 || p[2] != 1) return 0;
    aHeader.mStreamID = p[3];
    if (aAvailable >= kPrefixSize) {
        uint32 length = (static_cast<uint32>(p[4]) << 8) | p[5];
        // 32 bits: a length of 65530 or more still fits with the prefix added.
        aHeader.mPacketLength = length ? length + kPrefixSize : 0;
    }
    if (aHeader.mStreamID == kPES_PackHeaderID) return ParsePackHeader(p, aAvailable, aHeader);
    if (aHeader.mStreamID == kPES_ProgramEndID) return kOtherHeaderSize;
    if (aAvailable < kPrefixSize) return aAvailable;
    if (HasNoExtension(aHeader.mStreamID))
        return aHeader.mPacketLength ? aHeader.mPacketLength : kPrefixSize;
    if (aAvailable == kPrefixSize) return aAvailable;
    uint32 length = kOtherHeaderSize;
    if ((p[6] & 0xC0) == 0x80)
        length = ParseMPEG2Header(p, aAvailable, aHeader, aPTS, hasPTS);
    else if (LooksLikeMPEG1Header(p[6]))
        length = ParseMPEG1Header(p, aAvailable, aPTS, hasPTS);
    if (aHasPTS) *aHasPTS = hasPTS;
    return length;
}
