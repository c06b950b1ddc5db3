// Builds the headers of an MPEG-1/2 video elementary stream (ISO/IEC 11172-2
// 2.4.2, ITU-T H.262 6.2.2) for fixtures: sequence header with optional
// quantiser matrices, sequence extension, sequence display extension, group
// of pictures and picture headers, each behind its start code.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/AvcSpsBuilder.h"

struct MpegSequenceHeader {
    uint32_t mWidth = 720;
    uint32_t mHeight = 576;
    uint32_t mAspect = 2;
    uint32_t mRateCode = 3;
    uint32_t mBitRate = 15000;  // 400 bit/s units
    bool mfIntraMatrix = false;
    bool mfNonIntraMatrix = false;

    std::vector<uint8_t> Build() const {
        BitWriter bits;
        bits.U(32, 0x000001B3).U(12, mWidth & 0xFFF).U(12, mHeight & 0xFFF).U(4, mAspect);
        bits.U(4, mRateCode).U(18, mBitRate).U(1, 1).U(10, 112).Flag(false);
        bits.Flag(mfIntraMatrix);
        // Matrix entries of 16 (with the last one 17, so that a reader that
        // takes the wrong bit for the next flag sees a 1).
        if (mfIntraMatrix)
            for (int i = 0; i < 64; ++i) bits.U(8, i == 63 ? 17 : 16);
        bits.Flag(mfNonIntraMatrix);
        if (mfNonIntraMatrix)
            for (int i = 0; i < 64; ++i) bits.U(8, 16);
        return bits.Bytes();
    }
};

struct MpegSequenceExtension {
    bool mfEscape = false;
    uint32_t mProfile = 4;  // Main
    uint32_t mLevel = 8;    // Main
    bool mfProgressive = false;
    uint32_t mChroma = 1;  // 4:2:0
    uint32_t mWidthExtension = 0;
    uint32_t mHeightExtension = 0;
    uint32_t mBitRateExtension = 0;
    uint32_t mRateN = 0;
    uint32_t mRateD = 0;

    std::vector<uint8_t> Build() const {
        BitWriter bits;
        bits.U(32, 0x000001B5).U(4, 1).Flag(mfEscape).U(3, mProfile).U(4, mLevel);
        bits.Flag(mfProgressive).U(2, mChroma).U(2, mWidthExtension).U(2, mHeightExtension);
        bits.U(12, mBitRateExtension).U(1, 1).U(8, 0).Flag(false).U(2, mRateN).U(5, mRateD);
        return bits.Bytes();
    }
};

// sequence_display_extension: 5 bytes after the start code without a colour
// description, 8 with one.
inline std::vector<uint8_t> MpegDisplayExtension(bool afColour, uint32_t aWidth, uint32_t aHeight) {
    BitWriter bits;
    bits.U(32, 0x000001B5).U(4, 2).U(3, 1).Flag(afColour);
    if (afColour) bits.U(8, 1).U(8, 1).U(8, 1);
    bits.U(14, aWidth).U(1, 1).U(14, aHeight).U(3, 0);
    return bits.Bytes();
}

inline std::vector<uint8_t> MpegGopHeader() {
    BitWriter bits;
    bits.U(32, 0x000001B8).U(25, 1 << 12).Flag(true).Flag(false).U(5, 0);
    return bits.Bytes();
}

inline std::vector<uint8_t> MpegPictureHeader() {
    BitWriter bits;
    bits.U(32, 0x00000100).U(10, 0).U(3, 1).U(16, 0xFFFF).U(5, 0);
    return bits.Bytes();
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> aParts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
