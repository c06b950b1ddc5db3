// Reads bit fields, most significant bit first, from a byte buffer. Reads past
// the end give zero bits and set the overrun flag; nothing outside the buffer
// is ever touched.
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

class QV_EXPORT qvBitString {
  public:
    qvBitString(const uint8* aData, uint32 aSize);

    // 1 to 32 bits; any other count gives 0 and sets the overrun flag.
    uint32 Get(uint32 aCount);
    void Skip(uint32 aCount);
    // Exp-Golomb codes; a code longer than 32 bits gives 0 and sets the overrun flag.
    uint32 GetUE();
    int32 GetSE();
    // First call sets a bookmark at the current bit; the next call returns to it.
    void ToggleMarker();

    bool IsOverrun() const { return mfOverrun; }
    bool IsEmpty() const { return BitsLeft() == 0; }
    qvuint64 BitsLeft() const { return mBitCount > mBitPos ? mBitCount - mBitPos : 0; }
    qvuint64 GetBitPosition() const { return mBitPos; }

    static uint16 LoadBE16(const uint8* aData);
    static uint32 LoadBE24(const uint8* aData);
    static uint32 LoadBE32(const uint8* aData);
    static qvuint64 LoadBE64(const uint8* aData);
    static uint16 LoadLE16(const uint8* aData);
    static uint32 LoadLE24(const uint8* aData);
    static uint32 LoadLE32(const uint8* aData);
    static qvuint64 LoadLE64(const uint8* aData);

  private:
    uint32 GetBit();

    const uint8* mData;
    qvuint64 mBitCount;
    qvuint64 mBitPos = 0;
    qvuint64 mMarker = 0;
    bool mfMarkerSet = false;
    bool mfOverrun = false;
};
