/*
 * Turns a Matroska file into a qvMediaInfo. Parse opens the file through the mkv reader and runs
 * the extractors for segment, tracks, tags and attachments, which share nothing but the info
 * object they write to. Codec and tag names are translated by static tables that end in a row of
 * nulls. AdjustDLNAInfo runs last, because it reads back the MIME type, codecs and duration to
 * choose an item class and, for AVC video, a DLNA profile name.
 */
#include "containers/matroska/MKVParser.h"

#include <cstring>
#include <new>

#include "containers/ebml/qvMatroskaFile.h"
#include "containers/matroska/qvMatroskaStream.h"
#include "containers/matroska/qvMatroskaTail.h"
#include "containers/matroska/qvMatroskaVideoFacts.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvLanguage.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"
#include "video/avc/qvAVC_SPS.h"

#define kqvMimeType_Video_MKV "video/x-matroska"
#define kqvMimeType_Audio_MKA "audio/x-matroska"
#define kqvMimeType_Subtitle_MKS "application/x-matroska"

namespace {

// Declared ahead of its body because the video codec table stores its address.
void ExtractCodecPrivate_AVC(qvMediaInfo* aInfo, const uint8* aData, uint32 aSize);

// AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.2.4.1): six bytes of
// header, the first parameter set's 16-bit length, then its NAL header byte.
constexpr uint32 kAVCConfig_FirstNALHeader = 8;

// The columns are the Matroska codec ID, the codec name to publish (null when there is none to
// give), the subcodec, a reader for the track's private data and a text for the log. Only the AVC
// row has such a reader. The null row at the end must stay, since the search has no other limit
// and returns it for an unknown codec.
const MKV_CodecDesc kVideoCodecList[] = {
    {"V_MS/VFW/FOURCC", kVideoCodec_MPEG4_VISUAL, 0, nullptr,
     "Microsoft (TM) Video Codec Manager (VCM)"},
    {"V_UNCOMPRESSED", nullptr, 0, nullptr, "Video, raw uncompressed video frames"},
    {"V_MPEG4/ISO/SP", kVideoCodec_MPEG4, 0, nullptr, "MPEG4 ISO simple profile (DivX4)"},
    {"V_MPEG4/ISO/ASP", kVideoCodec_MPEG4, 0, nullptr,
     "MPEG4 ISO advanced simple profile (DivX5, XviD, FFMPEG)"},
    {"V_MPEG4/ISO/AP", kVideoCodec_MPEG4, 0, nullptr, "MPEG4 ISO advanced profile"},
    {"V_MPEG4/ISO/AVC", kVideoCodec_AVC1, 0, ExtractCodecPrivate_AVC,
     "MPEG4 ISO advanced video coding (H264)"},
    {"V_MPEG4/MS/V3", kVideoCodec_MPEG4_VISUAL, 0, nullptr, "Microsoft (TM) MPEG4 V3"},
    {"V_MPEG1", kVideoCodec_MPEG1, 0, nullptr, "MPEG 1"},
    {"V_MPEG2", kVideoCodec_MPEG2, 0, nullptr, "MPEG 2"},
    {"V_REAL/RV10", nullptr, 0, nullptr, "RealVideo 1.0 aka RealVideo 5"},
    {"V_REAL/RV20", nullptr, 0, nullptr, "RealVideo G2 and RealVideo G2+SVT"},
    {"V_REAL/RV30", nullptr, 0, nullptr, "RealVideo 8"},
    {"V_REAL/RV40", nullptr, 0, nullptr, "rv40 : RealVideo 9"},
    {"V_QUICKTIME", nullptr, 0, nullptr, "Video taken from QuickTime(TM) files"},
    {"V_THEORA", nullptr, 0, nullptr, "Theora"},
    {"V_PRORES", nullptr, 0, nullptr, "Apple ProRes"},
    {"V_VP8", "VP8", 0, nullptr, "On2 VP8"},
    {"V_VP9", "VP9", 0, nullptr, "Google VP9"},
    {"V_AV1", "AV1", 0, nullptr, "AOMedia Video 1"},
    {"V_MPEGH/ISO/HEVC", "HEVC", 0, nullptr, "MPEG-H part 2 high efficiency video coding (H265)"},
    {nullptr, nullptr, 0, nullptr, nullptr},
};

// The published names and subcodecs have to agree with kMP4_DLNAMapList, which AdjustDLNAInfo
// searches with them. The subcodec is what tells the two DTSHD rows apart; the other rows leave it
// 0. A name with no row there, such as "AC3+", simply gets no DLNA profile.
const MKV_CodecDesc kAudioCodecList[] = {
    {"A_MPEG/L3", "MP3", 0, nullptr, "MPEG Audio 1, 2, 2.5 Layer III"},
    {"A_MPEG/L2", "MP2", 0, nullptr, "MPEG Audio 1, 2 Layer II"},
    {"A_MPEG/L1", nullptr, 0, nullptr, "MPEG Audio 1, 2 Layer I"},
    {"A_PCM/INT/BIG", "LPCM", 0, nullptr, "PCM Integer Big Endian"},
    {"A_PCM/INT/LIT", "LPCM", 0, nullptr, "PCM Integer Little Endian"},
    {"A_PCM/FLOAT/IEEE", "PCM", 0, nullptr, "Floating Point, IEEE compatible"},
    {"A_MPC", nullptr, 0, nullptr, "MPC (musepack) SV8"},
    {"A_AC3", "AC3", 0, nullptr, "Doby(TM) AC3"},
    {"A_AC3/BSID9", "AC3", 0, nullptr, "Doby(TM) AC3, BSID9"},
    {"A_AC3/BSID10", "AC3", 0, nullptr, "Doby(TM) AC3, BSID10"},
    {"A_DTS", "DTS", 0, nullptr, "Digital Theatre System"},
    {"A_DTS/EXPRESS", "DTSHD", kAudioSubCodec_DTSHD_LBR, nullptr, "Digital Theatre System Express"},
    {"A_DTS/LOSSLESS", "DTSHD", kAudioSubCodec_DTSHD_MA, nullptr,
     "Digital Theatre System Lossless"},
    {"A_VORBIS", "VORBIS", 0, nullptr, "Vorbis"},
    {"A_FLAC", "FLAC", 0, nullptr, "Free Lossless Audio Codec"},
    {"A_OPUS", "OPUS", 0, nullptr, "Opus"},
    {"A_EAC3", "AC3+", 0, nullptr, "Dolby(TM) Enhanced AC3"},
    {"A_TRUEHD", "TRUEHD", 0, nullptr, "Dolby(TM) TrueHD"},
    {"A_REAL/14_4", nullptr, 0, nullptr, "Real Audio 1"},
    {"A_REAL/28_8", nullptr, 0, nullptr, "Real Audio 2"},
    {"A_REAL/COOK", nullptr, 0, nullptr, "Real Audio Cook Codec (codename: Gecko)"},
    {"A_REAL/SIPR", nullptr, 0, nullptr, "Sipro Voice Codec"},
    {"A_REAL/RALF", nullptr, 0, nullptr, "Real Audio Lossless Format"},
    {"A_REAL/ATRC", nullptr, 0, nullptr, "Sony Atrac3 Codec"},
    {"A_MS/ACM", nullptr, 0, nullptr, "Microsoft(TM) Audio Codec Manager"},
    {"A_AAC", "AAC", 0, nullptr, "AAC Profile Audio"},
    {"A_AAC/MPEG2/MAIN", "AAC", 0, nullptr, "MPEG2 Main Profile"},
    {"A_AAC/MPEG2/LC", "AAC_LC", 0, nullptr, "MPEG2 Low Complexity"},
    {"A_AAC/MPEG2/LC/SBR", "HE_AAC", 0, nullptr,
     "MPEG2 Low Complexity with Spectral Band Replication"},
    {"A_AAC/MPEG2/SSR", "AAC", 0, nullptr, "MPEG2 Scalable Sampling Rate"},
    {"A_AAC/MPEG4/MAIN", "AAC", 0, nullptr, "MPEG4 Main Profile"},
    {"A_AAC/MPEG4/LC", "AAC_LC", 0, nullptr, "MPEG4 Low Complexity"},
    {"A_AAC/MPEG4/LC/SBR", "HE_AAC", 0, nullptr,
     "MPEG4 Low Complexity with Spectral Band Replication"},
    {"A_AAC/MPEG4/SSR", "AAC", 0, nullptr, "MPEG4 Scalable Sampling Rate"},
    {"A_AAC/MPEG4/LTP", "AAC", 0, nullptr, "MPEG4 Long Term Prediction"},
    {"A_QUICKTIME/QDMC", nullptr, 0, nullptr, "QuickTime QDesign Music"},
    {"A_QUICKTIME/QDM2", nullptr, 0, nullptr, "QuickTime QDesign Music v2"},
    {"A_TTA1", nullptr, 0, nullptr, "The True Audio lossles audio compressor"},
    {"A_WAVPACK4", nullptr, 0, nullptr, "WavPack lossles audio compressor"},
    {nullptr, nullptr, 0, nullptr, nullptr},
};

// These rows carry neither a subcodec nor a private data reader, as ExtractTrackInfo_Subtitle uses
// only the published name.
const MKV_CodecDesc kSubtitleCodecList[] = {
    {"S_TEXT/UTF8", "SUBRIP", 0, nullptr, "UTF-8 Plain Text"},
    {"S_TEXT/SSA", "SSA", 0, nullptr, "Subtitles Format"},
    {"S_TEXT/ASS", "ASS", 0, nullptr, "Advanced Subtitles Format"},
    {"S_TEXT/USF", "USF", 0, nullptr, "Universal Subtitle Format"},
    {"S_IMAGE/BMP", "BMP", 0, nullptr, "Bitmap"},
    {"S_VOBSUB", "VOBSUB", 0, nullptr, "VobSub subtitles"},
    {"S_KATE", "KATE", 0, nullptr, "Karaoke And Text Encapsulation"},
    {"S_TEXT/WEBVTT", "WEBVTT", 0, nullptr, "Web Video Text Tracks"},
    {"D_WEBVTT/SUBTITLES", "WEBVTT", 0, nullptr, "Web Video Text Tracks (WebM)"},
    {"S_HDMV/PGS", "PGS", 0, nullptr, "Blu-ray presentation graphics"},
    {"S_DVBSUB", "DVBSUB", 0, nullptr, "DVB subtitles"},
    {nullptr, nullptr, 0, nullptr, nullptr},
};

// Tag names are compared exactly, including case, and a name that is not listed is dropped.
// ExtractSimpleTagInfo gives the value of the release date a form of its own.
const MKV_TagDesc kTagMapList[] = {
    {"TITLE", kqvInfo_Title},
    {"ARTIST", kqvInfo_Creator},
    {"GENRE", kqvInfo_Genre},
    {"DATE_RELEASED", kqvInfo_MediaReleasedDateTime},
    {"ALBUM_ARTIST", kqvInfo_AlbumArtist},
    {nullptr, nullptr},
};

// Attachment names (before the extension) taken as the cover, best first.
const char* const theCoverArtName[] = {"cover", "small_cover", "cover_land", "small_cover_land",
                                       nullptr};
// Has to exceed every index into theCoverArtName, now 0 to 3, so that the first named cover always
// beats it. The list can grow to five names before this must be raised.
constexpr uint32 kNoCoverPreference = 5;
constexpr uint32 kTargetType_Album = 50;
// Picture types (as ID3v2 APIC's) of listed attachments.
constexpr uint32 kPictureType_Other = 0;
// Shared by ListPictures for any attachment whose name is in theCoverArtName, whichever of the
// names it is.
constexpr uint32 kPictureType_FrontCover = 3;

// Each row joins an audio codec and subcodec to the profile names for AVC Main and AVC High and to
// an overall limit in bits per second. The limits are binary multiples: 22020096 is 21 * 1024 *
// 1024 and 52428800 is 50 * 1024 * 1024.
const MKV_DLNA_PN kMP4_DLNAMapList[] = {
    {"AAC", 0, "AVC_MKV_MP_HD_AAC_MULT5", "AVC_MKV_HP_HD_AAC_MULT5", 22020096},
    {"AAC_LC", 0, "AVC_MKV_MP_HD_AAC_MULT5", "AVC_MKV_HP_HD_AAC_MULT5", 22020096},
    {"HE_AAC", 0, "AVC_MKV_MP_HD_HEAAC_L4", "AVC_MKV_HP_HD_HEAAC_L4", 22020096},
    {"AC3", 0, "AVC_MKV_MP_HD_AC3", "AVC_MKV_HP_HD_AC3", 22020096},
    {"MP3", 0, "AVC_MKV_MP_HD_MPEG1_L3", "AVC_MKV_HP_HD_MPEG1_L3", 22020096},
    {"DTS", 0, "AVC_MKV_MP_HD_DTS", "AVC_MKV_HP_HD_DTS", 52428800},
    {"DTSHD", kAudioSubCodec_DTSHD_LBR, "AVC_MKV_MP_HD_DTSE", "AVC_MKV_HP_HD_DTSE", 52428800},
    {"DTSHD", kAudioSubCodec_DTSHD_MA, "AVC_MKV_MP_HD_DTSL", "AVC_MKV_HP_HD_DTSL", 52428800},
    {nullptr, 0, nullptr, nullptr, 0},
};

// The profile numbers are the profile_idc values of H.264.
constexpr uint32 kAVCProfile_Main = 77;
constexpr uint32 kAVCProfile_High = 100;
// H.264 level_idc values, ten times the level, so 31 is level 3.1. The match is exact: a stream of
// level 4.1, stored as 41, gets no profile name from AdjustDLNAInfo.
constexpr uint32 kAVC_MKV_Levels[] = {30, 31, 32, 40};

// EBML header element (RFC 8794 11.2.1), with which every Matroska file opens.
constexpr uint32 kEbmlHeaderId = 0x1A45DFA3;
constexpr qvuint64 kNanosecondsPerSecond = 1000000000;
constexpr qvuint64 kNanosecondsPerMillisecond = 1000000;
// An attachment length up to this bound fits the 32-bit picture size fields, so the casts made
// after the check lose nothing.
constexpr qvuint64 kMaxPictureSize = 0xFFFFFFFEu;

// Ends without a comma because kDLNAInfo_DTS, which GetDLNAInfo may append, begins with one.
const char* const kDLNAInfo =
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_AAC_MULT5,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_HEAAC_L4,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_AC3,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_MPEG1_L3,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_AAC_MULT5,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_HEAAC_L4,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_AC3,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_MPEG1_L3";
const char* const kDLNAInfo_DTS =
    ",video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTS,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTS,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTSE,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTSE,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTSL,"
    "video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTSL,";

// Never fails: an unknown or missing codec ID yields the closing row of nulls, so callers test the
// fields they need and not the reference. A known codec can have a null mQvID too, which means
// that callers treat both cases alike and publish no codec name.
const MKV_CodecDesc& GetCodecDesc(const char* aKind, const MKV_CodecDesc* aTable,
                                  const TrackInfo& aTrack) {
    const char* codec = aTrack.CodecID ? aTrack.CodecID : "";
    QV_LOG_DEBUG("MKVParser: look for %s codec: %s\n", aKind, codec);
    const MKV_CodecDesc* row = aTable;
    for (; row->mMkvID; ++row) {
        if (std::strcmp(row->mMkvID, codec) == 0) {
            QV_LOG_DEBUG("MKVParser: %s codec: %s\n", aKind, row->mDesc);
            return *row;
        }
    }
    QV_LOG_WARNING("MKVParser: Unknown %s codec %s\n", aKind, codec);
    return *row;
}

// Works as GetCodecDesc does. The closing row's null mQvID is what makes ExtractSimpleTagInfo drop
// an unlisted or unnamed tag.
const MKV_TagDesc& GetTagDesc(const MKV_TagDesc* aTable, const SimpleTag& aTag) {
    const char* name = aTag.Name ? aTag.Name : "";
    QV_LOG_DEBUG("MKVParser: look for tag: %s\n", name);
    const MKV_TagDesc* row = aTable;
    for (; row->mMkvID; ++row) {
        if (std::strcmp(row->mMkvID, name) == 0) {
            QV_LOG_DEBUG("MKVParser: match QvTag: %s\n", row->mQvID);
            return *row;
        }
    }
    QV_LOG_WARNING("MKVParser: match not found, ignore\n");
    return *row;
}

void ExtractSegmentInfo(qvMediaInfo* aInfo, qvMediaParserStream& aStream,
                        const SegmentInfo& aSegment) {
    // Held in nanoseconds, as the two divisions below expect.
    qvuint64 duration = aSegment.Duration;
    // Without a Duration element (a live recording, a file written to a
    // pipe) the last block's time stands for it.
    if (duration == 0 && !qvMatroska_TailDuration(aStream, aSegment.TimecodeScale, duration))
        duration = 0;
    // Adding half a unit before the integer division rounds to the nearest second: 1,500,000,000
    // ns gives 2 and 1,499,999,999 ns gives 1. A clip of 0.3 s gives 0, so a later reader of this
    // key must not divide by it unchecked.
    qvuint64 seconds = (duration + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
    aInfo->Set(kqvInfo_Duration, qvClampU32(seconds), true);
    // An unknown duration still writes 0 seconds above but leaves this key out. That keeps it
    // apart from a clip of 0.3 s, which has 0 seconds and 300 milliseconds.
    if (duration != 0)
        aInfo->Set(
            kqvInfo_DurationMs,
            qvClampU32((duration + kNanosecondsPerMillisecond / 2) / kNanosecondsPerMillisecond),
            true);
    if (aSegment.Title) aInfo->Set(kqvInfo_Title, aSegment.Title, true);
}

void ExtractCodecPrivate_AVC(qvMediaInfo* aInfo, const uint8* aData, uint32 aSize) {
    // Asks for at least 12 bytes: the NAL header at offset 8 and the three bytes after it, which
    // in a sequence parameter set are the profile, the constraint flags and the level. This also
    // keeps the read of the NAL header in bounds and the subtraction below from wrapping.
    if (aSize <= kAVCConfig_FirstNALHeader + 3) return;
    if (!qvAVC_IsNALaSPS(aData[kAVCConfig_FirstNALHeader])) return;
    // The pointer steps over the NAL header byte, and the size is all that remains of the private
    // data: a record of 40 bytes is passed on as offset 9 and 31 bytes.
    qvAVC_GetSpsInfo(aInfo, aData + kAVCConfig_FirstNALHeader + 1,
                     aSize - (kAVCConfig_FirstNALHeader + 1), true);
}

// Video keys have no track number, unlike the audio and subtitle keys, so in a file with several
// video tracks each of them writes to the same keys.
void ExtractTrackInfo_Video(qvMediaInfo* aInfo, const TrackInfo& aTrack) {
    const MKV_CodecDesc& codec = GetCodecDesc("video", kVideoCodecList, aTrack);
    if (codec.mQvID) aInfo->Set(kqvInfo_VideoCodec, codec.mQvID, true);
    aInfo->Set(kqvInfo_Width, aTrack.Video.PixelWidth, true);
    aInfo->Set(kqvInfo_Height, aTrack.Video.PixelHeight, true);
    // The default duration is the time of one frame in nanoseconds: 40,000,000 gives 25 frames per
    // second. Zero means that the rate is not known, and the key is then left out.
    if (aTrack.DefaultDuration != 0) {
        double rate = 1000000000.0 / static_cast<double>(aTrack.DefaultDuration);
        aInfo->Set(kqvInfo_VideoFrameRate, static_cast<float>(rate), true);
    }
    // The ratio comes from the display size, because the pixels need not be square: a 720 x 576
    // picture shown at 1024 x 576 gives 1.78, not 1.25. The test also guards the division.
    if (aTrack.Video.DisplayHeight != 0) {
        double ratio = static_cast<double>(aTrack.Video.DisplayWidth) / aTrack.Video.DisplayHeight;
        aInfo->Set(kqvInfo_VideoAspectRatio, static_cast<float>(ratio), true);
    }
    aInfo->Set(kqvInfo_HasVideoTrack, 1, true);
    // Private data is passed on only when its size, its pointer and a reader in the codec row are
    // all there. The reader checks the length for itself.
    if (aTrack.CodecPrivateSize != 0 && aTrack.CodecPrivate && codec.mCodecPrivateExtractor)
        codec.mCodecPrivateExtractor(aInfo, static_cast<const uint8*>(aTrack.CodecPrivate),
                                     aTrack.CodecPrivateSize);
    qvMatroska_WriteVideoFacts(aInfo, aTrack);
}

// The track's ISO 639-2 language: LanguageBCP47 when present (it overrides
// Language), else Language; false for "und".
bool TrackLanguage(const TrackInfo& aTrack, char (&aOut)[4]) {
    const char* tag = aTrack.LanguageBCP47 ? aTrack.LanguageBCP47 : aTrack.Language;
    return qvLanguage_ToISO639_2(tag, static_cast<uint32>(std::strlen(tag)), aOut);
}

// aNumber counts audio tracks from 1, the primary track: its keys are the
// plain ones, the others' the per-track keys.
void ExtractTrackInfo_Audio(qvMediaInfo* aInfo, const TrackInfo& aTrack, uint32 aNumber) {
    const MKV_CodecDesc& codec = GetCodecDesc("audio", kAudioCodecList, aTrack);
    // Codec and subcodec go together: without a published name neither key is written, though the
    // track's rate, channels and language still are.
    if (codec.mQvID) {
        aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioCodec), codec.mQvID, true);
        aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioSubCodec), codec.mQvSubID, true);
    }
    aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioSamplingRate),
               static_cast<uint32>(mkv_TruncFloat(aTrack.Audio.SamplingFreq)), true);
    aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioChannelCount),
               static_cast<uint32>(aTrack.Audio.Channels), true);
    // A depth of 0 means that the file gives none, so the key is left out and no false value is
    // shown.
    if (aTrack.Audio.BitDepth != 0)
        aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioBitsPerSample),
                   static_cast<uint32>(aTrack.Audio.BitDepth), true);
    // Room for a three-letter code and its terminator. The array is not initialised, so it may be
    // read only after TrackLanguage has returned true.
    char language[4];
    if (TrackLanguage(aTrack, language))
        aInfo->Set(qvInfoAudioID(aNumber, kqvInfo_AudioLanguage), language, true);
}

// aNumber counts subtitle tracks from 1 in file order.
void ExtractTrackInfo_Subtitle(qvMediaInfo* aInfo, const TrackInfo& aTrack, uint32 aNumber) {
    const MKV_CodecDesc& codec = GetCodecDesc("subtitle", kSubtitleCodecList, aTrack);
    if (codec.mQvID) aInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_Subtitle), codec.mQvID, true);
    char language[4];
    if (TrackLanguage(aTrack, language))
        aInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_SubtitleLanguage), language, true);
    // Written even when it stays 0, so a track that is neither default nor forced still has its
    // flags key.
    uint32 flags = 0;
    if (aTrack.FlagDefault) flags |= kSubtitleFlag_Default;
    if (aTrack.FlagForced) flags |= kSubtitleFlag_Forced;
    aInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_SubtitleFlags), flags, true);
}

// The index of the audio track a player picks: the first one flagged
// default (FlagDefault is 1 when not stored), else the first audio track;
// the track count when there is none.
uint32 PrimaryAudioTrack(MatroskaFile* aFile, uint32 aTrackCount) {
    // The count is one past the last index and so can stand for "no audio track yet". With video
    // at 0, plain audio at 1 and default audio at 2, this becomes 1, but the loop returns 2.
    uint32 first = aTrackCount;
    for (uint32 i = 0; i < aTrackCount; ++i) {
        const TrackInfo& track = *mkv_GetTrackInfo(aFile, i);
        if (track.Type != kMatroskaTrack_Audio) continue;
        if (track.FlagDefault) return i;
        if (first == aTrackCount) first = i;
    }
    return first;
}

void ExtractSimpleTagInfo(qvMediaInfo* aInfo, const SimpleTag& aTag) {
    const MKV_TagDesc& row = GetTagDesc(kTagMapList, aTag);
    if (!row.mQvID) return;
    const char* value = aTag.Value ? aTag.Value : "";
    // Tested on the target key, not on the tag's name, so any further row mapped to the release
    // date gets the same form. The value "2010" is stored as "2010;;;".
    if (std::strcmp(row.mQvID, kqvInfo_MediaReleasedDateTime) == 0)
        aInfo->Set(row.mQvID, qvCString::Format("%s;;;", value), true);
    else
        aInfo->Set(row.mQvID, value, true);
}

void ExtractTagInfo(qvMediaInfo* aInfo, const Tag& aTag) {
    QV_LOG_DEBUG("MKVParser: Handle %u simple tags\n", aTag.nSimpleTags);
    // A tag with targets describes single parts of the file, such as one track or chapter. Its
    // title or artist must not end up in keys that speak for the whole file.
    if (aTag.nTargets != 0) {
        QV_LOG_DEBUG("MKVParser: Target-specific tags: skip %u simple tags\n", aTag.nSimpleTags);
        return;
    }
    // The tag's level is not looked at here: an ARTIST of any level goes to the creator key. Only
    // ExtractAlbumArtist tells the levels apart.
    for (uint32 i = 0; i < aTag.nSimpleTags; ++i) ExtractSimpleTagInfo(aInfo, aTag.SimpleTags[i]);
}

// True when the attachment's data lies inside the file (a one-byte block: a
// stream of unknown size is asked for the data's last byte alone).
bool IsInsideFile(qvMediaParserStream& aStream, const Attachment& aAttachment) {
    // An empty attachment counts as outside, so it is never reported as a picture.
    if (aAttachment.Length == 0) return false;
    qvBlockCache lastByte(qvStreamWindow(aStream), 1);
    return lastByte.Reaches(aAttachment.Position, aAttachment.Length);
}

void ExtractCoverArt(qvMediaInfo* aInfo, qvMediaParserStream& aStream,
                     const Attachment* aAttachments, uint32 aCount) {
    // The caller makes sure of this; ExtractAttachments skips the call for a file without
    // attachments.
    QV_ASSERT(aCount > 0);
    const Attachment* chosen = nullptr;
    uint32 preference = kNoCoverPreference;
    for (uint32 i = 0; i < aCount; ++i) {
        const Attachment& attachment = aAttachments[i];
        // A file name or MIME type may be missing; it then counts as empty.
        qvCString name = qvCString(attachment.Name).BeforeLast('.').Lower();
        qvCString mime(attachment.MimeType);
        for (uint32 j = 0; theCoverArtName[j]; ++j) {
            // The strict comparison keeps the first of two attachments with the same name and lets
            // a better name replace a worse one. Case and extension are already gone, so
            // "Cover.JPG" matches "cover". A match by name does not depend on the MIME type.
            if (name == theCoverArtName[j] && j < preference) {
                chosen = &attachment;
                preference = j;
            }
        }
        // Fallback to the first JPEG or PNG. The preference is left at its start value on purpose,
        // so that any named cover found later still wins: with photo.png, small_cover.jpg and
        // cover.jpg in this order, each replaces the one before.
        if (!chosen && (mime == "image/jpeg" || mime == "image/png")) chosen = &attachment;
    }
    // The checks apply to the final choice alone; if it fails them, no other attachment is tried
    // and the picture fields stay untouched.
    if (!chosen || chosen->Length > kMaxPictureSize) return;
    if (!IsInsideFile(aStream, *chosen)) {
        QV_LOG_WARNING("MKVParser: cover attachment at %llu (%llu bytes) is not inside the file\n",
                       static_cast<unsigned long long>(chosen->Position),
                       static_cast<unsigned long long>(chosen->Length));
        return;
    }
    // Only the place of the picture is recorded, not its bytes, so whoever shows it has to read
    // them from the media file.
    aInfo->mPictureOffset = chosen->Position;
    aInfo->mPictureSize = static_cast<uint32>(chosen->Length);
    aInfo->mPictureMimeType = qvCString(chosen->MimeType);
}

// Every track's keys; the MIME type by the kinds of track found.
const char* ExtractTracks(qvMediaInfo* aInfo, MatroskaFile* aFile) {
    uint32 trackCount = mkv_GetNumTracks(aFile);
    QV_LOG_DEBUG("MKVParser: Track count = %u\n", trackCount);
    bool hasVideo = false;
    bool hasAudio = false;
    // Needed before the loop, because the number of an audio track ahead of the primary one
    // depends on where the primary one is.
    const uint32 primaryAudio = PrimaryAudioTrack(aFile, trackCount);
    uint32 audioCount = 0;
    uint32 subtitleCount = 0;
    for (uint32 i = 0; i < trackCount; ++i) {
        const TrackInfo& track = *mkv_GetTrackInfo(aFile, i);
        switch (track.Type) {
            case kMatroskaTrack_Audio: {
                // The primary track is number 1; the others follow in file order.
                ++audioCount;
                // Tracks ahead of the primary one move up by one to leave number 1 free, and those
                // behind it keep their own count. With three audio tracks and the second as
                // primary, the numbers are 2, 1 and 3; with the third as primary, they are 2, 3
                // and 1.
                uint32 number =
                    i == primaryAudio ? 1 : (i < primaryAudio ? audioCount + 1 : audioCount);
                // A track beyond the limit gets no keys of its own but is still part of the total
                // written below.
                if (number <= kqvAudioMaxTrack) ExtractTrackInfo_Audio(aInfo, track, number);
                // Written anew for each audio track, so the last write holds the total. A file
                // without audio has no such key.
                aInfo->Set(kqvInfo_AudioTrackCount, static_cast<int>(audioCount), true);
                hasAudio = true;
                break;
            }
            case kMatroskaTrack_Subtitle:
                ++subtitleCount;
                // The audio limit serves for subtitles as well, and here too the total goes on
                // counting past it.
                if (subtitleCount <= kqvAudioMaxTrack)
                    ExtractTrackInfo_Subtitle(aInfo, track, subtitleCount);
                break;
            case kMatroskaTrack_Video:
                ExtractTrackInfo_Video(aInfo, track);
                hasVideo = true;
                break;
            default:
                QV_LOG_WARNING("MKVParser: Matroska track %u unmanaged type: %u\n", i,
                               static_cast<uint32>(track.Type));
                break;
        }
    }
    if (subtitleCount != 0) aInfo->Set(kqvInfo_SubtitleTrackCount, subtitleCount, true);
    // Video decides over audio, and audio over the rest. The subtitle type is also the answer for
    // a file with no tracks or only unmanaged ones.
    return hasVideo   ? kqvMimeType_Video_MKV
           : hasAudio ? kqvMimeType_Audio_MKA
                      : kqvMimeType_Subtitle_MKS;
}

// Gives the first ARTIST that has a value, or null. The text belongs to the tag and is not a copy,
// so it must be used before the file is closed.
const char* ArtistOf(const Tag& aTag) {
    for (uint32 i = 0; i < aTag.nSimpleTags; ++i) {
        const SimpleTag& simple = aTag.SimpleTags[i];
        if (simple.Name && simple.Value && std::strcmp(simple.Name, "ARTIST") == 0)
            return simple.Value;
    }
    return nullptr;
}

// The ARTIST of the album level (TargetTypeValue 50) is the album artist.
// Writers leave out a TargetTypeValue of 50, its default, and a file tagged
// only as a whole has just such a tag: its ARTIST counts as the album's only
// when the value is given, or when another tag names a lower level's ARTIST.
void ExtractAlbumArtist(qvMediaInfo* aInfo, const Tag* aTags, uint32 aCount) {
    const char* album = nullptr;
    bool given = false;
    bool trackArtist = false;
    for (uint32 i = 0; i < aCount; ++i) {
        const Tag& tag = aTags[i];
        const char* artist = ArtistOf(tag);
        if (!artist) continue;
        // Targets do not matter here: an artist given for a single track is just as good a sign
        // that the file separates its levels.
        if (tag.TargetTypeValue < kTargetType_Album && tag.fTargetTypeValueGiven)
            trackArtist = true;
        // The first album-level artist is kept and later ones are ignored. The flag is taken from
        // the same tag, so that both describe one source.
        if (tag.nTargets == 0 && tag.TargetTypeValue == kTargetType_Album && !album) {
            album = artist;
            given = tag.fTargetTypeValueGiven != 0;
        }
    }
    // A lone ARTIST without a level sets album but neither flag, and nothing is written. Add a
    // second tag with the level 30 and its own ARTIST, and trackArtist becomes true, so the first
    // one is written as the album artist.
    if (album && (given || trackArtist)) aInfo->Set(kqvInfo_AlbumArtist, album, true);
}

void ExtractTags(qvMediaInfo* aInfo, MatroskaFile* aFile) {
    Tag* tags = nullptr;
    uint32 tagCount = 0;
    mkv_GetTags(aFile, &tags, &tagCount);
    QV_LOG_DEBUG("MKVParser: Tag count = %u\n", tagCount);
    for (uint32 i = 0; i < tagCount; ++i) ExtractTagInfo(aInfo, tags[i]);
    // Has to follow the loop: an explicit ALBUM_ARTIST tag has been stored by then and takes
    // precedence over the derived one.
    if (aInfo->GetCString(kqvInfo_AlbumArtist, "").IsEmpty())
        ExtractAlbumArtist(aInfo, tags, tagCount);
}

// Every image attachment, and any named as a cover (Matroska attachment
// conventions: those names are front covers); the others are "other".
void ListPictures(qvMediaInfo* aInfo, qvMediaParserStream& aStream, const Attachment* aAttachments,
                  uint32 aCount) {
    // The limit applies to the list in the info object, so attachments that are passed over use up
    // no place in it.
    for (uint32 i = 0; i < aCount && aInfo->GetPictures().size() < qvMediaInfo::kMaxPictures; ++i) {
        const Attachment& attachment = aAttachments[i];
        qvCString name = qvCString(attachment.Name).BeforeLast('.').Lower();
        qvCString mime(attachment.MimeType);
        bool cover = false;
        for (uint32 j = 0; theCoverArtName[j]; ++j) cover = cover || name == theCoverArtName[j];
        // The type must begin with "image/", which is wider than the JPEG and PNG fallback of
        // ExtractCoverArt: a WebP image is listed here but is not chosen as the cover unless its
        // name says so.
        if (!cover && mime.Find("image/") != 0) continue;
        // Unlike in ExtractCoverArt, a bad attachment is skipped and the search goes on with the
        // next.
        if (attachment.Length > kMaxPictureSize || !IsInsideFile(aStream, attachment)) continue;
        qvMediaPicture listed;
        listed.mType = cover ? kPictureType_FrontCover : kPictureType_Other;
        listed.mMimeType = mime;
        listed.mOffset = attachment.Position;
        listed.mSize = static_cast<uint32>(attachment.Length);
        aInfo->AddPicture(listed);
    }
}

void ExtractAttachments(qvMediaInfo* aInfo, qvMediaParserStream& aStream, MatroskaFile* aFile) {
    Attachment* attachments = nullptr;
    uint32 attachmentCount = 0;
    mkv_GetAttachments(aFile, &attachments, &attachmentCount);
    QV_LOG_DEBUG("MKVParser: Attachment count = %u\n", attachmentCount);
    // The guard meets the assertion in ExtractCoverArt; ListPictures needs none, as its loop does
    // not run for a count of 0.
    if (attachmentCount > 0) ExtractCoverArt(aInfo, aStream, attachments, attachmentCount);
    ListPictures(aInfo, aStream, attachments, attachmentCount);
}

bool IsAVC_MKV_Level(uint32 aLevel) {
    for (uint32 level : kAVC_MKV_Levels) {
        if (level == aLevel) return true;
    }
    return false;
}

}  // namespace

MKVParser::MKVParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_MKV, aProperties, true) {}

// Returns a new object that the caller takes over, or null when the file cannot be opened or
// memory runs out. Missing details do not make it fail; their keys are just absent.
qvMediaInfo* MKVParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("MKVParser: starting...\n");
    // Must outlive the opened file, which reads through this adapter's input stream until it is
    // closed.
    qvMatroskaStream input(aStream);
    char error[256];
    MatroskaFile* file = mkv_OpenEx(input.GetInputStream(), 0, 0, error, sizeof error);
    if (!file) {
        QV_LOG_ERROR("MKVParser: Can't parse Matroska stream: %s\n", error);
        return nullptr;
    }
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) {
        mkv_Close(file);
        return nullptr;
    }
    ExtractSegmentInfo(info, aStream, *mkv_GetFileInfo(file));
    info->Set(kqvInfo_MimeType, ExtractTracks(info, file), true);
    ExtractTags(info, file);
    ExtractAttachments(info, aStream, file);
    // The extractors work on pointers obtained from the open file, so it may be closed only after
    // the last of them.
    mkv_Close(file);
    aStream.CompleteMediaInfo(info);
    // Comes last because it reads back the MIME type, the codecs, the level, the duration and the
    // file size, so every step that may set them has to be done.
    AdjustDLNAInfo(info);
    QV_LOG_DEBUG("MKVParser: Done\n");
    return info;
}

// The result tells whether the MIME type is one of the three that ExtractTracks gives, not whether
// a DLNA profile was found. It is false for a null info or a foreign type.
bool MKVParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType, "");
    if (mime == kqvMimeType_Audio_MKA) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem, true);
        return true;
    }
    if (mime == kqvMimeType_Subtitle_MKS) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_Item, true);
        return true;
    }
    if (mime != kqvMimeType_Video_MKV) return false;

    aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem, true);
    qvCString videoCodec = aInfo->GetCString(kqvInfo_VideoCodec, "");
    QV_LOG_DEBUG("MKVParser: VideoCodec = %s\n", videoCodec.CStr());
    // The known profile names are all for AVC, so other video keeps its item class and is done.
    if (videoCodec != kVideoCodec_AVC1) return true;
    // These are the keys without a track number, so the profile follows the primary audio track
    // and takes no account of the others.
    qvCString audioCodec = aInfo->GetCString(kqvInfo_AudioCodec, "");
    uint32 audioSubCodec = aInfo->GetUInt32(kqvInfo_AudioSubCodec, 0);
    for (const MKV_DLNA_PN* row = kMP4_DLNAMapList; row->mQVAudioCodec; ++row) {
        // Both parts must match. The default of 0 for a missing subcodec fits the rows that have
        // none, while a DTSHD track matches only the row of its own kind.
        if (audioCodec != row->mQVAudioCodec || audioSubCodec != row->mQVAudioSubCodec) continue;
        // In 64 bits: a large file of short duration would wrap a 32-bit rate
        // and pass the limit.
        qvuint64 bitRate = 0;
        uint32 duration = aInfo->GetUInt32(kqvInfo_Duration, 0);
        // Size in bytes over whole seconds, times 8: 1,200,000,000 bytes in 600 s make 16,000,000
        // bits per second, which is under the limit of 22020096. The test keeps a duration of 0
        // out of the division.
        if (duration != 0) bitRate = aInfo->GetUInt64(kqvInfo_FileSize, 0) / duration * 8;
        uint32 profile = aInfo->GetUInt32(kqvInfo_VideoProfile, 0);
        uint32 level = aInfo->GetUInt32(kqvInfo_VideoLevel, 0);
        if (!IsAVC_MKV_Level(level)) continue;
        // Other profiles, such as Baseline with 66, match neither branch and get no profile name.
        if (profile == kAVCProfile_Main) {
            if (row->mOverallBitrateLimit >= bitRate)
                aInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + row->mDLNA_PN_MP, true);
        } else if (profile == kAVCProfile_High) {
            aInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + row->mDLNA_PN_HP, true);
        }
    }
    return true;
}

// The reader refuses a file that does not open with the EBML header's ID.
qvProbeScore MKVParser::Probe(qvByteCursor aHead, qvuint64) {
    uint32 id = 0;
    // A head of fewer than four bytes fails the read and scores No. The ID belongs to EBML and not
    // to Matroska alone, so a WebM file scores Yes as well.
    return aHead.BE32(id) && id == kEbmlHeaderId ? kqvProbe_Yes : kqvProbe_No;
}

qvCString MKVParser::GetDLNAInfo() {
    qvCString list(kDLNAInfo);
    // The DTS profiles are announced only from the advanced level upwards. AdjustDLNAInfo does not
    // look at this level and can assign a DTS profile at any setting.
    if (GetSpecsLevel() >= kProperty_Parser_SpecsLevel_Advanced) list += kDLNAInfo_DTS;
    return list;
}
