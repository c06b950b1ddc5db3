// Builds big-endian IFF files (AIFF and AIFF-C, "FORM" with 32-bit sizes; DSDIFF,
// "FRM8" with 64-bit sizes) chunk by chunk, with correct sizes unless told
// otherwise.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

class IffBuilder {
  public:
    // aMagic "FORM" (32-bit sizes) or "FRM8" (64-bit sizes).
    explicit IffBuilder(const std::string& aForm, const std::string& aMagic = "FORM")
        : mfWide(aMagic == "FRM8") {
        mOut.Text(aMagic);
        mOut.BE(0, mfWide ? 8 : 4);
        mOut.Text(aForm);
    }

    // A chunk of aPayload bytes, padded to even; aSize replaces the size field
    // when not negative.
    IffBuilder& Chunk(const std::string& aId, const std::vector<uint8_t>& aPayload,
                      int64_t aSize = -1) {
        mOut.Text(aId).BE(aSize < 0 ? aPayload.size() : static_cast<uint64_t>(aSize),
                          mfWide ? 8 : 4);
        mOut.Bytes(aPayload);
        if (aPayload.size() & 1) mOut.U8(0);
        return *this;
    }
    // The FORM size field as written, instead of the true size.
    IffBuilder& FormSize(uint64_t aSize) {
        mFormSize = aSize;
        mfFormSizeSet = true;
        return *this;
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> bytes = mOut.Get();
        uint64_t size = mfFormSizeSet ? mFormSize : bytes.size() - (mfWide ? 12 : 8);
        int width = mfWide ? 8 : 4;
        for (int i = 0; i < width; ++i)
            bytes[4 + i] = static_cast<uint8_t>(size >> (8 * (width - 1 - i)));
        return bytes;
    }

  private:
    ByteWriter mOut;
    bool mfWide;
    uint64_t mFormSize = 0;
    bool mfFormSizeSet = false;
};

// The 80-bit IEEE 754 extended form of a whole number, as AIFF's COMM holds
// its sample rate.
inline std::vector<uint8_t> Extended80(uint32_t aValue) {
    std::vector<uint8_t> out(10, 0);
    if (aValue == 0) return out;
    int top = 31;
    while (!(aValue >> top)) --top;
    uint32_t exponent = 16383 + top;
    uint64_t mantissa = static_cast<uint64_t>(aValue) << (63 - top);
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (8 * (7 - i)));
    return out;
}
