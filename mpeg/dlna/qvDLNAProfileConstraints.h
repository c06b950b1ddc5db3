// DLNA media format profiles of MPEG transport streams, described as
// constraints: for each video codec a list of profiles in search order, each
// with the transport variants it allows, its system bit-rate limit and its
// video and audio constraints. The media is described with the same record
// types, one value per field, and the first profile of a list whose every
// constraint the media meets is its profile.
#pragma once

#include "frame/qvInfoKeys.h"
#include "platform/util/qvTypes.h"

// Transport variants, bits of mSupportedFormats. The profile name takes the
// variant's suffix.
enum {
    QV_TS_FORMAT_NONE = 0,
    QV_TS_FORMAT_ISO = 1,   // plain 188-byte packets, "video/mpeg", suffix "_ISO"
    QV_TS_FORMAT_TTS = 2,   // 192-byte packets with valid time stamps, suffix "_T"
    QV_TS_FORMAT_ZTTS = 4,  // 192-byte packets whose time stamps are zero, no suffix
};

// First slot of mSampleFreqs marking "any frequency up to the next slot".
constexpr uint32 QV_SFREQ_UP_TO_MARKER = 0xFFFFFFFFu;
// A bit rate limit that does not apply.
constexpr uint32 kDLNABitRate_NoLimit = 0xFFFFFFFFu;

// The MPEG-2 list opens with the Korean profiles, searched only for a stream
// taken as Korean, then the profiles that the normal level does not search.
constexpr uint32 QV_MPEG_TS_KO_PROFILE_COUNT = 4;
constexpr uint32 QV_MPEG_TS_CVP2_COUNT = 1;

struct qv_DLNA_video_res_t {
    uint32 mWidth;  // 0 ends a list
    uint32 mHeight;
    float mAspect;      // display aspect ratio; 0 in a table row accepts any
    float mFrameRate;   // frames per second; 0 in a table row accepts any
    bool mfInterlaced;  // informative only: takes no part in matching
};

struct qv_DLNA_video_constraints_t {
    uint32 mProfile;   // value of "vp"
    uint32 mLevelMin;  // range of "vl"
    uint32 mLevelMax;
    uint32 mChroma;      // value of "vh"
    uint32 mMinBitRate;  // bit/s
    uint32 mMaxBitRate;  // bit/s; kDLNABitRate_NoLimit for none
    // Allowed resolutions, ended by a row of width 0; kDLNAVideoRes_Any turns
    // the resolution check off.
    const qv_DLNA_video_res_t* mRes;
};

struct qv_DLNA_audio_constraints_t {
    const char* mCodec;  // as in "ca"
    // Up to three frequencies followed by 0, or QV_SFREQ_UP_TO_MARKER, the
    // highest frequency, 0, 0.
    uint32 mSampleFreqs[4];
    uint32 mMaxChannels;
    uint32 mMaxBitRateMain;  // bit/s
    uint32 mMaxBitRateExtd;  // bit/s
};

struct qv_DLNA_profile_constraints_t {
    const char* mProfileBaseName;  // without the variant's suffix
    uint32 mSupportedFormats;      // QV_TS_FORMAT_ bits
    uint32 mMaxSystemBitRate;      // bit/s
    const qv_DLNA_video_constraints_t* mVideoConstraints;
    const qv_DLNA_audio_constraints_t* mAudioConstraints;
};

struct qv_DLNA_profile_constraints_group_t {
    const char* mVideoCodec;  // as in "vc"
    // NULL-terminated, in search order; a NULL list ends the group table.
    const qv_DLNA_profile_constraints_t* const* mConstraints;
    // For each ParserSpecsLevel value, how many leading entries of the list it does not search.
    uint32 mLevelStartOffset[kProperty_Parser_SpecsLevel_Count];
};

// The media, one value per field.
struct qv_DLNA_media_profile_t {
    uint32 mMaxSystemBitRate;  // "mb"; 0 = unknown
    bool mHasZeroTS;           // time-stamped stream whose time stamps are zero
    bool mIsISOFormat;         // plain 188-byte transport stream
    qv_DLNA_video_constraints_t* mVideoConstraints;
    qv_DLNA_audio_constraints_t* mAudioConstraints;  // the audio track being tried
};

// An aspect ratio in [mMin, mMax) is taken as mVal; a row with mVal 0 ends the table.
struct aspect_ratio_round_t {
    float mMin;
    float mMax;
    float mVal;
};

// The tables. Array bounds are the row counts plus the end row, so a list
// that loses a row shows an early end row and one that gains a row does not
// compile.
extern const qv_DLNA_profile_constraints_group_t kDLNAProfileConstraints_TS_All[4];
extern const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_MPEG1[1 + 1];
extern const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_MPEG2[34 + 1];
extern const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_AVC[8 + 1];
extern const aspect_ratio_round_t kAspectRatioRoundInfo[9 + 1];

extern const qv_DLNA_video_res_t kDLNAVideoRes_Any[0 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG1[6 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_KO[18 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_KO[10 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_NA[84 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_NA[40 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_NA_ATSC[8 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_NA[36 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_EU[25 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_MP_LL[4 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_JP[6 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_JP_H_14[2 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_JP_HL[6 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_50[10 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_60[12 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_50[1 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_60[1 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_X_50[2 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_X_60[2 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_AVC_TS_EU[27 + 1];
extern const qv_DLNA_video_res_t kDLNAVideoRes_AVC_TS_NA[57 + 1];

// The matcher's steps, for callers that hold a media profile of their own.
// True when M meets every constraint of P (each refusal logged at debug level).
bool qvMPEGTS_CheckDLNAProfileConstraints(const qv_DLNA_profile_constraints_t* P,
                                          const qv_DLNA_media_profile_t* M);
// The ratio of the first kAspectRatioRoundInfo row that holds a, else a.
float RoundAspectRatio(float a);
// True when aReference is 0 (any) or aValue is within 0.001 of it.
bool qvCompareFloat(float aValue, float aReference);
