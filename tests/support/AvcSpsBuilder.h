// Builds H.264 sequence parameter sets bit by bit for fixtures: a bit writer
// with Exp-Golomb codes, the SPS syntax from a set of fields, and the
// emulation-prevention escaping a real NAL unit carries.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
  public:
    BitWriter& U(uint32_t aCount, uint64_t aValue) {
        for (uint32_t i = aCount; i > 0; --i) Bit((aValue >> (i - 1)) & 1u);
        return *this;
    }
    BitWriter& Flag(bool aValue) { return U(1, aValue ? 1 : 0); }
    BitWriter& UE(uint64_t aValue) {
        uint64_t code = aValue + 1;
        uint32_t length = 0;
        while ((code >> length) > 1) ++length;
        U(length, 0);
        return U(length + 1, code);
    }
    BitWriter& SE(int64_t aValue) {
        return UE(aValue > 0 ? static_cast<uint64_t>(aValue) * 2 - 1
                             : static_cast<uint64_t>(-aValue) * 2);
    }
    // rbsp_trailing_bits: a stop bit, then zeros to the byte boundary.
    BitWriter& Trailing() {
        Bit(1);
        while (mBits % 8) Bit(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

  private:
    void Bit(uint64_t aBit) {
        if (mBits % 8 == 0) mBytes.push_back(0);
        if (aBit) mBytes.back() |= static_cast<uint8_t>(0x80u >> (mBits % 8));
        ++mBits;
    }
    std::vector<uint8_t> mBytes;
    uint64_t mBits = 0;
};

// Inserts 03 after every pair of zero bytes that precedes a byte of 03 or less.
inline std::vector<uint8_t> AvcEscape(const std::vector<uint8_t>& aRbsp) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t byte : aRbsp) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

struct AvcHrd {
    struct Schedule {
        uint64_t mBitRateValueMinus1;
        bool mCbr;
    };
    uint32_t mBitRateScale = 0;
    std::vector<Schedule> mSchedules{{1000, false}};
    // Written as cpb_cnt_minus1 when set, whatever mSchedules holds.
    int64_t mCpbCountMinus1 = -1;
};

struct AvcVui {
    bool mfAspect = false;
    uint32_t mAspectIdc = 0;
    uint32_t mSarWidth = 0;
    uint32_t mSarHeight = 0;
    bool mfVideoSignal = false;
    bool mfChromaLoc = false;
    bool mfTiming = false;
    uint32_t mNumUnitsInTick = 1;
    uint32_t mTimeScale = 50;
    bool mfFixedFrameRate = true;
    bool mfNalHrd = false;
    AvcHrd mNalHrd;
    bool mfVclHrd = false;
    AvcHrd mVclHrd;
    bool mfBitstreamRestriction = false;
};

struct AvcSps {
    uint32_t mProfile = 100;
    uint32_t mConstraints = 0;
    uint32_t mLevel = 40;
    uint32_t mChromaFormat = 1;
    bool mfSeparateColourPlane = false;
    uint32_t mBitDepthLumaMinus8 = 0;
    uint32_t mBitDepthChromaMinus8 = 0;
    // One entry per scaling list present; each holds the delta_scale values
    // written for it (the reader stops at a next scale of 0).
    std::vector<std::vector<int64_t>> mScalingLists;
    uint32_t mPicOrderCntType = 0;
    std::vector<int64_t> mRefFrameOffsets;
    // Written as num_ref_frames_in_pic_order_cnt_cycle when set.
    int64_t mPocCycleCount = -1;
    uint64_t mWidthInMbsMinus1 = 119;
    uint64_t mHeightInMapUnitsMinus1 = 67;
    bool mfFrameMbsOnly = true;
    bool mfCrop = false;
    uint64_t mCrop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool mfVui = false;
    AvcVui mVui;

    static bool IsHigh(uint32_t aProfile) {
        for (uint32_t p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u}) {
            if (p == aProfile) return true;
        }
        return false;
    }

    static void Hrd(BitWriter& aBits, const AvcHrd& aHrd) {
        aBits.UE(aHrd.mCpbCountMinus1 >= 0 ? static_cast<uint64_t>(aHrd.mCpbCountMinus1)
                                           : aHrd.mSchedules.size() - 1);
        aBits.U(4, aHrd.mBitRateScale).U(4, 4);
        for (const AvcHrd::Schedule& schedule : aHrd.mSchedules)
            aBits.UE(schedule.mBitRateValueMinus1).UE(2000).Flag(schedule.mCbr);
        aBits.U(5, 23).U(5, 23).U(5, 23).U(5, 24);
    }

    // The RBSP from profile_idc on, with trailing bits, not escaped.
    std::vector<uint8_t> Rbsp() const {
        BitWriter bits;
        bits.U(8, mProfile).U(8, mConstraints).U(8, mLevel).UE(0);
        if (IsHigh(mProfile)) {
            bits.UE(mChromaFormat);
            // A damaged chroma_format_idc above 3 is read as 3, flag included.
            if (mChromaFormat >= 3) bits.Flag(mfSeparateColourPlane);
            bits.UE(mBitDepthLumaMinus8).UE(mBitDepthChromaMinus8).Flag(false);
            bits.Flag(!mScalingLists.empty());
            if (!mScalingLists.empty()) {
                size_t lists = mChromaFormat >= 3 ? 12 : 8;
                for (size_t i = 0; i < lists; ++i) {
                    bool present = i < mScalingLists.size();
                    bits.Flag(present);
                    if (present)
                        for (int64_t delta : mScalingLists[i]) bits.SE(delta);
                }
            }
        }
        bits.UE(0).UE(mPicOrderCntType);
        if (mPicOrderCntType == 0) bits.UE(2);
        if (mPicOrderCntType == 1) {
            bits.Flag(false).SE(-2).SE(1);
            bits.UE(mPocCycleCount >= 0 ? static_cast<uint64_t>(mPocCycleCount)
                                        : mRefFrameOffsets.size());
            for (int64_t offset : mRefFrameOffsets) bits.SE(offset);
        }
        bits.UE(4).Flag(false).UE(mWidthInMbsMinus1).UE(mHeightInMapUnitsMinus1);
        bits.Flag(mfFrameMbsOnly);
        if (!mfFrameMbsOnly) bits.Flag(true);
        bits.Flag(true).Flag(mfCrop);
        if (mfCrop)
            for (uint64_t crop : mCrop) bits.UE(crop);
        bits.Flag(mfVui);
        if (mfVui) Vui(bits);
        bits.Trailing();
        return bits.Bytes();
    }

    // The escaped payload that follows the NAL header byte.
    std::vector<uint8_t> Build() const { return AvcEscape(Rbsp()); }

  private:
    void Vui(BitWriter& aBits) const {
        const AvcVui& v = mVui;
        aBits.Flag(v.mfAspect);
        if (v.mfAspect) {
            aBits.U(8, v.mAspectIdc);
            if (v.mAspectIdc == 255) aBits.U(16, v.mSarWidth).U(16, v.mSarHeight);
        }
        aBits.Flag(true).Flag(false);  // overscan info
        aBits.Flag(v.mfVideoSignal);
        if (v.mfVideoSignal) aBits.U(3, 5).Flag(false).Flag(true).U(8, 1).U(8, 1).U(8, 1);
        aBits.Flag(v.mfChromaLoc);
        if (v.mfChromaLoc) aBits.UE(1).UE(1);
        aBits.Flag(v.mfTiming);
        if (v.mfTiming) aBits.U(32, v.mNumUnitsInTick).U(32, v.mTimeScale).Flag(v.mfFixedFrameRate);
        aBits.Flag(v.mfNalHrd);
        if (v.mfNalHrd) Hrd(aBits, v.mNalHrd);
        aBits.Flag(v.mfVclHrd);
        if (v.mfVclHrd) Hrd(aBits, v.mVclHrd);
        if (v.mfNalHrd || v.mfVclHrd) aBits.Flag(false);
        aBits.Flag(false);  // pic_struct_present_flag
        aBits.Flag(v.mfBitstreamRestriction);
        if (v.mfBitstreamRestriction) aBits.Flag(true).UE(2).UE(1).UE(16).UE(16).UE(2).UE(4);
    }
};
