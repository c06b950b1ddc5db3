// H.265/HEVC sequence parameter sets (ITU-T H.265 7.3.2.2 with the VUI of
// Annex E): profile, level, chroma format, bit depth, the picture size after
// the conformance window, the VUI frame rate and colour description; and the
// NAL unit header and SEI payload types the stream readers look for.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"
#include "video/qvVideoFacts.h"

// nal_unit_type values of H.265 Table 7-1.
enum {
    kHEVC_NAL_FirstNonVCL = 32,  // types below are coded slices
    kHEVC_NAL_VPS = 32,
    kHEVC_NAL_SPS = 33,
    kHEVC_NAL_PPS = 34,
    kHEVC_NAL_AUD = 35,
    kHEVC_NAL_PrefixSEI = 39,
};

// SEI payload types of H.265 D.2.1 that mark HDR static metadata.
enum {
    kHEVC_SEI_MasteringDisplayColourVolume = 137,
    kHEVC_SEI_ContentLightLevelInfo = 144,
};

struct qvHEVC_Sps {
    uint32 mProfile = 0;       // general_profile_idc
    uint32 mLevel = 0;         // general_level_idc
    uint32 mChromaFormat = 1;  // chroma_format_idc
    uint32 mBitDepth = 8;      // luma
    uint32 mWidth = 0;         // after the conformance window
    uint32 mHeight = 0;
    double mFrameRate = 0.0;  // 0 without VUI timing
    qvVideoFacts mColour;     // the VUI colour description, when present
};

// nal_unit_type of a two-byte NAL unit header whose first byte is aByte0, or
// -1 when the forbidden bit is set.
QV_EXPORT int qvHEVC_NALType(uint8 aByte0);

// aSPS points just after the two-byte NAL unit header and still holds its
// emulation-prevention bytes; at most the first kHEVC_MaxSpsBytes are read.
// False when it ends before the picture size and bit depth, or holds values
// no encoder writes where the syntax depends on them.
QV_EXPORT bool qvHEVC_DecodeSps(const uint8* aSPS, uint32 aSize, qvHEVC_Sps& aOut);

// Decodes and writes "vp", "vl", "wi", "he", "fr" (with VUI timing), "vh",
// "bd", the colour keys the VUI gives, "vc" "HEVC" and "vt" 1. False, writing
// nothing, when the SPS does not decode.
QV_EXPORT bool qvHEVC_GetSpsInfo(qvMediaInfo* aInfo, const uint8* aSPS, uint32 aSize);

// True when an SEI message of a payload type that marks HDR metadata starts
// aSEI (the RBSP of a prefix SEI NAL unit, after its header).
QV_EXPORT bool qvHEVC_IsHDRSei(const uint8* aSEI, uint32 aSize);

constexpr uint32 kHEVC_MaxSpsBytes = 1024;

// The "vc" value of HEVC video, as the container parsers write it.
#define kHEVC_CodecName "HEVC"
