#include "containers/mp4/MP4Parser.h"

#include <cstring>
#include <memory>
#include <new>

#include "containers/isobmff/qvIsoFile.h"
#include "containers/isobmff/qvIsoFragments.h"
#include "containers/isobmff/qvIsoVideoBoxes.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

// Counts the live parsers in the process, so that the library is started with the first and shut
// down with the last.
std::atomic<int> MP4Parser::mInitializeBento4(0);

namespace {

constexpr const char* kProfile_MP4 = "mp4";
constexpr const char* kProfile_3GPP = "3gpp";
constexpr const char* kProfile_DECE = "vnd.dece.mp4";

// Descriptors with this object type have their decoder info parsed as an audio configuration;
// others skip that step.
constexpr uint8 kObjectType_Mpeg4Audio = 0x40;
// The highest core rate of a mono AudioSpecificConfig taken for HE-AAC v2.
constexpr uint32 kMaxImplicitPsCoreRate = 24000;

// Ties a file brand to the MIME subtype reported for it. Rows with mfAdvancedOnly count only from
// the advanced specs level upwards.
struct qvBrandProfile {
    uint32 mBrand;
    const char* mProfile;
    bool mfAdvancedOnly;
};

// A brand that is not listed gives no profile, and Parse returns null for a file none of whose
// brands gives one. Adding a row therefore widens the set of files accepted.
constexpr qvBrandProfile sBrandProfiles[] = {
    {qvIsoFourCC("M4A "), kProfile_MP4, false},
    {qvIsoFourCC("isom"), kProfile_MP4, false},
    {qvIsoFourCC("mp41"), kProfile_MP4, false},
    {qvIsoFourCC("mp42"), kProfile_MP4, false},
    {qvIsoFourCC("qt  "), kProfile_MP4, false},
    {qvIsoFourCC("3g2a"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp1"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp2"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp3"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp4"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp5"), kProfile_3GPP, false},
    // 3GPP Release 6 to 9 (TS 26.244 5.4.3) and Smooth Streaming's fragmented files.
    {qvIsoFourCC("3gp6"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp7"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp8"), kProfile_3GPP, false},
    {qvIsoFourCC("3gp9"), kProfile_3GPP, false},
    {qvIsoFourCC("3gr6"), kProfile_3GPP, false},
    {qvIsoFourCC("3gs6"), kProfile_3GPP, false},
    {qvIsoFourCC("3ge6"), kProfile_3GPP, false},
    {qvIsoFourCC("3gg6"), kProfile_3GPP, false},
    {qvIsoFourCC("isml"), kProfile_MP4, false},
    {qvIsoFourCC("piff"), kProfile_MP4, false},
    {qvIsoFourCC("iso1"), kProfile_DECE, true},
    {qvIsoFourCC("iso2"), kProfile_DECE, true},
    {qvIsoFourCC("iso3"), kProfile_DECE, true},
    {qvIsoFourCC("iso4"), kProfile_DECE, true},
    {qvIsoFourCC("iso5"), kProfile_DECE, true},
    {qvIsoFourCC("iso6"), kProfile_DECE, true},
};

struct qvVideoCoding {
    const char* mCoding;
    const char* mCodec;
};

constexpr qvVideoCoding sVideoCodings[] = {
    {"avc1", kVideoCodec_AVC1},
    {"s263", kVideoCodec_S263},
    {"h263", kVideoCodec_H263},
    {"mp4v", kVideoCodec_MPEG4_VISUAL},
    // Names only, no profile follows: HEVC (ISO/IEC 14496-15 8.4.1) and AV1
    // (AV1 Codec ISO Media File Format Binding 2.2).
    {"hvc1", "HEVC"},
    {"hev1", "HEVC"},
    {"av01", "AV1"},
    {"vp09", "VP9"},  // VP Codec ISO Media File Format Binding
};

struct qvAudioObjectCodec {
    uint8 mObjectType;
    const char* mCodec;
};

constexpr qvAudioObjectCodec sAudioObjectCodecs[] = {
    {1, "AAC"}, {2, "AAC_LC"}, {3, "AAC"}, {4, "AAC_LTP"}, {5, "HE_AAC"},
};

constexpr MP4_AudioCodecDesc kMP4AudioCodec_UNKNOWN = {"UNKNOWN", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_SAMR = {"SAMR", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_DTS = {"DTS", 0};
// The three rows from here share one codec name, so the second value alone tells them apart: 1 for
// "dtsh", 2 for "dtsl" and 3 for "dtse". It is reported as the sub codec.
constexpr MP4_AudioCodecDesc kMP4AudioCodec_DTSHD = {"DTSHD", 1};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_DTSL = {"DTSHD", 2};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_DTSE = {"DTSHD", 3};
// Names only, written as the other parsers write them for the same codec.
constexpr MP4_AudioCodecDesc kMP4AudioCodec_ALAC = {"ALAC", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_PCM = {"PCM", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_AC3 = {"AC3", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_EAC3 = {"AC3+", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_OPUS = {"OPUS", 0};
constexpr MP4_AudioCodecDesc kMP4AudioCodec_FLAC = {"FLAC", 0};

struct qvAudioCoding {
    const char* mCoding;
    const MP4_AudioCodecDesc* mDesc;
};

// "mp4a" has no row: its codec has to come from the elementary stream descriptor in
// ExtractMpegInfo, which runs before this table is consulted.
constexpr qvAudioCoding sAudioCodings[] = {
    {"samr", &kMP4AudioCodec_SAMR},
    {"dtsc", &kMP4AudioCodec_DTS},
    {"dtsh", &kMP4AudioCodec_DTSHD},
    {"dtsl", &kMP4AudioCodec_DTSL},
    {"dtse", &kMP4AudioCodec_DTSE},
    // Apple Lossless; QuickTime PCM: "lpcm" (any layout), big- and
    // little-endian 16-bit "twos"/"sowt", 24-bit "in24", float "fl32".
    {"alac", &kMP4AudioCodec_ALAC},
    {"lpcm", &kMP4AudioCodec_PCM},
    {"twos", &kMP4AudioCodec_PCM},
    {"sowt", &kMP4AudioCodec_PCM},
    {"in24", &kMP4AudioCodec_PCM},
    {"fl32", &kMP4AudioCodec_PCM},
    // ETSI TS 102 366 Annex F, Opus in ISO BMFF 4.3, FLAC in ISO BMFF 3.3.
    {"ac-3", &kMP4AudioCodec_AC3},
    {"ec-3", &kMP4AudioCodec_EAC3},
    {"Opus", &kMP4AudioCodec_OPUS},
    {"fLaC", &kMP4AudioCodec_FLAC},
};

// MPEG audio carried in "mp4a", by the descriptor's object type
// (ISO/IEC 14496-1 Table 5): MPEG-2 part 3 and MPEG-1 audio.
constexpr uint8 kMpegAudioObjectTypes[] = {0x69, 0x6B};

// Returns a reference to a constant with static lifetime. An unlisted coding gives the UNKNOWN
// row, so the caller has no null case to handle.
const MP4_AudioCodecDesc& AudioCodingToDesc(const qvCString& aCoding) {
    for (const qvAudioCoding& row : sAudioCodings) {
        if (aCoding == row.mCoding) return *row.mDesc;
    }
    QV_LOG_WARNING("MP4Parser: Unknown audio codec (aCoding=%s)\n", aCoding.CStr());
    return kMP4AudioCodec_UNKNOWN;
}

// The key of audio track aTrack, or of the video track when aTrack is 0.
const char* TrackKey(uint32 aTrack, const char* anAudioKey, const char* aVideoKey) {
    return aTrack ? qvInfoAudioID(aTrack, anAudioKey) : aVideoKey;
}

bool IsEmptyKey(const qvMediaInfo* anInfo, const char* aKey) {
    return anInfo->GetCString(aKey, "").IsEmpty();
}

// Bit rate from the bytes of all samples over the track's whole seconds.
void SetBitRateFromSamples(qvMediaInfo* anInfo, const char* aKey, const qvIsoTrack& aTrack) {
    // Fractions of a second are dropped, so 10,900 ms counts as 10 s and a track shorter than one
    // second gets the rate 0 below instead of a division by zero.
    qvuint64 seconds = aTrack.GetDurationMs() / 1000;
    if (seconds == 0) {
        anInfo->Set(aKey, 0u);
        return;
    }
    // Divides before multiplying: 1,000,000 bytes over 10 s are 100,000 bytes per second, hence
    // 800,000 bits per second. The product saturates instead of wrapping.
    anInfo->Set(aKey, qvSatMul64(aTrack.GetTotalSampleSize() / seconds, 8));
}

// The major brand has first say. The compatible brands are then tried in file order until one
// gives a profile; null means none did.
const char* SystemProfileOfFile(const qvIsoFileType& aType, int aSpecsLevel) {
    const char* profile = MP4Parser::GetSystemPortionProfile(aType.mMajorBrand, aSpecsLevel);
    for (size_t i = 0; !profile && i < aType.mCompatibleBrands.size(); ++i)
        profile = MP4Parser::GetSystemPortionProfile(aType.mCompatibleBrands[i], aSpecsLevel);
    return profile;
}

// Gives the part appended to the MIME type: a space, the profile version as four characters, then
// 1 or 0 for the presence of a "pssh" box. Without an "ainf" box nothing is appended.
qvCString DeceSuffix(const qvIsoMovie& aMovie) {
    if (!aMovie.HasAinf()) return qvCString();
    qvCString suffix(" ");
    suffix += qvIsoFourCCText(aMovie.GetAinfProfileVersion());
    suffix += aMovie.HasPssh() ? " 1" : " 0";
    return suffix;
}

// The channels of an MPEG-4 audio configuration, 0 when it names none. ISO
// files carry a fixed 2 in the sample entry whatever the stream holds
// (ISO/IEC 14496-14): the configuration is what the decoder follows.
uint32 Mpeg4AudioChannelCount(const qvIsoSampleDescription& aDesc) {
    // Returning 0 on another object type, an absent configuration or a failed parse lets
    // ExtractSampleInfo fall back to the sample entry's own count.
    qvIsoAudioDecoderConfig config;
    if (aDesc.mObjectTypeId != kObjectType_Mpeg4Audio || !aDesc.mDecoderInfoSize ||
        !config.Parse(aDesc.mDecoderInfo, aDesc.mDecoderInfoSize))
        return 0;
    // The mask keeps the table index within 0 to 15 whatever value was parsed.
    return AAC_ChannelCount[config.mChannelConfiguration & 15];
}

// Bit rates of an MPEG-4 elementary stream descriptor; for MPEG-4 audio the
// codec from the audio object type and the SBR / PS signalling.
void ExtractMpegInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack,
                     const qvIsoSampleDescription& aDesc, uint32 anAudioTrack,
                     const char* aMediaType) {
    const char* rateKey = TrackKey(anAudioTrack, kqvInfo_AudioBitRate, kqvInfo_VideoBitRate);
    anInfo->Set(rateKey, aDesc.mAvgBitrate);
    anInfo->Set(TrackKey(anAudioTrack, kqvInfo_AudioMaxBitRate, kqvInfo_VideoMaxBitRate),
                aDesc.mMaxBitrate);
    if (aDesc.mAvgBitrate == 0 && aTrack.HasSampleTable())
        SetBitRateFromSamples(anInfo, rateKey, aTrack);
    if (!anAudioTrack) return;
    const char* codecKey = qvInfoAudioID(anAudioTrack, kqvInfo_AudioCodec);
    for (uint8 type : kMpegAudioObjectTypes) {
        if (aDesc.mObjectTypeId == type) anInfo->Set(codecKey, "MP3");
    }
    if (aDesc.mObjectTypeId != kObjectType_Mpeg4Audio) return;
    anInfo->Set(codecKey, MP4Parser::MP4AToAudioCodec(aDesc.GetMpeg4AudioObjectType()));
    qvIsoAudioDecoderConfig config;
    if (!aDesc.mDecoderInfoSize || !config.Parse(aDesc.mDecoderInfo, aDesc.mDecoderInfoSize))
        return;
    if (config.mExtension.mObjectType) {
        if (config.mExtension.mfSbrPresent) {
            anInfo->Set(codecKey, "HE_AAC");
        } else if (aDesc.mAvgBitrate != aDesc.mMaxBitrate) {
            anInfo->Set(rateKey, kqvBitRate_Variable);
        }
        if (config.mExtension.mfPsPresent) anInfo->Set(codecKey, "HE_AAC_V2");
    }
    // Implicitly signalled HE-AAC v2 shows its mono core at half the output
    // rate, so at 24 kHz or below; mono at a higher rate is plain mono.
    if (config.mChannelConfiguration == qvIsoAudioDecoderConfig::CHANNEL_CONFIG_MONO &&
        config.mSamplingFrequency <= kMaxImplicitPsCoreRate &&
        std::strcmp(aMediaType, kProfile_3GPP) != 0)
        anInfo->Set(codecKey, "HE_AAC_V2");
}

// The first-track keys of an audio track, each with per-track forms.
constexpr const char* kAudioTrackKeys[] = {kqvInfo_AudioCodec,        kqvInfo_AudioBitRate,
                                           kqvInfo_AudioMaxBitRate,   kqvInfo_AudioEstimatedBitRate,
                                           kqvInfo_AudioChannelCount, kqvInfo_AudioBitsPerSample,
                                           kqvInfo_AudioSamplingRate, kqvInfo_AudioFormatTag,
                                           kqvInfo_AudioSubCodec,     kqvInfo_AudioLanguage};

// Makes audio track aTrack the first (the plain keys), tracks 1 to aTrack - 1
// moving one number up, so that the others keep their order.
void PromoteAudioTrack(qvMediaInfo* anInfo, uint32 aTrack) {
    if (aTrack <= 1 || aTrack > kqvAudioMaxTrack) return;
    const std::vector<qvMediaInfo::Entry> entries = anInfo->GetEntries();
    for (const char* key : kAudioTrackKeys) {
        const qvMediaInfo::Entry* moved[kqvAudioMaxTrack + 1] = {};
        for (uint32 track = 1; track <= aTrack; ++track) {
            const char* trackKey = qvInfoAudioID(track, key);
            for (const qvMediaInfo::Entry& entry : entries) {
                if (std::strcmp(entry.mKey, trackKey) == 0) moved[track] = &entry;
            }
            anInfo->Remove(trackKey);
        }
        for (uint32 track = 1; track <= aTrack; ++track) {
            const qvMediaInfo::Entry* entry = moved[track];
            if (!entry) continue;
            const char* to = qvInfoAudioID(track == aTrack ? 1 : track + 1, key);
            switch (entry->mType) {
                case qvMediaInfo::kType_Int:
                    anInfo->Set(to, static_cast<int>(entry->mInt));
                    break;
                case qvMediaInfo::kType_UInt32:
                    anInfo->Set(to, entry->mUInt32);
                    break;
                case qvMediaInfo::kType_Float:
                    anInfo->Set(to, entry->mFloat);
                    break;
                case qvMediaInfo::kType_UInt64:
                    anInfo->Set(to, entry->mUInt64);
                    break;
                case qvMediaInfo::kType_String:
                    anInfo->Set(to, entry->mString);
                    break;
            }
        }
    }
}

// Subtitle sample entries and their names (3GPP TS 26.245 timed text,
// ISO/IEC 14496-30 WebVTT and TTML).
struct qvSubtitleCoding {
    uint32 mFormat;
    const char* mCodec;
};
constexpr qvSubtitleCoding sSubtitleCodings[] = {
    {qvIsoFourCC("tx3g"), "TX3G"},
    {qvIsoFourCC("wvtt"), "WEBVTT"},
    {qvIsoFourCC("stpp"), "TTML"},
};

const char* SubtitleCodec(const qvIsoTrack& aTrack) {
    const qvIsoSampleDescription* desc = aTrack.GetSampleDescription(0);
    if (!desc) return nullptr;
    for (const qvSubtitleCoding& row : sSubtitleCodings) {
        if (row.mFormat == desc->mFormat) return row.mCodec;
    }
    return nullptr;
}

// A subtitle track of a known coding: its codec, language and default flag
// (the track header's enabled flag) as subtitle track aNumber. Text tracks of
// other codings (QuickTime chapter lists) are no subtitles.
bool ExtractSubtitleTrack(qvMediaInfo* anInfo, const qvIsoTrack& aTrack, uint32 aNumber) {
    const char* codec = SubtitleCodec(aTrack);
    if (!codec) return false;
    if (aNumber > kqvAudioMaxTrack) return true;
    anInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_Subtitle), codec);
    if (aTrack.GetLanguage()[0])
        anInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_SubtitleLanguage), aTrack.GetLanguage());
    anInfo->Set(qvInfoSubtitleID(aNumber, kqvInfo_SubtitleFlags),
                aTrack.IsEnabled() ? static_cast<uint32>(kSubtitleFlag_Default) : 0u);
    return true;
}

void ExtractAvcInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack,
                    const qvIsoSampleDescription& aDesc, bool afVideo) {
    if (aTrack.HasSampleTable()) SetBitRateFromSamples(anInfo, kqvInfo_VideoBitRate, aTrack);
    // Works in thousandths of a frame and adds 500 to round: 300 samples in 10,010 ms give 29,970,
    // then 30,470 / 1000 = 30. This replaces the fractional 29.97 that ExtractTrackInfo stored. A
    // duration of 0 leaves the frame rate untouched.
    qvuint64 ms = aTrack.GetDurationMs();
    if (ms) {
        // Rounded whole frames per second, without overflow for any count.
        qvuint64 rate =
            (static_cast<qvuint64>(aTrack.GetSampleCount()) * 1000000u / ms + 500u) / 1000u;
        anInfo->Set(kqvInfo_VideoFrameRate,
                    static_cast<int>(rate > 0x7FFFFFFF ? 0x7FFFFFFF : rate));
    }
    anInfo->Set(kqvInfo_VideoProfile, static_cast<uint32>(aDesc.mAvcProfile));
    anInfo->Set(kqvInfo_VideoLevel, static_cast<uint32>(aDesc.mAvcLevel));
    // Profiles 66 to 77 get their codec here whatever the sample entry code is. For others the key
    // stays as it was, and ExtractSampleInfo looks the code up if it is empty.
    if (afVideo && aDesc.mAvcProfile >= 66 && aDesc.mAvcProfile <= 77)
        anInfo->Set(kqvInfo_VideoCodec, kVideoCodec_AVC1);
}

// Writes a fragmented movie's duration (defined beside the fragment walk):
// the track whose samples lie in its fragments, or none.
template <typename WalkFragments>
const qvIsoTrack* SetFragmentedDuration(qvMediaInfo* anInfo, const qvIsoMovie& aMovie,
                                        qvIsoFragmentTotals& aTotals, WalkFragments aWalk);

}  // namespace

MP4Parser::MP4Parser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_MPG4, aProperties, true) {
    // fetch_add returns the count before the increment, so the test holds for the parser that
    // raises it from 0 to 1.
    if (mInitializeBento4.fetch_add(1) + 1 == 1) qvIso_Initialize();
}

MP4Parser::~MP4Parser() {
    // fetch_sub returns the count before the decrement, so 1 means that this was the last live
    // parser.
    if (mInitializeBento4.fetch_sub(1) == 1) qvIso_Terminate();
}

// Null stands both for an unlisted brand and for an advanced-only one below that level. With
// "iso6" as major brand at a lower level, SystemProfileOfFile therefore moves on, and a compatible
// "isom" still gives "mp4".
const char* MP4Parser::GetSystemPortionProfile(uint32 anID, int aSpecsLevel) {
    for (const qvBrandProfile& row : sBrandProfiles) {
        if (row.mBrand != anID) continue;
        if (row.mfAdvancedOnly && aSpecsLevel < kProperty_Parser_SpecsLevel_Advanced)
            return nullptr;
        return row.mProfile;
    }
    return nullptr;
}

// A null coding matches no row and is reported as unknown.
const char* MP4Parser::VideoCodingToVideoCodec(const char* aCoding) {
    for (const qvVideoCoding& row : sVideoCodings) {
        if (aCoding && std::strcmp(aCoding, row.mCoding) == 0) return row.mCodec;
    }
    QV_LOG_WARNING("MP4Parser: Unknown video codec (aCoding=%s)\n", aCoding ? aCoding : "");
    return kVideoCodec_UNKNOWN;
}

const char* MP4Parser::MP4AToAudioCodec(uint8 anObjectType) {
    for (const qvAudioObjectCodec& row : sAudioObjectCodecs) {
        if (row.mObjectType == anObjectType) return row.mCodec;
    }
    QV_LOG_WARNING("MP4Parser: Unknown mp4 audio codec (Mpeg4AudioObjectType=%s)\n",
                   qvIsoAudioObjectTypeName(anObjectType));
    return "UNKNOWN";
}

// The walk refuses a file whose first box header is no box header; "ftyp"
// first is the signature (ISO/IEC 14496-12 4.3 asks for it as early as
// possible), anything else needs the walk.
qvProbeScore MP4Parser::Probe(qvByteCursor aHead, qvuint64) {
    // The head holds the bytes the walk decodes its first header from.
    qvIsoBoxHeader header;
    if (!qvIsoDecodeBoxHeader(aHead, header) || !qvIsoIsPlausibleType(header.mType))
        return kqvProbe_No;
    // The score does not bind Parse, which still returns null when it finds no movie, no file type
    // or no usable brand.
    return header.mType == qvIsoFourCC("ftyp") ? kqvProbe_Yes : kqvProbe_Maybe;
}

qvMediaInfo* MP4Parser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("MP4Parser: starting...\n");
    qvIsoFile file{qvStreamWindow(aStream)};
    file.Open(true);
    const qvIsoMovie* movie = file.GetMovie();
    const qvIsoFileType* fileType = file.GetFileType();
    if (!movie || !fileType) return nullptr;
    const char* mediaType = SystemProfileOfFile(*fileType, static_cast<int>(GetSpecsLevel()));
    if (!mediaType) return nullptr;

    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    // The track whose samples come from its fragments, and what they hold.
    const qvIsoTrack* fragmented = nullptr;
    qvIsoFragmentTotals fragments;
    if (!movie->HasFragments()) {
        info->Set(kqvInfo_Duration, qvClampU32(movie->GetDurationMs() / 1000));
        if (movie->GetTimeScale() != 0)
            info->Set(kqvInfo_DurationMs,
                      qvMillisecondsOf(movie->GetDuration(), movie->GetTimeScale()));
    } else {
        fragmented = SetFragmentedDuration(
            info, *movie, fragments, [&](const qvIsoTrack& aTrack, qvIsoFragmentTotals& aTotals) {
                return ExtractFragmentedDuration(file, aTrack, aTotals);
            });
    }

    uint32 audioTracks = 0;
    bool gotVideo = false;
    // The audio track a player starts with: the first enabled one, else the first.
    uint32 primaryAudio = 0;
    uint32 subtitleTracks = 0;
    for (const qvIsoTrack& track : movie->GetTracks()) {
        if (track.GetType() == qvIsoTrack::TYPE_TEXT &&
            ExtractSubtitleTrack(info, track, subtitleTracks + 1))
            ++subtitleTracks;
        if (&track == fragmented) {
            ExtractTrackInfo(info,
                             track.WithFragmentSamples(fragments.mSamples, fragments.mBytes,
                                                       fragments.mDuration),
                             audioTracks, gotVideo, mediaType);
            continue;
        }
        ExtractTrackInfo(info, track, audioTracks, gotVideo, mediaType);
        if (track.GetType() != qvIsoTrack::TYPE_AUDIO || audioTracks > kqvAudioMaxTrack) continue;
        if (track.GetLanguage()[0])
            info->Set(qvInfoAudioID(audioTracks, kqvInfo_AudioLanguage), track.GetLanguage());
        if (primaryAudio == 0 && track.IsEnabled()) primaryAudio = audioTracks;
    }
    if (info->GetCString(qvInfoAudioID(audioTracks, kqvInfo_AudioCodec), "") == "HE_AAC_V2")
        info->Set(qvInfoAudioID(audioTracks, kqvInfo_AudioChannelCount), 2u);
    PromoteAudioTrack(info, primaryAudio);
    if (subtitleTracks != 0) info->Set(kqvInfo_SubtitleTrackCount, subtitleTracks);

    if (gotVideo) {
        qvCString mime = qvCString("video/") + mediaType;
        if (std::strcmp(mediaType, kProfile_DECE) == 0 &&
            GetSpecsLevel() >= kProperty_Parser_SpecsLevel_Advanced)
            mime += DeceSuffix(*movie);
        info->Set(kqvInfo_MimeType, mime);
    } else if (audioTracks) {
        info->Set(kqvInfo_MimeType, qvCString("audio/") + mediaType);
    }
    if (!movie->GetMetaData().empty()) ExtractMetaDataInfo(info, file);
    AdjustDLNAInfo(info);
    return info;
}

void MP4Parser::ExtractTrackInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack,
                                 uint32& anAudioTrackCount, bool& afGotVideo,
                                 const char* aMediaType) {
    bool video = false;
    switch (aTrack.GetType()) {
        case qvIsoTrack::TYPE_AUDIO:
            ++anAudioTrackCount;
            anInfo->Set(kqvInfo_AudioTrackCount, anAudioTrackCount);
            break;
        case qvIsoTrack::TYPE_VIDEO:
            if (afGotVideo) return;
            anInfo->Set(kqvInfo_HasVideoTrack, 1);
            afGotVideo = video = true;
            break;
        case qvIsoTrack::TYPE_SYSTEM:
            QV_LOG_DEBUG("System\n");
            return;
        case qvIsoTrack::TYPE_HINT:
            QV_LOG_DEBUG("Hint\n");
            return;
        case qvIsoTrack::TYPE_TEXT:
            QV_LOG_DEBUG("Text\n");
            return;
        case qvIsoTrack::TYPE_JPEG:
            QV_LOG_DEBUG("Jpeg\n");
            return;
        default:
            QV_LOG_DEBUG("Unknown [%s]\n", qvIsoFourCCText(aTrack.GetHandlerType()).CStr());
            return;
    }
    if (video) {
        if (aTrack.GetWidth() || aTrack.GetHeight()) {
            anInfo->Set(kqvInfo_Width, aTrack.GetWidth() / 65536u);
            anInfo->Set(kqvInfo_Height, aTrack.GetHeight() / 65536u);
        }
        qvuint64 ms = aTrack.GetDurationMs();
        if (aTrack.GetSampleCount() && ms)
            anInfo->Set(
                kqvInfo_VideoFrameRate,
                static_cast<float>(aTrack.GetSampleCount() * 1000.0 / static_cast<double>(ms)));
    }
    uint32 audioTrack = video ? 0 : anAudioTrackCount;
    for (size_t i = 0; const qvIsoSampleDescription* desc = aTrack.GetSampleDescription(i); ++i)
        ExtractSampleInfo(anInfo, aTrack, *desc, audioTrack, video, aMediaType);
    if (video) qvIsoWriteVideoFacts(anInfo, aTrack);
}

void MP4Parser::ExtractSampleInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack,
                                  const qvIsoSampleDescription& aDesc, uint32 aAudioTrack,
                                  bool afVideo, const char* aMediaType) {
    // A working copy, because a protected description is replaced by the one it wraps.
    qvIsoSampleDescription desc = aDesc;
    // Must come before the format is read: a protected entry carries a wrapper code such as "encv"
    // or "enca", which the codec tables do not list. The scheme is stored first, as the swap
    // discards the wrapper.
    if (desc.GetType() == qvIsoSampleDescription::TYPE_PROTECTED) {
        anInfo->Set(kqvInfo_Protection, qvIsoFourCCText(desc.mSchemeType));
        desc = desc.GetOriginalSampleDescription();
    }
    const qvCString coding = qvIsoFourCCText(desc.mFormat);
    const char* codecKey = qvInfoAudioID(aAudioTrack, kqvInfo_AudioCodec);

    // These two may fill in the codec from the stream's own configuration, so they have to run
    // before the lookups by sample entry code below.
    if (desc.GetType() == qvIsoSampleDescription::TYPE_MPEG) {
        ExtractMpegInfo(anInfo, aTrack, desc, aAudioTrack, aMediaType);
    } else if (desc.GetType() == qvIsoSampleDescription::TYPE_AVC) {
        ExtractAvcInfo(anInfo, aTrack, desc, afVideo);
    }

    if (aAudioTrack) {
        if (desc.mfAudio) {
            // The configuration's count wins over the sample entry's, and 0 means it gave none.
            uint32 channels = Mpeg4AudioChannelCount(desc);
            anInfo->Set(qvInfoAudioID(aAudioTrack, kqvInfo_AudioChannelCount),
                        channels ? channels : static_cast<uint32>(desc.mChannelCount));
            anInfo->Set(qvInfoAudioID(aAudioTrack, kqvInfo_AudioSamplingRate), desc.mSampleRate);
            anInfo->Set(qvInfoAudioID(aAudioTrack, kqvInfo_AudioBitsPerSample),
                        static_cast<uint32>(desc.mSampleSize));
        }
        // Leaves a codec set by ExtractMpegInfo alone, including its "UNKNOWN", which is not
        // empty. The sub codec is written on this path alone.
        if (codecKey && IsEmptyKey(anInfo, codecKey)) {
            const MP4_AudioCodecDesc& row = AudioCodingToDesc(coding);
            anInfo->Set(codecKey, row.mID);
            anInfo->Set(qvInfoAudioID(aAudioTrack, kqvInfo_AudioSubCodec), row.mSubID);
        }
    } else if (afVideo) {
        if (desc.mfVideo) {
            anInfo->Set(kqvInfo_Width, static_cast<uint32>(desc.mWidth));
            anInfo->Set(kqvInfo_Height, static_cast<uint32>(desc.mHeight));
        }
        if (IsEmptyKey(anInfo, kqvInfo_VideoCodec))
            anInfo->Set(kqvInfo_VideoCodec, VideoCodingToVideoCodec(coding.CStr()));
    }
}

// Serves both "trkn" and "disk" entries. 0 means no number, whether the entry is null, too short
// or of another type.
uint16 MP4Parser::ExtractDiscTrackNumber(const qvIsoMetaEntry* anEntry) {
    if (!anEntry) return 0;
    switch (anEntry->mType) {
        case qvIsoMetaEntry::TYPE_BINARY:
            // Bytes 2 and 3 are read next, so both the entry's size and the number of bytes held
            // must reach 4.
            if (anEntry->mSize < 4 || anEntry->mByteCount < 4) return 0;
            // Big-endian: bytes 00 00 00 07 00 0C give track 7, and the total of 12 behind it is
            // not used.
            return static_cast<uint16>((anEntry->mBytes[2] << 8) | anEntry->mBytes[3]);
        case qvIsoMetaEntry::TYPE_INT_08_BE:
        case qvIsoMetaEntry::TYPE_INT_16_BE:
        case qvIsoMetaEntry::TYPE_INT_32_BE:
            return static_cast<uint16>(anEntry->ToInteger() & 0xFFFFu);
        default:
            return 0;
    }
}

// Records where the picture lies in the file and how long it is, without reading it. Types other
// than JPEG and PNG leave the MIME type as it was, and a later "covr" entry replaces the position
// of an earlier one.
void MP4Parser::ExtractCoverArt(qvMediaInfo* anInfo, const qvIsoMetaEntry* anEntry) {
    if (!anEntry || anEntry->mFileOffset == 0 || anEntry->mSize == 0) return;
    anInfo->mPictureOffset = anEntry->mFileOffset;
    anInfo->mPictureSize = anEntry->mSize;
    if (anEntry->mType == qvIsoMetaEntry::TYPE_JPEG) {
        anInfo->mPictureMimeType = "image/jpeg";
    } else if (anEntry->mType == qvIsoMetaEntry::TYPE_PNG) {
        anInfo->mPictureMimeType = "image/png";
    }
}

namespace {

constexpr uint32 kPictureType_FrontCover = 3;

// Every "covr" image; iTunes' cover art is the front cover.
void ListCoverArt(qvMediaInfo* anInfo, const qvIsoMetaEntry& anEntry) {
    if (anEntry.mFileOffset == 0 || anEntry.mSize == 0) return;
    qvMediaPicture listed;
    listed.mType = kPictureType_FrontCover;
    listed.mMimeType = anEntry.mType == qvIsoMetaEntry::TYPE_JPEG  ? "image/jpeg"
                       : anEntry.mType == qvIsoMetaEntry::TYPE_PNG ? "image/png"
                       : anEntry.mType == qvIsoMetaEntry::TYPE_BMP ? "image/bmp"
                       : anEntry.mType == qvIsoMetaEntry::TYPE_GIF ? "image/gif"
                                                                   : "";
    listed.mOffset = anEntry.mFileOffset;
    listed.mSize = anEntry.mSize;
    anInfo->AddPicture(listed);
}

struct qvMetaTextKey {
    uint32 mAtom;
    const char* mKey;
};

constexpr qvMetaTextKey sMetaTextKeys[] = {
    {qvIsoFourCC("\xA9nam"), kqvInfo_Title},
    {qvIsoFourCC("titl"), kqvInfo_Title},
    {qvIsoFourCC("name"), kqvInfo_Title},
    {qvIsoFourCC("\xA9"
                 "ART"),
     kqvInfo_Creator},
    {qvIsoFourCC("auth"), kqvInfo_Creator},
    {qvIsoFourCC("\xA9"
                 "alb"),
     kqvInfo_Album},
    {qvIsoFourCC("albm"), kqvInfo_Album},
    {qvIsoFourCC("\xA9gen"), kqvInfo_Genre},
    {qvIsoFourCC("gnre"), kqvInfo_Genre},
    {qvIsoFourCC("\xA9"
                 "day"),
     kqvInfo_MediaReleasedDateTime},
    {qvIsoFourCC("aART"), kqvInfo_AlbumArtist},
};

}  // namespace

void MP4Parser::ExtractMetaDataInfo(qvMediaInfo* anInfo, const qvIsoFile& aFile) {
    for (const qvIsoMetaEntry& entry : aFile.GetMovie()->GetMetaData()) {
        if (entry.mAtomType == qvIsoFourCC("trkn")) {
            anInfo->SetTrackNumber(ExtractDiscTrackNumber(&entry));
            continue;
        }
        if (entry.mAtomType == qvIsoFourCC("disk")) {
            anInfo->SetDiscNumber(ExtractDiscTrackNumber(&entry));
            continue;
        }
        if (entry.mAtomType == qvIsoFourCC("covr")) {
            ListCoverArt(anInfo, entry);
            ExtractCoverArt(anInfo, &entry);
            continue;
        }
        if (entry.mAtomType == qvIsoFourCC("cpil")) {
            if (entry.ToInteger() != 0) anInfo->Set(kqvInfo_Compilation, 1u);
            continue;
        }
        for (const qvMetaTextKey& row : sMetaTextKeys) {
            if (row.mAtom != entry.mAtomType) continue;
            if (entry.mType != qvIsoMetaEntry::TYPE_STRING_UTF_8) break;
            qvCString text = entry.mText;
            text.ValidateUTF8();
            if (std::strcmp(row.mKey, kqvInfo_MediaReleasedDateTime) == 0) {
                anInfo->Set(row.mKey, qvCString::Format("%s;;;", text.CStr()));
            } else {
                anInfo->Set(row.mKey, text);
            }
            break;
        }
    }
}

namespace {

// The fragment walk's budget: top-level boxes in all (a day of one-second
// fragments is 172,800 boxes), and boxes in a row without a fragment of the
// track, each at most one block read.
constexpr uint32 kMaxFragmentWalkSteps = 1u << 20;
constexpr uint32 kMaxBoxesBetweenFragments = 16;

// The duration of a fragmented movie: from "mehd", or, when it is absent or
// 0 (or the time scale is 0, which makes it meaningless), the first video
// (else audio) track's duration plus its fragments, summed into aTotals by
// aWalk (track, totals) giving whole seconds. The track whose samples all lie
// in its fragments (none when the movie's tables hold them) is returned.
template <typename WalkFragments>
const qvIsoTrack* SetFragmentedDuration(qvMediaInfo* anInfo, const qvIsoMovie& aMovie,
                                        qvIsoFragmentTotals& aTotals, WalkFragments aWalk) {
    qvuint64 seconds = 0;
    uint32 milliseconds = 0;
    if (aMovie.HasMehd() && aMovie.GetTimeScale() != 0) {
        seconds = aMovie.GetMehdDuration() / aMovie.GetTimeScale();
        milliseconds = qvMillisecondsOf(aMovie.GetMehdDuration(), aMovie.GetTimeScale());
    }
    const qvIsoTrack* track = aMovie.GetTrack(qvIsoTrack::TYPE_VIDEO, 0);
    if (!track) track = aMovie.GetTrack(qvIsoTrack::TYPE_AUDIO, 0);
    // A video track whose samples all lie in fragments takes its frame rate
    // and bit rate from them, so they are walked even when "mehd" gives the
    // duration.
    bool fSamplesInFragments =
        track && track->GetType() == qvIsoTrack::TYPE_VIDEO && track->GetSampleCount() == 0;
    if (track && (seconds == 0 || fSamplesInFragments)) {
        uint32 walked = aWalk(*track, aTotals);
        if (seconds == 0) {
            seconds = walked;
            milliseconds =
                qvMillisecondsOf(qvSatAdd64(track->GetMediaDuration(), aTotals.mDuration),
                                 track->GetMediaTimeScale());
        }
    }
    anInfo->Set(kqvInfo_Duration, qvClampU32(seconds));
    if (milliseconds != 0) anInfo->Set(kqvInfo_DurationMs, milliseconds);
    return fSamplesInFragments && aTotals.mSamples != 0 ? track : nullptr;
}

}  // namespace

// Adds up the track's samples over the file's "moof" boxes. The sums go to aTotals, with the
// duration in the track's media time scale, while the return value is the full length in whole
// seconds.
uint32 MP4Parser::ExtractFragmentedDuration(qvIsoFile& aFile, const qvIsoTrack& aTrack,
                                            qvIsoFragmentTotals& aTotals) {
    const qvIsoMovie* movie = aFile.GetMovie();
    qvIsoFragmentDefaults trex;
    // The movie-wide defaults for this track, used for samples whose fragment states no duration
    // or size of its own.
    trex.mDuration = movie->GetDefaultSampleDuration(aTrack.GetId());
    trex.mSize = movie->GetDefaultSampleSize(aTrack.GetId());
    // The walk goes on after the boxes already seen, which end with "moov".
    const std::vector<qvIsoTopLevelBox>& seen = aFile.GetChildren();
    qvuint64 offset = seen.empty() ? 0 : seen.back().mOffset + seen.back().mSize;
    qvIsoTopLevelBox box;
    // Every fragment is read, but a run of boxes that holds none of the
    // track's ends the walk: between fragments stand an mdat and a few small
    // boxes (styp, sidx, emsg, prft, free).
    uint32 sinceFragment = 0;
    for (uint32 step = 0; step < kMaxFragmentWalkSteps && aFile.ReadTopLevelHeader(offset, box);
         ++step) {
        // The 17th box in a row without a fragment of the track ends the walk before its type is
        // looked at, so the next fragment must be among the 16 boxes after the last.
        if (++sinceFragment > kMaxBoxesBetweenFragments) break;
        // Moves on before the type test; otherwise the continue below would read the same header
        // again.
        offset = box.mOffset + box.mSize;
        if (box.mType != qvIsoFourCC("moof")) continue;
        qvIsoBoxBytes moof;
        // A fragment that cannot be read ends the walk, but what was summed up to then is kept.
        if (!aFile.ReadPayload(box, moof)) break;
        // Fresh totals for each fragment, so that mfFound tells whether this very one holds the
        // track. Fragments of other tracks do not reset the count of boxes.
        qvIsoFragmentTotals added;
        qvIsoAddFragment(moof.Cursor(), aTrack.GetId(), trex, added);
        aTotals.mDuration = qvSatAdd64(aTotals.mDuration, added.mDuration);
        aTotals.mSamples = qvSatAdd64(aTotals.mSamples, added.mSamples);
        aTotals.mBytes = qvSatAdd64(aTotals.mBytes, added.mBytes);
        if (added.mfFound) {
            aTotals.mfFound = true;
            sinceFragment = 0;
        }
    }
    uint32 scale = aTrack.GetMediaTimeScale();
    // The totals are already filled at this point, so Parse can still use the sample and byte
    // counts when the time scale is 0.
    if (scale == 0) return 0;
    // The movie box may describe some samples itself, so its media duration is added: 0 plus
    // 2,700,000 at a scale of 90,000 gives 30 seconds.
    return qvClampU32(qvSatAdd64(aTrack.GetMediaDuration(), aTotals.mDuration) / scale);
}
