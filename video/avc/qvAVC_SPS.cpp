#include "video/avc/qvAVC_SPS.h"

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/util/qvBitString.h"
#include "platform/util/qvMemory.h"
#include "video/avc/qvAVC_SpsFacts.h"
#include "video/qvVui.h"

namespace {

struct qvAVC_Ratio {
    uint32 mWidth;
    uint32 mHeight;
};

// ITU-T H.264 Table E-1; index 0 (unspecified) is taken as square pixels.
constexpr uint32 kAVC_Max_AR_idc = 17;
constexpr qvAVC_Ratio kAVC_SAR[kAVC_Max_AR_idc] = {
    {1, 1},   {1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33}, {24, 11}, {20, 11}, {32, 11},
    {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1},
};

// Crop units by ChromaArrayType (H.264 Table 6-1); 0 is monochrome or
// separately coded colour planes.
constexpr uint32 kAVC_SubWidthC[] = {1, 2, 2, 1};
constexpr uint32 kAVC_SubHeightC[] = {1, 2, 1, 1};

// chroma_format_idc values: 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4.
constexpr uint32 kAVC_Colorimetry_4_2_0 = 1;
constexpr uint32 kAVC_Colorimetry_4_4_4 = 3;
constexpr uint32 kAVC_Colorimetry_Max = 3;
constexpr uint32 kAVC_Chroma[kAVC_Colorimetry_Max + 1] = {kVideoChroma_MONO, kVideoChroma_4_2_0,
                                                          kVideoChroma_4_2_2, kVideoChroma_4_4_4};

// cpb_cnt_minus1 is at most 31 and num_ref_frames_in_pic_order_cnt_cycle at
// most 255 (H.264 7.4.2.1.1, E.2.2); larger counts only come from damage.
constexpr uint32 kAVC_CBP_Max = 32;
constexpr uint32 kAVC_Max_RefFramesInPOCCycle = 255;

constexpr uint32 kAVC_NAL_Escape = 3;
constexpr uint32 kAVC_NAL_Type_Mask = 0x1F;
constexpr uint32 kAVC_NAL_RefIdc_Mask = 0x60;
constexpr uint32 kAVC_NAL_Forbidden_Mask = 0x80;
constexpr uint32 kAVC_NAL_Type_SPS = 7;

// profile_idc values whose SPS carries chroma format, bit depths and scaling
// matrices (H.264 7.3.2.1.1).
constexpr uint32 kAVC_HighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128};

struct vui_info_t {
    uint32 mConstantBitRate = 0;
    uint32 mVariableBitRate = 0;
    float mPixelRatio = 1.0f;
    double mFrameRateBase = 0.0;
    qvVideoFacts mColour;  // the colour description, when present
};

struct qvAVC_Sps {
    uint32 mChromaFormat = kAVC_Colorimetry_4_2_0;
    uint32 mPicOrderCntType = 0;
    uint32 mFrameMbsOnly = 1;
    uint32 mBitDepth = 0;  // luma; 0 where the profile's SPS does not code it
    qvuint64 mWidth = 0;
    qvuint64 mHeight = 0;
    vui_info_t mVui;
};

bool IsHighProfile(uint32 aProfile) {
    for (uint32 profile : kAVC_HighProfiles) {
        if (profile == aProfile) return true;
    }
    return false;
}

// Removes the emulation-prevention byte of every 00 00 03 sequence
// (H.264 7.4.1). The zero count restarts after a removed byte, so in
// 00 00 03 00 00 03 both 03 bytes go. Returns the count written to aOut,
// which holds at least aSize bytes.
uint32 Unescape(const uint8* aIn, uint32 aSize, uint8* aOut) {
    uint32 written = 0;
    uint32 zeros = 0;
    for (uint32 i = 0; i < aSize; ++i) {
        uint8 byte = aIn[i];
        if (zeros >= 2 && byte == kAVC_NAL_Escape) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        aOut[written++] = byte;
    }
    return written;
}

void scaling_list(qvBitString& aBits, uint32 aSizeOfScalingList) {
    qvint64 lastScale = 8;
    qvint64 nextScale = 8;
    for (uint32 j = 0; j < aSizeOfScalingList && !aBits.IsOverrun(); ++j) {
        if (nextScale != 0) {
            qvint64 deltaScale = aBits.GetSE();
            nextScale = ((lastScale + deltaScale) % 256 + 256) % 256;
        }
        if (nextScale != 0) lastScale = nextScale;
    }
}

void hrd_parameters(qvBitString& aBits, vui_info_t& aVui) {
    uint32 cpbCountMinus1 = aBits.GetUE();
    uint32 bitRateScale = aBits.Get(4);
    aBits.Get(4);  // cpb_size_scale
    if (cpbCountMinus1 > kAVC_CBP_Max - 1) cpbCountMinus1 = kAVC_CBP_Max - 1;
    uint32 cpbCount = cpbCountMinus1 + 1;

    uint32 rate = 0;
    uint32 cbr = 0;
    bool fSame = true;
    for (uint32 i = 0; i < cpbCount && !aBits.IsOverrun(); ++i) {
        uint32 bitRateValueMinus1 = aBits.GetUE();
        aBits.GetUE();  // cpb_size_value_minus1
        uint32 cbrFlag = aBits.Get(1);
        // In 64 bits: the value and the scale may ask for more than 2^32 bit/s.
        uint32 scheduleRate = qvClampU32(
            qvSatMul64(static_cast<qvuint64>(bitRateValueMinus1) + 1, 1ull << (6 + bitRateScale)));
        if (i == 0) {
            rate = scheduleRate;
            cbr = cbrFlag;
        } else if (scheduleRate != rate || cbrFlag != cbr) {
            fSame = false;
        }
    }
    // initial_cpb_removal_delay_length_minus1, cpb_removal_delay_length_minus1,
    // dpb_output_delay_length_minus1, time_offset_length
    aBits.Skip(4 * 5);
    if (!fSame) return;
    if (cbr)
        aVui.mConstantBitRate = rate;
    else
        aVui.mVariableBitRate = rate;
}

void vui_parameters(qvBitString& aBits, vui_info_t& aVui) {
    qvVuiHead head;
    qvVui_ReadHead(aBits, head, aVui.mColour);
    if (aBits.Get(1)) {
        uint32 numUnitsInTick = aBits.Get(32);
        uint32 timeScale = aBits.Get(32);
        aBits.Get(1);  // fixed_frame_rate_flag
        // The nominal rate, fixed or not: x264 (and so most encoders built on
        // it) clears fixed_frame_rate_flag, and every peer reports the rate
        // time_scale / num_units_in_tick gives.
        if (numUnitsInTick && timeScale)
            aVui.mFrameRateBase = static_cast<double>(timeScale) / numUnitsInTick;
    }
    uint32 nalHrd = aBits.Get(1);
    if (nalHrd) hrd_parameters(aBits, aVui);
    uint32 vclHrd = aBits.Get(1);
    if (vclHrd) hrd_parameters(aBits, aVui);
    if (nalHrd || vclHrd) aBits.Get(1);  // low_delay_hrd_flag
    aBits.Get(1);                        // pic_struct_present_flag
    if (aBits.Get(1)) {
        aBits.Get(1);  // motion_vectors_over_pic_boundaries_flag
        for (int i = 0; i < 6; ++i) aBits.GetUE();
    }

    qvAVC_Ratio sar = {head.mSarWidth, head.mSarHeight};
    if (head.mAspectRatioIdc != qvVuiHead::kExtendedSAR)
        sar = kAVC_SAR[head.mAspectRatioIdc < kAVC_Max_AR_idc ? head.mAspectRatioIdc : 0];
    // A zero term is no ratio at all; square pixels keep "aa" a number.
    if (sar.mWidth == 0 || sar.mHeight == 0) sar = {1, 1};
    aVui.mPixelRatio = static_cast<float>(sar.mWidth) / static_cast<float>(sar.mHeight);
}

// Reads the syntax after profile_idc, the constraint flags and level_idc.
void ReadSps(qvBitString& aBits, uint32 aProfile, qvAVC_Sps& aSps) {
    aBits.GetUE();  // seq_parameter_set_id
    uint32 separateColourPlane = 0;
    if (IsHighProfile(aProfile)) {
        aSps.mChromaFormat = aBits.GetUE();
        if (aSps.mChromaFormat > kAVC_Colorimetry_Max) aSps.mChromaFormat = kAVC_Colorimetry_Max;
        if (aSps.mChromaFormat == kAVC_Colorimetry_4_4_4) separateColourPlane = aBits.Get(1);
        uint32 bitDepthLumaMinus8 = aBits.GetUE();
        // H.264 7.4.2.1.1 allows 0 to 6; more is damage and says nothing.
        if (!aBits.IsOverrun() && bitDepthLumaMinus8 <= 6) aSps.mBitDepth = bitDepthLumaMinus8 + 8;
        aBits.GetUE();  // bit_depth_chroma_minus8
        aBits.Get(1);   // qpprime_y_zero_transform_bypass_flag
        if (aBits.Get(1)) {
            uint32 lists = aSps.mChromaFormat == kAVC_Colorimetry_4_4_4 ? 12 : 8;
            for (uint32 i = 0; i < lists; ++i) {
                if (aBits.Get(1)) scaling_list(aBits, i < 6 ? 16 : 64);
            }
        }
    }

    aBits.GetUE();  // log2_max_frame_num_minus4
    aSps.mPicOrderCntType = aBits.GetUE();
    if (aSps.mPicOrderCntType == 0) {
        aBits.GetUE();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (aSps.mPicOrderCntType == 1) {
        aBits.Get(1);   // delta_pic_order_always_zero_flag
        aBits.GetSE();  // offset_for_non_ref_pic
        aBits.GetSE();  // offset_for_top_to_bottom_field
        uint32 cycle = aBits.GetUE();
        if (cycle > kAVC_Max_RefFramesInPOCCycle) cycle = kAVC_Max_RefFramesInPOCCycle;
        for (uint32 i = 0; i < cycle && !aBits.IsOverrun(); ++i) aBits.GetSE();
    }

    aBits.GetUE();  // max_num_ref_frames
    aBits.Get(1);   // gaps_in_frame_num_value_allowed_flag
    qvuint64 widthInMbs = static_cast<qvuint64>(aBits.GetUE()) + 1;
    qvuint64 heightInMapUnits = static_cast<qvuint64>(aBits.GetUE()) + 1;
    aSps.mFrameMbsOnly = aBits.Get(1);
    if (!aSps.mFrameMbsOnly) aBits.Get(1);  // mb_adaptive_frame_field_flag
    aSps.mWidth = widthInMbs * 16;
    aSps.mHeight = (2 - aSps.mFrameMbsOnly) * heightInMapUnits * 16;

    aBits.Get(1);  // direct_8x8_inference_flag
    if (aBits.Get(1)) {
        qvuint64 left = aBits.GetUE();
        qvuint64 right = aBits.GetUE();
        qvuint64 top = aBits.GetUE();
        qvuint64 bottom = aBits.GetUE();
        uint32 chromaArrayType = separateColourPlane ? 0 : aSps.mChromaFormat;
        qvuint64 cropX = kAVC_SubWidthC[chromaArrayType] * (left + right);
        qvuint64 cropY =
            (2 - aSps.mFrameMbsOnly) * kAVC_SubHeightC[chromaArrayType] * (top + bottom);
        // Cropping that would leave nothing is damage; the coded size is
        // closer to the truth than an empty or wrapped one.
        if (cropX < aSps.mWidth) aSps.mWidth -= cropX;
        if (cropY < aSps.mHeight) aSps.mHeight -= cropY;
    }

    if (aBits.Get(1)) vui_parameters(aBits, aSps.mVui);
}

void WriteRecord(qvMediaInfo* aInfo, const qvAVC_Sps& aSps) {
    constexpr qvuint64 kMaxSize = 0xFFFFFFFFu;
    if (aSps.mWidth != 0 && aSps.mHeight != 0 && aSps.mWidth <= kMaxSize &&
        aSps.mHeight <= kMaxSize) {
        uint32 width = static_cast<uint32>(aSps.mWidth);
        uint32 height = static_cast<uint32>(aSps.mHeight);
        float displayRatio = static_cast<float>(width) / static_cast<float>(height);
        aInfo->Set(kqvInfo_Width, width);
        aInfo->Set(kqvInfo_Height, height);
        aInfo->Set(kqvInfo_VideoAspectRatio, aSps.mVui.mPixelRatio * displayRatio);
    }
    if (aSps.mVui.mFrameRateBase != 0.0) {
        // A frame lasts two ticks (H.264 E.2.1); interlaced streams with
        // pic_order_cnt_type 2 are reported at the tick rate on purpose.
        double divisor = (!aSps.mFrameMbsOnly && aSps.mPicOrderCntType == 2) ? 1.0 : 2.0;
        aInfo->Set(kqvInfo_VideoFrameRate, static_cast<float>(aSps.mVui.mFrameRateBase / divisor));
    }
    if (aSps.mVui.mConstantBitRate != 0) {
        aInfo->Set(kqvInfo_VideoBitRate, aSps.mVui.mConstantBitRate);
        aInfo->Set(kqvInfo_VideoEstimatedBitRate, aSps.mVui.mConstantBitRate);
    } else if (aSps.mVui.mVariableBitRate != 0) {
        aInfo->Set(kqvInfo_VideoBitRate, kqvBitRate_Variable);
        aInfo->Set(kqvInfo_VideoMaxBitRate, aSps.mVui.mVariableBitRate);
    }
    aInfo->Set(kqvInfo_VideoChroma, kAVC_Chroma[aSps.mChromaFormat]);
    if (aSps.mBitDepth) aInfo->Set(kqvInfo_VideoBitDepth, aSps.mBitDepth);
    qvVideoFacts_Write(aInfo, aSps.mVui.mColour, false);
    aInfo->Set(kqvInfo_VideoCodec, kVideoCodec_AVC1);
    aInfo->Set(kqvInfo_HasVideoTrack, 1);
}

}  // namespace

bool qvAVC_IsNALaSPS(uint8 aNALUnitType) {
    return (aNALUnitType & kAVC_NAL_Forbidden_Mask) == 0 &&
           (aNALUnitType & kAVC_NAL_RefIdc_Mask) != 0 &&
           (aNALUnitType & kAVC_NAL_Type_Mask) == kAVC_NAL_Type_SPS;
}

bool qvAVC_GetSpsFacts(const uint8* aSPS, uint32 aSPSSize, qvVideoFacts& aFacts) {
    if (!aSPS || aSPSSize < 3) return false;
    uint8* rbsp = static_cast<uint8*>(qvMalloc(aSPSSize));
    if (!rbsp) return false;
    uint32 count = Unescape(aSPS, aSPSSize, rbsp);
    qvBitString bits(rbsp + (count > 3 ? 3 : 0), count > 3 ? count - 3 : 0);
    qvAVC_Sps sps;
    ReadSps(bits, aSPS[0], sps);
    qvFree(rbsp);
    qvVideoFacts facts = sps.mVui.mColour;
    facts.mBitDepth = sps.mBitDepth;
    aFacts.Fill(facts);
    return true;
}

bool qvAVC_GetSpsInfo(qvMediaInfo* aMediaInfo, const uint8* aSPS, uint32 aSPSSize,
                      bool afGetProfileOnly) {
    if (!aMediaInfo || !aSPS || aSPSSize < 3) return false;
    uint32 profile = aSPS[0];
    aMediaInfo->Set(kqvInfo_VideoProfile, profile);
    aMediaInfo->Set(kqvInfo_VideoLevel, static_cast<uint32>(aSPS[2]));
    if (afGetProfileOnly) return true;

    uint8* rbsp = static_cast<uint8*>(qvMalloc(aSPSSize));
    if (!rbsp) return true;
    uint32 count = Unescape(aSPS, aSPSSize, rbsp);
    // Escapes inside the first three bytes can leave fewer than three.
    uint32 fieldBytes = count > 3 ? count - 3 : 0;
    qvBitString bits(rbsp + (count > 3 ? 3 : 0), fieldBytes);
    qvAVC_Sps sps;
    ReadSps(bits, profile, sps);
    qvFree(rbsp);
    WriteRecord(aMediaInfo, sps);
    return true;
}
