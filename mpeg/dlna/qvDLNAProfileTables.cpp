// The DLNA MPEG transport stream profiles as constraint tables: for each
// video codec the profiles in search order, each with its transport variants,
// system bit-rate limit, and video and audio constraints. Bit rates in bit/s,
// sampling frequencies in Hz. The resolution lists are in
// qvDLNAVideoResTables.cpp.
#include "mpeg/dlna/qvDLNAProfileConstraints.h"

namespace {

// Transport variants.
constexpr uint32 kNone = QV_TS_FORMAT_NONE;
// Single bits, so a profile row can OR the variants it allows: kISO | kTTS | kZTTS is 7 and kISO |
// kTTS is 3, which leaves out streams whose time stamps are zero.
constexpr uint32 kISO = QV_TS_FORMAT_ISO;
constexpr uint32 kTTS = QV_TS_FORMAT_TTS;
constexpr uint32 kZTTS = QV_TS_FORMAT_ZTTS;

// The largest uint32, so no bit rate can exceed it even in a plain numeric comparison.
constexpr uint32 kNoLimit = kDLNABitRate_NoLimit;
// Has meaning only in the first frequency slot and turns the second slot into a ceiling: {kUpTo,
// 48'000, 0, 0} admits 24'000, which the list {32'000, 44'100, 48'000, 0} does not hold.
constexpr uint32 kUpTo = QV_SFREQ_UP_TO_MARKER;

// MPEG-2 video (ISO/IEC 13818-2 profile_and_level_indication, as the video
// stream parser writes "vp" and "vl"): Main profile; High, High-1440, Main and
// Low levels.
constexpr uint32 kMP = 4;
// These level codes fall as the level rises: High is 4, High-1440 is 6, Main is 8 and Low is 10.
// The lowest number of a range is therefore its highest level, and a range is written from kHL
// towards kLL; the other way round it would be empty.
constexpr uint32 kHL = 4;
constexpr uint32 kH14 = 6;
constexpr uint32 kML = 8;
constexpr uint32 kLL = 10;
// AVC profile_idc (ISO/IEC 14496-10 A.2); levels are level_idc, 30 for 3.0.
constexpr uint32 kAVCMain = 77;
// A video record holds one profile value, not a range, so Main and High each need a record of
// their own, and each AVC transport profile needs a row for both.
constexpr uint32 kAVCHigh = 100;
// Used by every video record in these tables, so 4:2:2 video meets none of them.
constexpr uint32 k420 = kVideoChroma_4_2_0;

// The ATSC transport rate (ATSC A/53), and the NA profiles' limits.
constexpr uint32 kMPEGTS_MPEG2_SystemMaxBitRate = 19'392'700;
// The system limit covers the whole transport stream and the video limit the video alone. With
// both at 20'000'000 here, audio and packet overhead have to come out of the same total.
constexpr uint32 kMPEGTS_SystemMaxBitRate_MPEG_TS_NA = 20'000'000;
constexpr uint32 kMPEGTS_VideoMaxBitRate_MPEG_TS_NA = 20'000'000;
// The system limit stands 5'000'000 above the video limit, which leaves room for audio and packet
// overhead when the video runs at its full 30'000'000.
constexpr uint32 kMPEGTS_SystemMaxBitRate_AVC_TS_NA = 35'000'000;
constexpr uint32 kMPEGTS_VideoMaxBitRate_AVC_TS_NA = 30'000'000;

// clang-format off

// Video: profile, lowest and highest level, chroma, lowest and highest bit rate, resolutions.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG1              = {0, 0, 0, k420, 0, 1'152'000, kDLNAVideoRes_MPEG1};
// With no video limit of its own, the rate is bounded by the system limit of the profiles that use
// this record, 19'392'700. Two Korean profiles share it and differ in audio only, so a change here
// alters both.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_KO      = {kMP, kML, kML, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_SD_KO};
// 704x480 and 640x480 at 59.94 and 60 frames/s are in this list and in the SD_KO one, and the
// interlace flag takes no part in matching. The level separates them: 4 (High) here, 8 (Main) for
// SD_KO.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_KO      = {kMP, kHL, kHL, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_HD_KO};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_NA         = {kMP, kHL, kHL, k420, 0, kMPEGTS_VideoMaxBitRate_MPEG_TS_NA, kDLNAVideoRes_MPEG_TS_NA};
// Levels 4 to 8, so High, High-1440 and Main all pass and a standard-definition picture coded at a
// high level is still accepted. Low, 10, is outside.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_NA      = {kMP, kHL, kML, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_SD_NA};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_NA_ATSC = {kMP, kHL, kHL, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_SD_NA_ATSC};
// Levels 4 to 6: High and High-1440 pass, Main (8) does not.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_NA      = {kMP, kHL, kH14, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_HD_NA};
// Shared by the three MPEG_TS_SD_EU rows and by MPEG_TS_SD_EU_DTS, so a change to the level, the
// limit or the resolutions reaches all four.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_EU      = {kMP, kML, kML, k420, 0, 15'000'000, kDLNAVideoRes_MPEG_TS_SD_EU};
// 4'000'000 for video under a system limit of 5'000'000 leaves 1'000'000 for overhead and for
// audio, which may take up to 256'000.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_MP_LL      = {kMP, kLL, kLL, k420, 0, 4'000'000, kDLNAVideoRes_MPEG_TS_MP_LL};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_JP      = {kMP, kML, kML, k420, 0, 15'000'000, kDLNAVideoRes_MPEG_TS_SD_JP};
// One of the two video records with a lower bound: 3'000'000 bit/s is refused, 5'000'000 passes.
// The upper bound lies above the 19'392'700 system limit of the profile that uses it, so for a
// known total rate the system limit is the tighter one.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_JP_H_14    = {kMP, kH14, kH14, k420, 4'000'000, 24'000'000, kDLNAVideoRes_MPEG_TS_JP_H_14};
// The floor is twice that of High-1440: video at 6'000'000 is within the bounds of the record
// above but too low for this one.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_JP_HL      = {kMP, kHL, kHL, k420, 8'000'000, 24'000'000, kDLNAVideoRes_MPEG_TS_JP_HL};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_50      = {kMP, kML, kML, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_SD_50};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_60      = {kMP, kML, kML, k420, 0, kNoLimit, kDLNAVideoRes_MPEG_TS_SD_60};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_50      = {kMP, kH14, kH14, k420, 0, 25'000'000, kDLNAVideoRes_MPEG_TS_HD_50};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_60      = {kMP, kH14, kH14, k420, 0, 25'000'000, kDLNAVideoRes_MPEG_TS_HD_60};
// 1440x1080 at 50 frames/s is also in the HD_50 list. The level decides between the two: 4 (High)
// belongs here, 6 (High-1440) to HD_50.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_X_50    = {kMP, kHL, kHL, k420, 0, 28'000'000, kDLNAVideoRes_MPEG_TS_HD_X_50};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_X_60    = {kMP, kH14, kH14, k420, 0, 25'000'000, kDLNAVideoRes_MPEG_TS_HD_X_60};
// Any size and frame rate pass, so level, chroma and bit rate do all the selecting. A profile
// using this record has to stand after those with a resolution list that it would otherwise hide.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_SD_DTS     = {kMP, kML, kML, k420, 0, 15'000'000, kDLNAVideoRes_Any};
// Takes High level only, as the SD record takes Main only, so High-1440 video (6) fits neither.
// The 30'000'000 limit is above the 19'392'700 system limit of the profiles that use it.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_MPEG_TS_HD_DTS     = {kMP, kHL, kHL, k420, 0, 30'000'000, kDLNAVideoRes_Any};
// AVC level numbers rise with the level, unlike the MPEG-2 codes: 30 to 40 admits 31 (3.1) and 32
// (3.2) but not 41 (4.1).
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_AVC_TS_EU_Main     = {kAVCMain, 30, 40, k420, 0, 20'000'000, kDLNAVideoRes_AVC_TS_EU};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_AVC_TS_EU_High     = {kAVCHigh, 30, 40, k420, 0, 20'000'000, kDLNAVideoRes_AVC_TS_EU};
// Same profile and level range as the EU Main record. What differs is the resolution list and the
// video limit, 30'000'000 against 20'000'000.
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_AVC_TS_NA_MAIN     = {kAVCMain, 30, 40, k420, 0, kMPEGTS_VideoMaxBitRate_AVC_TS_NA, kDLNAVideoRes_AVC_TS_NA};
constexpr qv_DLNA_video_constraints_t kDLNAVideoConstraints_AVC_TS_NA_HIGH     = {kAVCHigh, 30, 40, k420, 0, kMPEGTS_VideoMaxBitRate_AVC_TS_NA, kDLNAVideoRes_AVC_TS_NA};

// Audio: codec, sampling frequencies (up to three then 0, or kUpTo and the
// highest), most channels, most bit rate (main, extended).
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG1                   = {"MP2", {44'100, 0, 0, 0}, 2, 224'000, 224'000};
// One of the three audio records whose main and extended limits differ. A 640'000 bit/s AC3 track
// is over both of them and needs an XAC3 profile.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_NA_AC3             = {"AC3", {48'000, 0, 0, 0}, 6, 448'000, 576'000};
// Whatever meets the record above also meets this one, since only the bit-rate limits are wider.
// The plain profile therefore has to come before its XAC3 counterpart in the list, or a 448'000
// bit/s track would be given the XAC3 name.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_XAC3               = {"AC3", {48'000, 0, 0, 0}, 6, 640'000, 640'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_X0_AC3                  = {"AC3", {48'000, 0, 0, 0}, 6, 448'000, 448'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_NA_1L2             = {"MP2", {32'000, 44'100, 48'000, 0}, 2, 384'000, 384'000};
// The only record for codec "MP1". A record names one codec, so each further codec of a profile
// costs another audio record and another profile row.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_EU_MPEG1_L1        = {"MP1", {32'000, 44'100, 48'000, 0}, 2, 448'000, 448'000};
// Wider than the other "MP2" records: any frequency up to 48'000, so 16'000 or 24'000 pass, and
// five channels instead of two.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_EU_MPEG1_L2        = {"MP2", {kUpTo, 48'000, 0, 0}, 5, 384'000, 682'000};
// 640'000 is already allowed here, so the European profiles need no separate XAC3 row.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_EU_AC3             = {"AC3", {32'000, 44'100, 48'000, 0}, 6, 640'000, 640'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_TS_MP_LL_AAC       = {"AAC_LC", {32'000, 44'100, 48'000, 0}, 6, 256'000, 256'000};
// Equal in value to the NA "MP2" record but held separately, so either region's limits can change
// without touching the other's.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_TS_SD_JP_MPEG1_L2  = {"MP2", {32'000, 44'100, 48'000, 0}, 2, 384'000, 384'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_TS_JP              = {"AAC_LC", {32'000, 44'100, 48'000, 0}, 6, 384'000, 384'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_X0_L2                   = {"MP2", {48'000, 0, 0, 0}, 2, 384'000, 384'000};
// The marker form is needed because three slots could not list every frequency: 44'100, 96'000 and
// 192'000 all pass.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_TS_DTS             = {"DTS", {kUpTo, 192'000, 0, 0}, 8, 1'536'000, 1'536'000};
// The audio limit is above the 19'392'700 system limit of the profiles that use it, so for a known
// total rate the system limit is what bounds the track.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_MPEG_TS_DTSHD           = {"DTSHD", {kUpTo, 192'000, 0, 0}, 24, 30'000'000, 30'000'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_AVC_TS_Audio_AAC_LATM   = {"AAC_LC_LATM", {32'000, 44'100, 48'000, 0}, 6, 1'440'000, 1'440'000};
// Differs from the AAC record above in the codec string alone, and for that reason the AVC_TS_EU
// profile takes two rows per video profile.
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_AVC_TS_Audio_HEAACv2_L4 = {"HE_AAC_LATM", {32'000, 44'100, 48'000, 0}, 6, 1'440'000, 1'440'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_AVC_TS_Audio_AC3        = {"AC3", {32'000, 44'100, 48'000, 0}, 6, 448'000, 576'000};
constexpr qv_DLNA_audio_constraints_t kDLNAAudioConstraints_AVC_TS_Audio_EAC3       = {"AC3+", {32'000, 44'100, 48'000, 0}, 6, 3'024'000, 3'024'000};

// Profiles: base name, transport variants, most system bit rate, video, audio.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG1 = {"MPEG1", kNone, 1'411'200, &kDLNAVideoConstraints_MPEG1, &kDLNAAudioConstraints_MPEG1};

constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_KO               = {"MPEG_TS_SD_KO", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_KO, &kDLNAAudioConstraints_MPEG_NA_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_KO_XAC3          = {"MPEG_TS_SD_KO_XAC3", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_KO, &kDLNAAudioConstraints_MPEG_XAC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_KO               = {"MPEG_TS_HD_KO", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_KO, &kDLNAAudioConstraints_MPEG_NA_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_KO_XAC3          = {"MPEG_TS_HD_KO_XAC3", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_KO, &kDLNAAudioConstraints_MPEG_XAC3};
// Overlaps the NA rows that follow it, so the start offset changes the result. Take plain 188-byte
// packets, High level, 1920x1080 16/9 at 29.97, 18'000'000 in total and 48 kHz AC3 at 448'000: the
// name is MPEG_TS_NA where this row is searched and MPEG_TS_HD_NA where it is skipped.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_NA                  = {"MPEG_TS_NA", kISO, kMPEGTS_SystemMaxBitRate_MPEG_TS_NA, &kDLNAVideoConstraints_MPEG_TS_NA, &kDLNAAudioConstraints_X0_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_NA               = {"MPEG_TS_SD_NA", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_NA, &kDLNAAudioConstraints_MPEG_NA_AC3};
// Same base name, variants, system limit and audio as the row before; only the video record
// differs. A match on either gives the same profile name.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_NA_ATSC          = {"MPEG_TS_SD_NA", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_NA_ATSC, &kDLNAAudioConstraints_MPEG_NA_AC3};
// Without kZTTS, unlike the AC3 rows: an "MP2" stream with zero time stamps is not admitted here.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_NA_MPEG1_L2      = {"MPEG_TS_SD_NA_MPEG1_L2", kISO | kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_NA, &kDLNAAudioConstraints_MPEG_NA_1L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_NA_MPEG1_L2_ATSC = {"MPEG_TS_SD_NA_MPEG1_L2", kISO | kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_NA_ATSC, &kDLNAAudioConstraints_MPEG_NA_1L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_NA_XAC3          = {"MPEG_TS_SD_NA_XAC3", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_NA, &kDLNAAudioConstraints_MPEG_XAC3};
// No size in the HD_NA list occurs in the SD_NA lists, so the order between the SD and HD rows
// does not affect the result; the order of the plain and XAC3 rows within each does.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_NA               = {"MPEG_TS_HD_NA", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_NA, &kDLNAAudioConstraints_MPEG_NA_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_NA_MPEG1_L2      = {"MPEG_TS_HD_NA_MPEG1_L2", kISO | kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_NA, &kDLNAAudioConstraints_MPEG_NA_1L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_NA_XAC3          = {"MPEG_TS_HD_NA_XAC3", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_NA, &kDLNAAudioConstraints_MPEG_XAC3};
// Three rows with one base name, one per codec: "MP1", "MP2" and "AC3". A change to the variants
// or the system limit has to be made in all three to keep the profile consistent.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_EU_MPEG1_L1      = {"MPEG_TS_SD_EU", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_EU, &kDLNAAudioConstraints_MPEG_EU_MPEG1_L1};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_EU_MPEG1_L2      = {"MPEG_TS_SD_EU", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_EU, &kDLNAAudioConstraints_MPEG_EU_MPEG1_L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_EU_AC3           = {"MPEG_TS_SD_EU", kISO | kTTS | kZTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_EU, &kDLNAAudioConstraints_MPEG_EU_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_MP_LL_AAC           = {"MPEG_TS_MP_LL_AAC", kISO | kTTS | kZTTS, 5'000'000, &kDLNAVideoConstraints_MPEG_TS_MP_LL, &kDLNAAudioConstraints_MPEG_TS_MP_LL_AAC};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_JP_MPEG1_L2      = {"MPEG_TS_SD_JP_MPEG1_L2", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_JP, &kDLNAAudioConstraints_MPEG_TS_SD_JP_MPEG1_L2};
// MPEG_TS_JP is split over three rows by level because each level has its own bit-rate bounds and
// sizes: Main up to 15'000'000, High-1440 from 4'000'000 and High from 8'000'000, both up to
// 24'000'000.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_JP_ML               = {"MPEG_TS_JP", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_JP, &kDLNAAudioConstraints_MPEG_TS_JP};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_JP_H_14             = {"MPEG_TS_JP", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_JP_H_14, &kDLNAAudioConstraints_MPEG_TS_JP};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_JP_HL               = {"MPEG_TS_JP", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_JP_HL, &kDLNAAudioConstraints_MPEG_TS_JP};
// The sizes and rates here are also in the SD_EU list, whose rows come earlier. A 720x576 stream
// at 50 frames/s with 12'000'000 of video is taken there; at 16'000'000 it is over the EU video
// limit and can reach this row.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_50_AC3           = {"MPEG_TS_SD_50_AC3", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_50, &kDLNAAudioConstraints_X0_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_50_L2            = {"MPEG_TS_SD_50_L2", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_50, &kDLNAAudioConstraints_X0_L2};
// 352x240 is the one size of this profile that the SD_NA list does not hold.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_60_AC3           = {"MPEG_TS_SD_60_AC3", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_60, &kDLNAAudioConstraints_X0_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_60_L2            = {"MPEG_TS_SD_60_L2", kTTS, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_60, &kDLNAAudioConstraints_X0_L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_50_L2            = {"MPEG_TS_HD_50_L2", kISO | kTTS, 33'000'000, &kDLNAVideoConstraints_MPEG_TS_HD_50, &kDLNAAudioConstraints_X0_L2};
// MPEG_TS_HD_NA_MPEG1_L2 comes earlier and also holds 1440x1080 at 59.94 for High-1440. With a
// total of 22'000'000 that row's 19'392'700 limit refuses the stream, while this one still admits
// it if the video stays within 25'000'000.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_60_L2            = {"MPEG_TS_HD_60_L2", kISO | kTTS, 33'000'000, &kDLNAVideoConstraints_MPEG_TS_HD_60, &kDLNAAudioConstraints_X0_L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_X_50_L2          = {"MPEG_TS_HD_X_50_L2", kISO | kTTS, 30'000'000, &kDLNAVideoConstraints_MPEG_TS_HD_X_50, &kDLNAAudioConstraints_X0_L2};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_X_60_L2          = {"MPEG_TS_HD_X_60_L2", kISO | kTTS, 33'000'000, &kDLNAVideoConstraints_MPEG_TS_HD_X_60, &kDLNAAudioConstraints_X0_L2};
// Has to precede MPEG_TS_SD_DTS, which has the same level and limits but takes any resolution. In
// the other order a 720x576 DTS stream at 25 frames/s would be named MPEG_TS_SD_DTS.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_EU_DTS           = {"MPEG_TS_SD_EU_DTS", kISO, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_EU, &kDLNAAudioConstraints_MPEG_TS_DTS};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_DTS              = {"MPEG_TS_SD_DTS", kISO, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_DTS, &kDLNAAudioConstraints_MPEG_TS_DTS};
// Shares its base name with the row before, so the profile name does not tell "DTS" from "DTSHD".
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_SD_DTS_HD           = {"MPEG_TS_SD_DTS", kISO, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_SD_DTS, &kDLNAAudioConstraints_MPEG_TS_DTSHD};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_DTS              = {"MPEG_TS_HD_DTS", kISO, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_DTS, &kDLNAAudioConstraints_MPEG_TS_DTS};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_MPEG_TS_HD_DTS_HD           = {"MPEG_TS_HD_DTS", kISO, kMPEGTS_MPEG2_SystemMaxBitRate, &kDLNAVideoConstraints_MPEG_TS_HD_DTS, &kDLNAAudioConstraints_MPEG_TS_DTSHD};

// The four EU rows are the two video profiles, Main and High, each paired with the two audio
// codecs. They share one name, so a new codec needs a row for both video profiles.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_EU_AAC_Main   = {"AVC_TS_EU", kISO, 24'000'000, &kDLNAVideoConstraints_AVC_TS_EU_Main, &kDLNAAudioConstraints_AVC_TS_Audio_AAC_LATM};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_EU_HEAAC_Main = {"AVC_TS_EU", kISO, 24'000'000, &kDLNAVideoConstraints_AVC_TS_EU_Main, &kDLNAAudioConstraints_AVC_TS_Audio_HEAACv2_L4};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_EU_AAC_High   = {"AVC_TS_EU", kISO, 24'000'000, &kDLNAVideoConstraints_AVC_TS_EU_High, &kDLNAAudioConstraints_AVC_TS_Audio_AAC_LATM};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_EU_HEAAC_High = {"AVC_TS_EU", kISO, 24'000'000, &kDLNAVideoConstraints_AVC_TS_EU_High, &kDLNAAudioConstraints_AVC_TS_Audio_HEAACv2_L4};
// The NA rows pair the same two video profiles with "AC3" and "AC3+". Unlike the EU rows they also
// admit 192-byte packets with valid time stamps, and a total of 35'000'000 instead of 24'000'000.
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_NA_AC3_Main   = {"AVC_TS_NA", kISO | kTTS, kMPEGTS_SystemMaxBitRate_AVC_TS_NA, &kDLNAVideoConstraints_AVC_TS_NA_MAIN, &kDLNAAudioConstraints_AVC_TS_Audio_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_NA_AC3_High   = {"AVC_TS_NA", kISO | kTTS, kMPEGTS_SystemMaxBitRate_AVC_TS_NA, &kDLNAVideoConstraints_AVC_TS_NA_HIGH, &kDLNAAudioConstraints_AVC_TS_Audio_AC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_NA_EAC3_Main  = {"AVC_TS_NA", kISO | kTTS, kMPEGTS_SystemMaxBitRate_AVC_TS_NA, &kDLNAVideoConstraints_AVC_TS_NA_MAIN, &kDLNAAudioConstraints_AVC_TS_Audio_EAC3};
constexpr qv_DLNA_profile_constraints_t kDLNAProfileConstraints_AVC_TS_NA_EAC3_High  = {"AVC_TS_NA", kISO | kTTS, kMPEGTS_SystemMaxBitRate_AVC_TS_NA, &kDLNAVideoConstraints_AVC_TS_NA_HIGH, &kDLNAAudioConstraints_AVC_TS_Audio_EAC3};

}  // namespace

// Profile lists in search order, each ended by NULL. The MPEG-2 list opens
// with the QV_MPEG_TS_KO_PROFILE_COUNT Korean profiles, then the
// QV_MPEG_TS_CVP2_COUNT profiles that the normal level does not search.
const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_MPEG1[1 + 1] = {
    /*  0 */ &kDLNAProfileConstraints_MPEG1,
    nullptr,
};

// Positions matter here. Entries 0 to 3 are the Korean ones and entry 4 is the one skipped at the
// normal level, so the ordinary search at that level begins at entry 5. Adding or removing an
// entry before 5 means changing QV_MPEG_TS_KO_PROFILE_COUNT or QV_MPEG_TS_CVP2_COUNT with it.
// Further on, narrow profiles stand before wider ones that would also accept their streams, such
// as 29 before 30.
const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_MPEG2[34 + 1] = {
    /*  0 */ &kDLNAProfileConstraints_MPEG_TS_SD_KO,
    /*  1 */ &kDLNAProfileConstraints_MPEG_TS_SD_KO_XAC3,
    /*  2 */ &kDLNAProfileConstraints_MPEG_TS_HD_KO,
    /*  3 */ &kDLNAProfileConstraints_MPEG_TS_HD_KO_XAC3,
    /*  4 */ &kDLNAProfileConstraints_MPEG_TS_NA,
    /*  5 */ &kDLNAProfileConstraints_MPEG_TS_SD_NA,
    /*  6 */ &kDLNAProfileConstraints_MPEG_TS_SD_NA_ATSC,
    /*  7 */ &kDLNAProfileConstraints_MPEG_TS_SD_NA_MPEG1_L2,
    /*  8 */ &kDLNAProfileConstraints_MPEG_TS_SD_NA_MPEG1_L2_ATSC,
    /*  9 */ &kDLNAProfileConstraints_MPEG_TS_SD_NA_XAC3,
    /* 10 */ &kDLNAProfileConstraints_MPEG_TS_HD_NA,
    /* 11 */ &kDLNAProfileConstraints_MPEG_TS_HD_NA_MPEG1_L2,
    /* 12 */ &kDLNAProfileConstraints_MPEG_TS_HD_NA_XAC3,
    /* 13 */ &kDLNAProfileConstraints_MPEG_TS_SD_EU_MPEG1_L1,
    /* 14 */ &kDLNAProfileConstraints_MPEG_TS_SD_EU_MPEG1_L2,
    /* 15 */ &kDLNAProfileConstraints_MPEG_TS_SD_EU_AC3,
    /* 16 */ &kDLNAProfileConstraints_MPEG_TS_MP_LL_AAC,
    /* 17 */ &kDLNAProfileConstraints_MPEG_TS_SD_JP_MPEG1_L2,
    /* 18 */ &kDLNAProfileConstraints_MPEG_TS_JP_ML,
    /* 19 */ &kDLNAProfileConstraints_MPEG_TS_JP_H_14,
    /* 20 */ &kDLNAProfileConstraints_MPEG_TS_JP_HL,
    /* 21 */ &kDLNAProfileConstraints_MPEG_TS_SD_50_AC3,
    /* 22 */ &kDLNAProfileConstraints_MPEG_TS_SD_50_L2,
    /* 23 */ &kDLNAProfileConstraints_MPEG_TS_SD_60_AC3,
    /* 24 */ &kDLNAProfileConstraints_MPEG_TS_SD_60_L2,
    /* 25 */ &kDLNAProfileConstraints_MPEG_TS_HD_50_L2,
    /* 26 */ &kDLNAProfileConstraints_MPEG_TS_HD_60_L2,
    /* 27 */ &kDLNAProfileConstraints_MPEG_TS_HD_X_50_L2,
    /* 28 */ &kDLNAProfileConstraints_MPEG_TS_HD_X_60_L2,
    /* 29 */ &kDLNAProfileConstraints_MPEG_TS_SD_EU_DTS,
    /* 30 */ &kDLNAProfileConstraints_MPEG_TS_SD_DTS,
    /* 31 */ &kDLNAProfileConstraints_MPEG_TS_SD_DTS_HD,
    /* 32 */ &kDLNAProfileConstraints_MPEG_TS_HD_DTS,
    /* 33 */ &kDLNAProfileConstraints_MPEG_TS_HD_DTS_HD,
    nullptr,
};

// Any two of these rows differ in video profile (77 or 100) or in audio codec, so one video and
// audio pair can meet at most one of them and the order does not decide the result.
const qv_DLNA_profile_constraints_t* const kDLNAProfileConstraints_TS_AVC[8 + 1] = {
    /*  0 */ &kDLNAProfileConstraints_AVC_TS_EU_AAC_Main,
    /*  1 */ &kDLNAProfileConstraints_AVC_TS_EU_HEAAC_Main,
    /*  2 */ &kDLNAProfileConstraints_AVC_TS_EU_AAC_High,
    /*  3 */ &kDLNAProfileConstraints_AVC_TS_EU_HEAAC_High,
    /*  4 */ &kDLNAProfileConstraints_AVC_TS_NA_AC3_Main,
    /*  5 */ &kDLNAProfileConstraints_AVC_TS_NA_AC3_High,
    /*  6 */ &kDLNAProfileConstraints_AVC_TS_NA_EAC3_Main,
    /*  7 */ &kDLNAProfileConstraints_AVC_TS_NA_EAC3_High,
    nullptr,
};

// Groups by video codec; the first group with a NULL list ends the table.
// mLevelStartOffset: Normal, CVP2, Advanced, Development.
const qv_DLNA_profile_constraints_group_t kDLNAProfileConstraints_TS_All[4] = {
    {kVideoCodec_MPEG1, kDLNAProfileConstraints_TS_MPEG1, {0, 0, 0, 0}},
    {kVideoCodec_MPEG2, kDLNAProfileConstraints_TS_MPEG2, {QV_MPEG_TS_CVP2_COUNT, 0, 0, 0}},
    {kVideoCodec_AVC1, kDLNAProfileConstraints_TS_AVC, {0, 0, 0, 0}},
    {kVideoCodec_MPEG4, nullptr, {0, 0, 0, 0}},
};

// Display aspect ratios near a common one are taken as it: [mMin, mMax) -> mVal.
const aspect_ratio_round_t kAspectRatioRoundInfo[9 + 1] = {
    {1.225f, 1.275f, 1.25f},
    {1.30f, 1.37f, 1.3333334f},  // 4/3
    {1.45f, 1.55f, 1.5f},
    {1.74f, 1.825f, 1.7777778f},  // 16/9
    {1.825f, 1.875f, 1.85f},
    {2.15f, 2.22f, 2.2f},
    {2.22f, 2.30f, 2.25f},
    {2.30f, 2.375f, 2.35f},
    {2.375f, 2.45f, 2.40f},
    {0, 0, 0},
};

// clang-format on
