// The record's vocabulary: keys, the exported key lists, per-track keys,
// media-type names, UPnP class names, DLNA string forms and the
// "ParserSpecsLevel" property that widens the DLNA profile sets.
#pragma once

#include "frame/qvNumeric.h"
#include "platform/framework/qvFrameworkNames.h"  // "fs" and the level property
#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

// Keys written and read by the parsers.
#define kqvInfo_AudioTrackCount "ta"
#define kqvInfo_AudioCodec "ca"
#define kqvInfo_AudioSubCodec "ua"
#define kqvInfo_AudioFormatTag "at"
#define kqvInfo_AudioBitRate "ar"
#define kqvInfo_AudioMaxBitRate "ma"
#define kqvInfo_AudioEstimatedBitRate "ea"
#define kqvInfo_AudioChannelCount "ac"
#define kqvInfo_AudioBitsPerSample "bs"
#define kqvInfo_AudioSamplingRate "sf"
#define kqvInfo_AudioLanguage "al"
#define kqvInfo_Audio_2_BitRate "r2"
#define kqvInfo_Audio_2_MaxBitRate "m2"
#define kqvInfo_Audio_2_EstimatedBitRate "e2"
#define kqvInfo_Audio_2_ChannelCount "h2"
#define kqvInfo_Audio_2_BitsPerSample "b2"
#define kqvInfo_Audio_2_SamplingRate "s2"
#define kqvInfo_Audio_2_FormatTag "t2"
#define kqvInfo_Audio_2_Codec "c2"
#define kqvInfo_Audio_2_SubCodec "u2"
#define kqvInfo_Audio_2_Language "l2"
#define kqvInfo_HasVideoTrack "vt"
#define kqvInfo_VideoCodec "vc"
#define kqvInfo_Width "wi"
#define kqvInfo_Height "he"
#define kqvInfo_VideoFrameRate "fr"
#define kqvInfo_VideoAspectRatio "aa"
#define kqvInfo_VideoProfile "vp"
#define kqvInfo_VideoLevel "vl"
#define kqvInfo_VideoChroma "vh"
#define kqvInfo_VideoBitRate "vr"
#define kqvInfo_VideoMaxBitRate "mv"
#define kqvInfo_VideoEstimatedBitRate "ev"
#define kqvInfo_ColorDepth "cd"
#define kqvInfo_Duration "du"
#define kqvInfo_BitRate "br"
#define kqvInfo_EstimatedBitRate "eb"
#define kqvInfo_MaxBitRate "mb"
#define kqvInfo_MimeType "mt"
#define kqvInfo_ClassName "cn"
#define kqvInfo_DLNA "dl"
#define kqvInfo_DLNAHTTPRestrictions "hr"
#define kqvInfo_MPEG_TTS_HasTimeStamps "ts"
#define kqvInfo_TransportSystem "TS"
#define kqvInfo_MPEG_PS_HasIFO "hi"
#define kqvInfo_Protection "pr"
#define kqvInfo_XEncryptionData "xe"
#define kqvInfo_Subtitle "su"
#define kqvInfo_Title "ti"
#define kqvInfo_Creator "cr"
#define kqvInfo_Genre "ge"
#define kqvInfo_Album "an"
#define kqvInfo_MediaReleasedDateTime "da"
#define kqvInfo_FileExtension "fe"
// Keys of our own, beyond the framework's vocabulary (not in the exported
// lists, whose order and contents are fixed).
#define kqvInfo_DurationMs "dm"
#define kqvInfo_Rotation "ro"
#define kqvInfo_Orientation "or"
#define kqvInfo_VideoBitDepth "bd"
#define kqvInfo_ColourPrimaries "cp"
#define kqvInfo_TransferCharacteristics "tc"
#define kqvInfo_MatrixCoefficients "mc"
#define kqvInfo_HDRMetadata "hm"
#define kqvInfo_DolbyVisionProfile "dv"
#define kqvInfo_AlbumArtist "ab"
#define kqvInfo_Compilation "co"
#define kqvInfo_TrackArtist "tp"
#define kqvInfo_ServiceName "sv"
#define kqvInfo_EventTitle "et"
#define kqvInfo_EventDescription "ed"
#define kqvInfo_SubtitleTrackCount "sn"
#define kqvInfo_SubtitleLanguage "sl"
#define kqvInfo_SubtitleFlags "sg"
#define kqvInfo_Subtitle_2_Codec "x2"
#define kqvInfo_Subtitle_2_Language "y2"
#define kqvInfo_Subtitle_2_Flags "g2"
#define kqvInfo_Animated "am"
// Keys of the framework that no media parser writes.
#define kqvInfo_FilePath "fp"
#define kqvInfo_MediaMetaData "md"
#define kqvInfo_MediaResMetaData "rd"
#define kqvInfo_DLNATransferMode "tm"
#define kqvInfo_DLNAHTTPHeaders "hh"
#define kqvInfo_Thumbnail "th"
#define kqvInfo_ResumeUploadRequested "ru"
#define kqvInfo_PlaySingle "ps"
#define kqvInfo_UserData "ud"
#define kqvInfo_NetworkSize "ns"
#define kqvInfo_UploadedFileSize "us"
#define kqvInfo_DLNALive "lv"
#define kqvInfo_ID "id"

// Values of "ua".
enum {
    kAudioSubCodec_DTSHD_HRA = 1,
    kAudioSubCodec_DTSHD_MA = 2,
    kAudioSubCodec_DTSHD_LBR = 3,
    // WavPack's hybrid mode: lossy alone, lossless with its correction file.
    kAudioSubCodec_WavPack_Hybrid = 4,
};

// Bits of "sg" (and "g2"...).
enum {
    kSubtitleFlag_Default = 0x01,
    kSubtitleFlag_Forced = 0x02,
};

// Values of "vh".
enum {
    kVideoChroma_UNKNOWN = 0,
    kVideoChroma_MONO = 1,
    kVideoChroma_4_2_0 = 10,
    kVideoChroma_4_2_2 = 20,
    kVideoChroma_4_4_4 = 40,
    kVideoChroma_Other = -1,
};

// Bits of "hr".
enum {
    kDLNAHTTPRequestRestrictions_NoTimeSeek = 0x01,
    kDLNAHTTPRequestRestrictions_NoByteSeek = 0x02,
    kDLNAHTTPRequestRestrictions_NoStalling = 0x04,
    kDLNAHTTPRequestRestrictions_S0Increasing = 0x08,
    kDLNAHTTPRequestRestrictions_SnIncreasing = 0x10,
    kDLNAHTTPRequestRestrictions_SenderPaced = 0x20,
    kDLNAHTTPRequestRestrictions_ConversionIndicator = 0x40,
};

// Video codec names of "vc".
#define kVideoCodec_MPEG1 "MPEG-1"
#define kVideoCodec_MPEG2 "MPEG-2"
#define kVideoCodec_MPEG4 "MPEG-4"
#define kVideoCodec_MPEG4_VISUAL "MPEG-4 VISUAL"
#define kVideoCodec_AVC1 "AVC1"
#define kVideoCodec_H263 "H263"
#define kVideoCodec_S263 "S263"
#define kVideoCodec_THEORA "THEORA"
#define kVideoCodec_UNKNOWN "UNKNOWN"

// The variable or unknown bit rate, kqvBitRate_Variable, is defined with the
// numeric helpers.

// Exported key lists, NULL-terminated, typed by value.
extern "C" {
extern QV_EXPORT const char* const aMediaInfoList_Uint32[];
extern QV_EXPORT const char* const aMediaInfoList_Uint64[];
extern QV_EXPORT const char* const aMediaInfoList_Str[];
}

// The highest audio track number of the framework.
constexpr uint32 kqvAudioMaxTrack = 9;

// The key of audio track aTrack for the first-track key aKey: tracks 0 and 1
// give aKey itself, track 2 the kqvInfo_Audio_2_ key, tracks 3 to 9 keys of
// their own (the first-track key's letter of the "_2" key and the digit). A
// key with no per-track form, or a track above 9, gives NULL.
QV_EXPORT const char* qvInfoAudioID(uint32 aTrack, const char* aKey);

// The key of subtitle track aTrack for the first-track key aKey ("su", "sl"
// or "sg"), as qvInfoAudioID does for audio: tracks 0 and 1 give aKey, tracks
// 2 to 9 "x2".."x9" (codec), "y2".."y9" (language), "g2".."g9" (flags).
QV_EXPORT const char* qvInfoSubtitleID(uint32 aTrack, const char* aKey);

// The symbolic name of a key ("kqvInfo_Duration" for "du"), or NULL.
QV_EXPORT const char* qvInfoKeyName(const char* aKey);

// Media-type names.
#define kqvMediaType_MP3 "MP3"
#define kqvMediaType_MPEGA "MPEGA"
#define kqvMediaType_WAV "WAV"
#define kqvMediaType_AAC "AAC"
#define kqvMediaType_AC3 "AC3"
#define kqvMediaType_DTS "DTS"
#define kqvMediaType_FLAC "FLAC"
#define kqvMediaType_OGG "OGG"
#define kqvMediaType_MPG4 "MPG4"
#define kqvMediaType_MKV "MKV"
#define kqvMediaType_RIFF "RIFF"
#define kqvMediaType_ASF "ASF"
#define kqvMediaType_MPEGPS "MPEGPS"
#define kqvMediaType_MPEGTS "MPEGTS"
#define kqvMediaType_MPEGV "MPEGV"
#define kqvMediaType_JPEG "JPEG"
#define kqvMediaType_JPS "JPS"
#define kqvMediaType_MPO "MPO"
#define kqvMediaType_PNG "PNG"
#define kqvMediaType_GIF "GIF"
#define kqvMediaType_BMP "BMP"
#define kqvMediaType_TIFF "TIFF"
#define kqvMediaType_WEBP "WEBP"
#define kqvMediaType_HEIF "HEIF"
#define kqvMediaType_INI "INI"
#define kqvMediaType_ELF "ELF"
#define kqvMediaType_EXE "EXE"
#define kqvMediaType_ZIP "ZIP"
#define kqvMediaType_DASH "DASH"
#define kqvMediaType_DTCP "DTCP"
#define kqvMediaType_IOS "IOS"
#define kqvMediaType_LPCM "LPCM"
#define kqvMediaType_MI "MI"
#define kqvMediaType_MPEGES "MPEGES"
#define kqvMediaType_SUB "SUB"
#define kqvMediaType_AIFF "AIFF"
#define kqvMediaType_WV "WV"
#define kqvMediaType_APE "APE"
#define kqvMediaType_DSF "DSF"
#define kqvMediaType_DFF "DFF"
#define kqvMediaType_CAF "CAF"
#define kqvMediaType_Any "*"

// UPnP class names of "cn".
#define kqvClassName_AudioItem "item.audioItem"
#define kqvClassName_VideoItem "item.videoItem"
#define kqvClassName_ImageItem "item.imageItem"
#define kqvClassName_Item "item"

// DLNA string forms.
#define kqvDLNA_ProfilePrefix "DLNA.ORG_PN="
