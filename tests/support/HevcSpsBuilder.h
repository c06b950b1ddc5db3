// Builds H.265 sequence parameter sets from a set of fields (ITU-T H.265
// 7.3.2.2, with a VUI of colour description and timing), and Annex B access
// units around them, for the HEVC decoder and stream parser tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/AvcSpsBuilder.h"

struct HevcSpsForm {
    uint32_t mProfile = 1;
    uint32_t mLevel = 93;
    uint32_t mMaxSubLayersMinus1 = 0;
    uint32_t mChromaFormat = 1;
    uint32_t mWidth = 1920;
    uint32_t mHeight = 1088;
    bool mfWindow = true;
    uint32_t mWindow[4] = {0, 0, 0, 4};  // left, right, top, bottom in chroma units
    uint32_t mBitDepthMinus8 = 0;
    bool mfScalingList = false;  // explicit lists (pred_mode_flag 1 everywhere)
    bool mfPredictedRps = true;  // a second reference picture set predicted from the first
    uint32_t mNegativePics = 2;  // of the first set
    bool mfLongTerm = false;
    bool mfVui = true;
    bool mfColour = false;
    uint32_t mColour[3] = {1, 1, 1};
    bool mfTiming = true;
    uint32_t mUnitsInTick = 1001;
    uint32_t mTimeScale = 60000;

    // The RBSP after the two-byte NAL unit header, unescaped.
    std::vector<uint8_t> Rbsp() const {
        BitWriter w;
        w.U(4, 0).U(3, mMaxSubLayersMinus1).Flag(true);
        w.U(2, 0).Flag(false).U(5, mProfile).U(32, 0x60000000u).U(48, 0x900000000000ull);
        w.U(8, mLevel);
        for (uint32_t i = 0; i < mMaxSubLayersMinus1; ++i) w.Flag(true).Flag(true);
        if (mMaxSubLayersMinus1 > 0)
            for (uint32_t i = mMaxSubLayersMinus1; i < 8; ++i) w.U(2, 0);
        for (uint32_t i = 0; i < mMaxSubLayersMinus1; ++i) w.U(32, 0).U(32, 0).U(24, 0).U(8, 90);
        w.UE(0).UE(mChromaFormat);
        if (mChromaFormat == 3) w.Flag(false);
        w.UE(mWidth).UE(mHeight).Flag(mfWindow);
        if (mfWindow)
            for (uint32_t offset : mWindow) w.UE(offset);
        w.UE(mBitDepthMinus8).UE(mBitDepthMinus8).UE(4);  // log2_max_pic_order_cnt_lsb_minus4
        w.Flag(true);
        for (uint32_t i = 0; i <= mMaxSubLayersMinus1; ++i) w.UE(4).UE(2).UE(0);
        w.UE(0).UE(3).UE(0).UE(3).UE(1).UE(1);  // block sizes, transform depths
        w.Flag(mfScalingList);
        if (mfScalingList) {
            w.Flag(true);
            for (uint32_t sizeId = 0; sizeId < 4; ++sizeId) {
                for (uint32_t matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
                    w.Flag(true);
                    uint32_t coefficients = sizeId == 0 ? 16 : 64;
                    if (sizeId > 1) w.SE(8);
                    for (uint32_t i = 0; i < coefficients; ++i) w.SE(i == 0 ? 8 : 0);
                }
            }
        }
        w.Flag(false).Flag(true).Flag(false);  // amp, SAO, PCM
        w.UE(mfPredictedRps ? 2 : 1);
        w.UE(mNegativePics).UE(0);
        for (uint32_t i = 0; i < mNegativePics; ++i) w.UE(0).Flag(true);
        if (mfPredictedRps) {
            w.Flag(true).Flag(false).UE(0);  // predicted, delta_rps_sign, abs_delta_rps_minus1
            for (uint32_t j = 0; j <= mNegativePics; ++j) w.Flag(true);
        }
        w.Flag(mfLongTerm);
        if (mfLongTerm) w.UE(2).U(8, 0).Flag(true).U(8, 1).Flag(false);
        w.Flag(true).Flag(true).Flag(mfVui);
        if (mfVui) {
            w.Flag(false).Flag(false).Flag(mfColour);
            if (mfColour)
                w.U(3, 5).Flag(false).Flag(true).U(8, mColour[0]).U(8, mColour[1]).U(8, mColour[2]);
            w.Flag(false).Flag(false).Flag(false).Flag(false).Flag(false);
            w.Flag(mfTiming);
            if (mfTiming) w.U(32, mUnitsInTick).U(32, mTimeScale).Flag(false).Flag(false);
            w.Flag(false);  // bitstream_restriction_flag
        }
        w.Flag(false);  // sps_extension_present_flag
        w.Trailing();
        return w.Bytes();
    }

    // The escaped payload, as a NAL unit carries it after its header.
    std::vector<uint8_t> Payload() const { return AvcEscape(Rbsp()); }
};

// NAL units of an Annex B stream, each behind a four-byte start code.
inline std::vector<uint8_t> HevcAnnexB(const std::vector<std::vector<uint8_t>>& aUnits) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& unit : aUnits) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// A NAL unit of aType (layer 0, temporal id 0) with aPayload after its header.
inline std::vector<uint8_t> HevcNal(uint32_t aType, const std::vector<uint8_t>& aPayload) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(aType << 1), 0x01};
    out.insert(out.end(), aPayload.begin(), aPayload.end());
    return out;
}
