/*
 * Walks a byte buffer with a bit position checked against the bit count; running out of data sets
 * a flag that nothing clears. The field readers build on GetBit, so a caller can decode several
 * fields and test IsOverrun once at the end. The static loaders stand apart: they take a bare
 * pointer and check no bounds.
 */
#include "platform/util/qvBitString.h"

qvBitString::qvBitString(const uint8* aData, uint32 aSize)
    : mData(aData), mBitCount(aData ? static_cast<qvuint64>(aSize) * 8 : 0) {}

uint32 qvBitString::GetBit() {
    if (mBitPos >= mBitCount) {
        mfOverrun = true;
        mBitPos = mBitCount;
        return 0;
    }
    uint32 bit = (mData[mBitPos >> 3] >> (7 - (mBitPos & 7))) & 1u;
    ++mBitPos;
    return bit;
}

uint32 qvBitString::Get(uint32 aCount) {
    if (aCount == 0 || aCount > 32) {
        mfOverrun = true;
        return 0;
    }
    uint32 value = 0;
    // Whole bytes at a byte boundary are taken directly; the rest, including a read that crosses
    // the end, goes bit by bit. With four 1 bits left, Get(8) gives 0xF0 and sets the flag.
    if (mBitPos + aCount <= mBitCount && (mBitPos & 7) == 0 && (aCount & 7) == 0) {
        for (uint32 i = 0; i < aCount / 8; ++i) value = (value << 8) | mData[(mBitPos >> 3) + i];
        mBitPos += aCount;
        return value;
    }
    for (uint32 i = 0; i < aCount; ++i) value = (value << 1) | GetBit();
    return value;
}

void qvBitString::Skip(uint32 aCount) {
    if (BitsLeft() < aCount) {
        mBitPos = mBitCount;
        mfOverrun = true;
        return;
    }
    mBitPos += aCount;
}

uint32 qvBitString::GetUE() {
    uint32 zeros = 0;
    while (GetBit() == 0) {
        // The flag test ends the loop at the end of data, where GetBit keeps returning 0.
        if (mfOverrun || ++zeros > 31) {
            mfOverrun = true;
            return 0;
        }
    }
    if (zeros == 0) return 0;
    uint32 rest = Get(zeros);
    // The loop has consumed the 1 bit after the zeros. For 00101, zeros is 2 and rest is 1, so the
    // result is 4 - 1 + 1 = 4.
    return static_cast<uint32>((static_cast<qvuint64>(1) << zeros) - 1 + rest);
}

int32 qvBitString::GetSE() {
    uint32 code = GetUE();
    // Odd codes are positive, even ones zero or negative: 1, 2, 3, 4 become 1, -1, 2, -2.
    if (code & 1u) return static_cast<int32>((code >> 1) + 1);
    return -static_cast<int32>(code >> 1);
}

void qvBitString::ToggleMarker() {
    if (mfMarkerSet) {
        // Only the position returns; an overrun set meanwhile stays.
        mBitPos = mMarker;
        mfMarkerSet = false;
    } else {
        mMarker = mBitPos;
        mfMarkerSet = true;
    }
}

// The loaders assemble values byte by byte, so neither alignment nor the host's byte order
// matters. Bytes 0x12 0x34 give 0x1234 here and 0x3412 in LoadLE16.
uint16 qvBitString::LoadBE16(const uint8* p) {
    return static_cast<uint16>((p[0] << 8) | p[1]);
}
uint32 qvBitString::LoadBE24(const uint8* p) {
    return (static_cast<uint32>(p[0]) << 16) | (static_cast<uint32>(p[1]) << 8) | p[2];
}
uint32 qvBitString::LoadBE32(const uint8* p) {
    return (static_cast<uint32>(p[0]) << 24) | (static_cast<uint32>(p[1]) << 16) |
           (static_cast<uint32>(p[2]) << 8) | p[3];
}
qvuint64 qvBitString::LoadBE64(const uint8* p) {
    return (static_cast<qvuint64>(LoadBE32(p)) << 32) | LoadBE32(p + 4);
}
uint16 qvBitString::LoadLE16(const uint8* p) {
    return static_cast<uint16>(p[0] | (p[1] << 8));
}
uint32 qvBitString::LoadLE24(const uint8* p) {
    return p[0] | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16);
}
uint32 qvBitString::LoadLE32(const uint8* p) {
    return p[0] | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
           (static_cast<uint32>(p[3]) << 24);
}
qvuint64 qvBitString::LoadLE64(const uint8* p) {
    return LoadLE32(p) | (static_cast<qvuint64>(LoadLE32(p + 4)) << 32);
}
