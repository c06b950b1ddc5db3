#include "video/hevc/qvHEVC_SPS.h"

#include "frame/qvInfoKeys.h"
#include "platform/util/qvBitString.h"
#include "video/qvVui.h"

namespace {

constexpr uint8 kNAL_Forbidden_Mask = 0x80;
constexpr uint32 kNAL_Escape = 3;

// Limits of H.265 7.4.3.2 and 7.4.8: sps_max_sub_layers_minus1 is at most 6,
// num_short_term_ref_pic_sets at most 64, num_long_term_ref_pics_sps at most
// 32, and a reference picture set holds at most 16 pictures on each side.
constexpr uint32 kMaxSubLayers = 7;
constexpr uint32 kMaxShortTermRefPicSets = 64;
constexpr uint32 kMaxLongTermRefPics = 32;
constexpr uint32 kMaxDeltaPocs = 16;
constexpr uint32 kMaxChromaFormat = 3;
constexpr uint32 kMaxBitDepthMinus8 = 8;

// Crop units of the conformance window by chroma_format_idc (H.265 Table 6-1).
constexpr uint32 kSubWidthC[] = {1, 2, 2, 1};
constexpr uint32 kSubHeightC[] = {1, 2, 1, 1};
constexpr uint32 kChroma[] = {kVideoChroma_MONO, kVideoChroma_4_2_0, kVideoChroma_4_2_2,
                              kVideoChroma_4_4_4};

// Emulation-prevention bytes out (H.265 7.4.2): the 03 of every 00 00 03.
uint32 Unescape(const uint8* aIn, uint32 aSize, uint8* aOut, uint32 aCapacity) {
    uint32 written = 0;
    uint32 zeros = 0;
    for (uint32 i = 0; i < aSize && written < aCapacity; ++i) {
        uint8 byte = aIn[i];
        if (zeros >= 2 && byte == kNAL_Escape) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        aOut[written++] = byte;
    }
    return written;
}

// profile_tier_level(1, aMaxSubLayersMinus1) of H.265 7.3.3.
void ProfileTierLevel(qvBitString& aBits, uint32 aMaxSubLayersMinus1, qvHEVC_Sps& aSps) {
    aBits.Get(2);  // general_profile_space
    aBits.Get(1);  // general_tier_flag
    aSps.mProfile = aBits.Get(5);
    aBits.Skip(32);  // general_profile_compatibility_flag[32]
    aBits.Skip(48);  // source flags and constraint flags
    aSps.mLevel = aBits.Get(8);
    bool profilePresent[kMaxSubLayers] = {};
    bool levelPresent[kMaxSubLayers] = {};
    for (uint32 i = 0; i < aMaxSubLayersMinus1; ++i) {
        profilePresent[i] = aBits.Get(1) != 0;
        levelPresent[i] = aBits.Get(1) != 0;
    }
    if (aMaxSubLayersMinus1 > 0) aBits.Skip(2 * (8 - aMaxSubLayersMinus1));
    for (uint32 i = 0; i < aMaxSubLayersMinus1; ++i) {
        if (profilePresent[i]) aBits.Skip(88);
        if (levelPresent[i]) aBits.Skip(8);
    }
}

// scaling_list_data() of H.265 7.3.4: read and dropped.
void ScalingListData(qvBitString& aBits) {
    for (uint32 sizeId = 0; sizeId < 4; ++sizeId) {
        for (uint32 matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            if (!aBits.Get(1)) {
                aBits.GetUE();  // scaling_list_pred_matrix_id_delta
                continue;
            }
            uint32 coefficients = 1u << (4 + (sizeId << 1));
            if (coefficients > 64) coefficients = 64;
            if (sizeId > 1) aBits.GetSE();  // scaling_list_dc_coef_minus8
            for (uint32 i = 0; i < coefficients && !aBits.IsOverrun(); ++i) aBits.GetSE();
        }
    }
}

// st_ref_pic_set(aIndex) of H.265 7.3.7 as it appears in an SPS, where a
// predicted set always refers to the one before it. aDeltaPocs holds
// NumDeltaPocs of the sets read so far.
bool ShortTermRefPicSet(qvBitString& aBits, uint32 aIndex, uint32* aDeltaPocs) {
    if (aIndex != 0 && aBits.Get(1)) {
        aBits.Get(1);   // delta_rps_sign
        aBits.GetUE();  // abs_delta_rps_minus1
        uint32 count = 0;
        for (uint32 j = 0; j <= aDeltaPocs[aIndex - 1]; ++j) {
            bool used = aBits.Get(1) != 0;
            bool useDelta = used || aBits.Get(1) != 0;
            if (useDelta) ++count;
        }
        if (count > 2 * kMaxDeltaPocs) return false;
        aDeltaPocs[aIndex] = count;
        return !aBits.IsOverrun();
    }
    uint32 negative = aBits.GetUE();
    uint32 positive = aBits.GetUE();
    if (negative > kMaxDeltaPocs || positive > kMaxDeltaPocs) return false;
    for (uint32 i = 0; i < negative + positive; ++i) {
        aBits.GetUE();  // delta_poc_s0_minus1 / delta_poc_s1_minus1
        aBits.Get(1);   // used_by_curr_pic_s0_flag / used_by_curr_pic_s1_flag
    }
    aDeltaPocs[aIndex] = negative + positive;
    return !aBits.IsOverrun();
}

// vui_parameters() of H.265 E.2.1, up to the timing information.
void VuiParameters(qvBitString& aBits, qvHEVC_Sps& aSps) {
    qvVuiHead head;  // the sample aspect ratio is not recorded
    qvVui_ReadHead(aBits, head, aSps.mColour);
    aBits.Get(1);  // neutral_chroma_indication_flag
    aBits.Get(1);  // field_seq_flag
    aBits.Get(1);  // frame_field_info_present_flag
    if (aBits.Get(1)) {
        for (int i = 0; i < 4; ++i) aBits.GetUE();  // default display window offsets
    }
    if (aBits.Get(1)) {
        uint32 numUnitsInTick = aBits.Get(32);
        uint32 timeScale = aBits.Get(32);
        // In H.265 a clock tick is one picture (E.3.1), not one field.
        if (!aBits.IsOverrun() && numUnitsInTick && timeScale)
            aSps.mFrameRate = static_cast<double>(timeScale) / numUnitsInTick;
    }
}

bool ReadSps(qvBitString& aBits, qvHEVC_Sps& aSps) {
    aBits.Get(4);  // sps_video_parameter_set_id
    uint32 maxSubLayersMinus1 = aBits.Get(3);
    aBits.Get(1);  // sps_temporal_id_nesting_flag
    ProfileTierLevel(aBits, maxSubLayersMinus1, aSps);
    aBits.GetUE();  // sps_seq_parameter_set_id
    aSps.mChromaFormat = aBits.GetUE();
    if (aSps.mChromaFormat > kMaxChromaFormat) return false;
    uint32 separateColourPlanes = aSps.mChromaFormat == 3 ? aBits.Get(1) : 0;
    qvuint64 width = aBits.GetUE();
    qvuint64 height = aBits.GetUE();
    if (aBits.Get(1)) {
        qvuint64 left = aBits.GetUE();
        qvuint64 right = aBits.GetUE();
        qvuint64 top = aBits.GetUE();
        qvuint64 bottom = aBits.GetUE();
        uint32 chromaArrayType = separateColourPlanes ? 0 : aSps.mChromaFormat;
        qvuint64 cropX = kSubWidthC[chromaArrayType] * (left + right);
        qvuint64 cropY = kSubHeightC[chromaArrayType] * (top + bottom);
        // A window that leaves nothing is damage: the coded size is nearer
        // the truth than an empty or wrapped one.
        if (cropX < width) width -= cropX;
        if (cropY < height) height -= cropY;
    }
    uint32 bitDepthMinus8 = aBits.GetUE();
    aBits.GetUE();  // bit_depth_chroma_minus8
    if (aBits.IsOverrun() || width == 0 || height == 0 || width > 0xFFFFFFFFu ||
        height > 0xFFFFFFFFu || bitDepthMinus8 > kMaxBitDepthMinus8)
        return false;
    aSps.mWidth = static_cast<uint32>(width);
    aSps.mHeight = static_cast<uint32>(height);
    aSps.mBitDepth = bitDepthMinus8 + 8;

    // What follows only leads to the VUI: a set that breaks the syntax's
    // limits ends the reading with the picture facts kept.
    uint32 log2MaxPocLsb = aBits.GetUE() + 4;
    uint32 first = aBits.Get(1) ? 0 : maxSubLayersMinus1;
    for (uint32 i = first; i <= maxSubLayersMinus1; ++i) {
        aBits.GetUE();  // sps_max_dec_pic_buffering_minus1
        aBits.GetUE();  // sps_max_num_reorder_pics
        aBits.GetUE();  // sps_max_latency_increase_plus1
    }
    for (int i = 0; i < 6; ++i) aBits.GetUE();  // block sizes and transform depths
    if (aBits.Get(1) && aBits.Get(1)) ScalingListData(aBits);
    aBits.Get(1);  // amp_enabled_flag
    aBits.Get(1);  // sample_adaptive_offset_enabled_flag
    if (aBits.Get(1)) {
        aBits.Get(4);   // pcm_sample_bit_depth_luma_minus1
        aBits.Get(4);   // pcm_sample_bit_depth_chroma_minus1
        aBits.GetUE();  // log2_min_pcm_luma_coding_block_size_minus3
        aBits.GetUE();  // log2_diff_max_min_pcm_luma_coding_block_size
        aBits.Get(1);   // pcm_loop_filter_disabled_flag
    }
    uint32 sets = aBits.GetUE();
    if (sets > kMaxShortTermRefPicSets || aBits.IsOverrun()) return true;
    uint32 deltaPocs[kMaxShortTermRefPicSets] = {};
    for (uint32 i = 0; i < sets; ++i) {
        if (!ShortTermRefPicSet(aBits, i, deltaPocs)) return true;
    }
    if (aBits.Get(1)) {
        uint32 longTerm = aBits.GetUE();
        if (longTerm > kMaxLongTermRefPics || log2MaxPocLsb > 16) return true;
        for (uint32 i = 0; i < longTerm; ++i) aBits.Skip(log2MaxPocLsb + 1);
    }
    aBits.Get(1);  // sps_temporal_mvp_enabled_flag
    aBits.Get(1);  // strong_intra_smoothing_enabled_flag
    if (aBits.Get(1) && !aBits.IsOverrun()) {
        qvHEVC_Sps withVui = aSps;
        VuiParameters(aBits, withVui);
        // A VUI cut short keeps only what was read whole.
        aSps.mColour = withVui.mColour;
        if (!aBits.IsOverrun()) aSps.mFrameRate = withVui.mFrameRate;
    }
    return true;
}

}  // namespace

int qvHEVC_NALType(uint8 aByte0) {
    if (aByte0 & kNAL_Forbidden_Mask) return -1;
    return (aByte0 >> 1) & 0x3F;
}

bool qvHEVC_DecodeSps(const uint8* aSPS, uint32 aSize, qvHEVC_Sps& aOut) {
    if (!aSPS) return false;
    uint8 rbsp[kHEVC_MaxSpsBytes];
    uint32 count = Unescape(aSPS, aSize, rbsp, kHEVC_MaxSpsBytes);
    qvBitString bits(rbsp, count);
    qvHEVC_Sps sps;
    if (!ReadSps(bits, sps)) return false;
    aOut = sps;
    return true;
}

bool qvHEVC_GetSpsInfo(qvMediaInfo* aInfo, const uint8* aSPS, uint32 aSize) {
    qvHEVC_Sps sps;
    if (!aInfo || !qvHEVC_DecodeSps(aSPS, aSize, sps)) return false;
    aInfo->Set(kqvInfo_VideoProfile, sps.mProfile);
    aInfo->Set(kqvInfo_VideoLevel, sps.mLevel);
    aInfo->Set(kqvInfo_Width, sps.mWidth);
    aInfo->Set(kqvInfo_Height, sps.mHeight);
    if (sps.mFrameRate != 0.0)
        aInfo->Set(kqvInfo_VideoFrameRate, static_cast<float>(sps.mFrameRate));
    aInfo->Set(kqvInfo_VideoChroma, kChroma[sps.mChromaFormat]);
    aInfo->Set(kqvInfo_VideoBitDepth, sps.mBitDepth);
    qvVideoFacts_Write(aInfo, sps.mColour, false);
    aInfo->Set(kqvInfo_VideoCodec, kHEVC_CodecName);
    aInfo->Set(kqvInfo_HasVideoTrack, 1);
    return true;
}

bool qvHEVC_IsHDRSei(const uint8* aSEI, uint32 aSize) {
    if (!aSEI) return false;
    uint8 rbsp[kHEVC_MaxSpsBytes];
    uint32 count = Unescape(aSEI, aSize, rbsp, kHEVC_MaxSpsBytes);
    uint32 at = 0;
    // sei_message() of H.265 7.3.5: type and size as runs of 0xFF bytes and
    // a last byte; messages follow each other to the RBSP trailing bits.
    while (at < count) {
        uint32 type = 0, size = 0;
        while (at < count && rbsp[at] == 0xFF) type += rbsp[at++];
        if (at >= count) return false;
        type += rbsp[at++];
        if (type == kHEVC_SEI_MasteringDisplayColourVolume ||
            type == kHEVC_SEI_ContentLightLevelInfo)
            return true;
        while (at < count && rbsp[at] == 0xFF) size += rbsp[at++];
        if (at >= count) return false;
        size += rbsp[at++];
        if (size > count - at) return false;
        at += size;
    }
    return false;
}
