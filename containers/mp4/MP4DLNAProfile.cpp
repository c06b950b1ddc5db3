// DLNA media format profiles of MP4Parser: decision rules per audio and video
// family, and for DECE CFF files a check of every audio track against the
// CFF audio constraints.
#include <cstring>

#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"

namespace {

// One permitted audio format: a track fits when codec and sub codec are equal, channels and rate
// are within the limits, and the sampling rate is 48000 or the alternate one. mMandatory marks the
// formats of which a CFF file must have at least one track.
struct cff_audio_constraints {
    const char* mCodec;
    uint32 mSubCodec;
    uint32 mMaxChannel;
    uint32 mMaxBitate;  // units of 1024 bit/s
    uint32 mAlternateSampleRate;
    bool mMandatory;
};

// Order matters, since MatchCFFAudio takes the first row that fits. The stereo AAC rows come
// before the six-channel ones so that a small AAC track is counted as mandatory; the other way
// round, the wider row would catch it and the mark would be lost.
constexpr cff_audio_constraints kCFFAudioConstaints_HD[] = {
    {"AAC_LC", 0, 2, 192, 48000, true},   {"AAC", 0, 2, 192, 48000, true},
    {"AAC_LC", 0, 6, 960, 48000, false},  {"AAC", 0, 6, 960, 48000, false},
    {"HE_AAC", 0, 6, 960, 48000, false},  {"HE_AAC_V2", 0, 6, 960, 48000, false},
    {"AC3", 0, 6, 640, 48000, false},     {"AC3+", 0, 8, 3024, 48000, false},
    {"DTSHD", 3, 6, 1536, 48000, false},  {"DTS", 0, 6, 1536, 96000, false},
    {"DTS", 0, 7, 1536, 48000, false},    {"DTSHD", 1, 8, 6123, 96000, false},
    {"DTSHD", 2, 8, 24576, 96000, false}, {nullptr, 0, 0, 0, 0, false},
};

// Tighter than the HD table: no more than six channels, no sampling rate but 48000, and no row for
// "DTSHD" with sub codec 2.
constexpr cff_audio_constraints kCFFAudioConstaints_SD[] = {
    {"AAC_LC", 0, 2, 192, 48000, true},  {"AAC", 0, 2, 192, 48000, true},
    {"AAC_LC", 0, 6, 960, 48000, false}, {"AAC", 0, 6, 960, 48000, false},
    {"HE_AAC", 0, 6, 960, 48000, false}, {"HE_AAC_V2", 0, 6, 960, 48000, false},
    {"AC3", 0, 6, 640, 48000, false},    {"AC3+", 0, 6, 3024, 48000, false},
    {"DTSHD", 3, 6, 1536, 48000, false}, {"DTS", 0, 6, 1536, 48000, false},
    {"DTSHD", 1, 6, 3018, 48000, false}, {nullptr, 0, 0, 0, 0, false},
};

constexpr const char* kCFFProfile = "vnd.dece.mp4";
// A file with more audio tracks than this gets no CFF profile.
constexpr uint32 kCFFMaxAudioTracks = 32;

constexpr uint32 kAacRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// The last entry must stay last: kAacAudioCodecs drops it by counting one less. New codecs go in
// front of it.
constexpr const char* sAacLikeCodecs[] = {"AAC_LC", "AAC", "AAC_LTP", "HE_AAC", "HE_AAC_V2", ""};
// The audio rules' AAC branch: the AAC-like codecs, without the empty name
// (a video file without audio) that the video rules admit.
constexpr size_t kAacAudioCodecs = sizeof sAacLikeCodecs / sizeof sAacLikeCodecs[0] - 1;

bool IsOneOf(const qvCString& aText, const char* const* aList, size_t aCount) {
    for (size_t i = 0; i < aCount; ++i) {
        if (aText == aList[i]) return true;
    }
    return false;
}

bool IsHeAac(const qvCString& aCodec) {
    return aCodec == "HE_AAC" || aCodec == "HE_AAC_V2";
}

// CFF rates count units of 1024 bit/s. The variable-rate mark holds no rate
// to compare and passes as unknown.
uint32 CffUnits(uint32 aBitRate) {
    // The shift divides by 1024 and drops the rest: 196608 bit/s gives 192, which just fits a 192
    // row, and 197632 gives 193, which does not.
    return aBitRate == kqvBitRate_Variable ? 0 : aBitRate >> 10;
}

// Thousands of bits per second, rounded down, unlike the units of 1024 in CffUnits. A missing key
// gives 0, which the rules read as a low or unknown rate.
uint32 Kbps(const qvMediaInfo* anInfo, const char* aKey) {
    return anInfo->GetUInt32(aKey, 0) / 1000;
}

// Pairs a profile with its own MIME type, for entries whose type carries parameters; the plain
// name lists get theirs from GetDLNAInfo.
struct qvProfileEntry {
    const char* mMime;
    const char* mProfile;
};

// The tables down to sCFFEntries feed GetDLNAInfo alone. The rules below spell out the names they
// return, so a new profile has to be added in both places.
constexpr const char* sAudioProfiles[] = {"HEAAC_MULT5_ISO", "HEAAC_L3_ADTS", "HEAAC_L2_ISO",
                                          "AAC_ISO_320", "AAC_ISO"};
constexpr const char* sVideoProfiles[] = {"AVC_MP4_BL_CIF15_AAC_520", "AVC_MP4_BL_CIF30_AAC_940",
                                          "MPEG4_H263_MP4_P0_L10_AAC", "MPEG4_P2_MP4_SP_L2_AMR"};
constexpr const char* sDTSProfiles[] = {"AVC_MP4_BL_DTS",    "AVC_MP4_BL_DTSHD",
                                        "AVC_MP4_MP_SD_DTS", "AVC_MP4_MP_SD_DTSHD",
                                        "AVC_MP4_HP_HD_DTS", "AVC_MP4_HP_HD_DTSHD"};
constexpr const char* sCVP2Profiles[] = {"AVC_MP4_MP_SD", "AVC_MP4_HP_HD"};
constexpr const char* sAdvancedProfiles[] = {
    "AVC_MP4_MP_HD_720p_AAC",      "AVC_MP4_MP_HD_1080i_AAC", "AVC_MP4_MP_SD_AAC_LC",
    "AVC_MP4_MP_SD_AAC_MULT5",     "AVC_MP4_MP_SD_AAC_LTP",   "AVC_MP4_MP_SD_AAC_LTP_MULT5",
    "AVC_MP4_MP_SD_AAC_LTP_MULT7", "AVC_MP4_MP_SD_HEAAC_L2",  "AVC_MP4_HP_HD_AAC",
    "AVC_MP4_HP_HD_AAC_LTP",       "AVC_MP4_HP_HD_HEAAC_L2",  "AVC_MP4_HP_HD_HEAAC_MULT7"};
constexpr qvProfileEntry sCFFEntries[] = {
    {"video/vnd.dece.mp4 sdv1 0", "AVC_CFF_SD"},
    {"video/vnd.dece.mp4 sdv1 1", "AVC_CFF_SD"},
    {"video/vnd.dece.mp4 hdv1 0", "AVC_CFF_HD"},
    {"video/vnd.dece.mp4 hdv1 1", "AVC_CFF_HD"},
};

// Each entry ends with its own comma, so entries can be appended in any order without a separator
// in between.
void AddEntry(qvCString& aList, const char* aMime, const char* aProfile) {
    aList.AppendFormat("%s:%s%s,", aMime, kqvDLNA_ProfilePrefix, aProfile);
}

// The first row for the track's codec that admits its channels, bit rate and
// sampling rate; NULL when none does.
const cff_audio_constraints* MatchCFFAudio(const cff_audio_constraints* aTable,
                                           const qvCString& aCodec, uint32 aSubCodec, uint32 aRate,
                                           uint32 aKbps, uint32 aChannels) {
    for (const cff_audio_constraints* row = aTable; row->mCodec; ++row) {
        if (aCodec != row->mCodec || aSubCodec != row->mSubCodec) continue;
        // The limits include their own value. In the HD table a DTS track with 7 channels at 96000
        // Hz fails the first DTS row on channels and the second on its sampling rate, and so has
        // no match.
        if (row->mMaxChannel >= aChannels && row->mMaxBitate >= aKbps &&
            (aRate == 48000 || aRate == row->mAlternateSampleRate))
            return row;
    }
    return nullptr;
}

}  // namespace

// Hands the info to the rules for its MIME type and stores the profile they return. False means no
// info or no profile; the item class may have been set even then, because the audio and MP4 video
// rules write it before they decide.
bool MP4Parser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    const qvCString mime = aInfo->GetCString(kqvInfo_MimeType, "");
    const char* profile = nullptr;
    if (mime == "audio/mp4" || mime == "audio/3gpp") {
        profile = AdjustDLNAInfoAudio(aInfo);
    } else if (mime == "video/mp4" || mime == "video/3gpp") {
        profile = AdjustDLNAInfoVideoMP4(aInfo);
    } else if (mime.StartsWith((qvCString("video/") + kCFFProfile).CStr()) &&
               GetSpecsLevel() >= kProperty_Parser_SpecsLevel_Advanced) {
        // Takes the second word of the type: "video/vnd.dece.mp4 hdv1 0" is cut to "hdv1 0" and
        // then to "hdv1".
        qvCString word = mime.AfterFirst(' ').BeforeFirst(' ');
        profile = AdjustDLNAInfoVideoCFF(aInfo, word);
    }
    if (!profile) return false;
    aInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + profile);
    return true;
}

// Chooses a profile from codec, channels and bit rate, and returns null when none fits.
const char* MP4Parser::AdjustDLNAInfoAudio(qvMediaInfo* aInfo) {
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    const qvCString codec = aInfo->GetCString(kqvInfo_AudioCodec, "");
    uint32 rate = aInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0);
    uint32 kbps = Kbps(aInfo, kqvInfo_AudioBitRate);
    uint32 channels = aInfo->GetUInt32(kqvInfo_AudioChannelCount, 0);
    // A variable rate says nothing of the peak: rate it as unknown, which gives
    // the general AAC profile, rather than as 4294967 kbit/s, which gives none.
    bool variable = aInfo->GetUInt32(kqvInfo_AudioBitRate, 0) == kqvBitRate_Variable;
    // AMR-NB alone in a 3GPP file has a profile of its own; any other audio
    // that is not AAC has none (a renderer would try to decode it as AAC).
    if (codec == "SAMR")
        return aInfo->GetCString(kqvInfo_MimeType, "") == "audio/3gpp" ? "AMR_3GPP" : nullptr;
    if (!IsOneOf(codec, sAacLikeCodecs, kAacAudioCodecs)) return nullptr;
    // HE-AAC is settled here, before the plain AAC limits. Three or more channels decide without
    // regard to the rate; below that, up to 48 kbit/s is the L2 profile and more is the L3 one.
    if (IsHeAac(codec)) {
        if (channels >= 3) return "HEAAC_MULT5_ISO";
        return kbps <= 48 ? "HEAAC_L2_ISO" : "HEAAC_L3_ADTS";
    }
    // What is unknown or beyond stereo cannot be shown to meet the 320 kbit/s profile, so it gets
    // the general one.
    if (variable || kbps == 0 || channels == 0 || channels > 2) return "AAC_ISO";
    bool knownRate = false;
    for (uint32 known : kAacRates) knownRate = knownRate || known == rate;
    if (!knownRate) return "AAC_ISO";
    // A stereo track at 44100 Hz gets AAC_ISO_320 at 256 kbit/s, AAC_ISO at 400 and nothing at
    // 600.
    if (kbps <= 320) return "AAC_ISO_320";
    if (kbps <= 576) return "AAC_ISO";
    return nullptr;
}

// Splits first by audio codec, then by video codec. The AAC branch returns in any case, so the AMR
// and DTS rules below see other audio only.
const char* MP4Parser::AdjustDLNAInfoVideoMP4(qvMediaInfo* aInfo) {
    aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
    const qvCString audio = aInfo->GetCString(kqvInfo_AudioCodec, "");
    const qvCString video = aInfo->GetCString(kqvInfo_VideoCodec, "");
    uint32 width = aInfo->GetUInt32(kqvInfo_Width, 0);
    uint32 height = aInfo->GetUInt32(kqvInfo_Height, 0);
    uint32 profile = aInfo->GetUInt32(kqvInfo_VideoProfile, 0);
    uint32 level = aInfo->GetUInt32(kqvInfo_VideoLevel, 0);
    uint32 specsLevel = GetSpecsLevel();
    if (IsOneOf(audio, sAacLikeCodecs, sizeof sAacLikeCodecs / sizeof sAacLikeCodecs[0])) {
        uint32 videoKbps = Kbps(aInfo, kqvInfo_VideoBitRate);
        uint32 audioKbps = Kbps(aInfo, kqvInfo_AudioBitRate);
        const char* name = nullptr;
        if (video == kVideoCodec_AVC1) {
            // The bounds lie just above the AVC profile numbers 66 (Baseline), 77 (Main) and 100
            // (High). A missing profile reads as 0 and is handled as Baseline; one above 100, such
            // as 110, gets no name.
            if (profile < 67) {
                name = GetProfileName_AVC_BL_AAC(aInfo, level, width, height, videoKbps, audioKbps,
                                                 specsLevel);
            } else if (profile < 78) {
                name = GetProfileName_AVC_MP_AAC(aInfo, level, width, height, videoKbps, audioKbps,
                                                 specsLevel);
            } else if (profile < 101) {
                name = GetProfileName_AVC_HP_AAC(aInfo, level, width, height, videoKbps, audioKbps,
                                                 specsLevel);
            }
        } else if (video == kVideoCodec_S263 || video == kVideoCodec_H263) {
            name = "MPEG4_H263_MP4_P0_L10_AAC";
        }
        if (specsLevel >= kProperty_Parser_SpecsLevel_Advanced && video == kVideoCodec_MPEG4_VISUAL)
            name = "AVC_MP4_MP_SD_AAC_LC";
        return name;
    }
    if (audio == "SAMR") return "MPEG4_P2_MP4_SP_L2_AMR";
    // The DTS profiles are AVC profiles: without an AVC track the missing
    // profile and level would read as 0 and pass every limit.
    if (video != kVideoCodec_AVC1) return nullptr;
    if (audio == "DTS") return GetDTSVideoProfile(false, width, height, profile, level);
    if (audio == "DTSHD") return GetDTSVideoProfile(true, width, height, profile, level);
    return nullptr;
}

// Has a name for any input: what fits no special case falls back to the CIF15 profile.
const char* MP4Parser::GetProfileName_AVC_BL_AAC(qvMediaInfo*, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps, uint32,
                                                 uint32 aSpecsLevel) {
    // At exactly 352x288, 385 to 768 kbit/s selects CIF30; a lower, higher or unknown rate selects
    // CIF15.
    if (aWidth == 352 && aHeight == 288)
        return aVideoKbps >= 385 && aVideoKbps <= 768 ? "AVC_MP4_BL_CIF30_AAC_940"
                                                      : "AVC_MP4_BL_CIF15_AAC_520";
    // Holds for the CVP2 level alone, not for those above it, and for pictures of at least
    // 640x360.
    if (aSpecsLevel == kProperty_Parser_SpecsLevel_CVP2 && aWidth >= 640 && aHeight >= 360) {
        if (aLevel == 30 && aWidth <= 720 && aHeight <= 576) return "AVC_MP4_MP_SD";
        if (aLevel == 40) return "AVC_MP4_HP_HD";
    }
    return "AVC_MP4_BL_CIF15_AAC_520";
}

// Tries the rules in order: CVP2, then the Advanced profiles, then the European ones for 25 and 50
// frames per second. Input that misses one group falls through to the next, so moving a group
// changes results.
const char* MP4Parser::GetProfileName_AVC_MP_AAC(qvMediaInfo* anInfo, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps, uint32,
                                                 uint32 aSpecsLevel) {
    float fps = anInfo->GetFloat(kqvInfo_VideoFrameRate, 0.0f);
    if (aSpecsLevel == kProperty_Parser_SpecsLevel_CVP2 && aWidth >= 640 && aHeight >= 360) {
        // A 720x576 picture at level 30 is SD. A 1280x720 picture at level 31 fails here and
        // becomes HD on the next line.
        if (aLevel <= 30 && aWidth <= 720 && aHeight <= 576) return "AVC_MP4_MP_SD";
        if (aLevel <= 40) return "AVC_MP4_HP_HD";
    }
    if (aSpecsLevel >= kProperty_Parser_SpecsLevel_Advanced) {
        if (fps == 60.0f || fps == 30.0f) {
            if (aVideoKbps <= 14000 && aLevel == 31 && aHeight <= 720 && aWidth <= 1280)
                return "AVC_MP4_MP_HD_720p_AAC";
            if (aVideoKbps <= 20000 && (aLevel == 32 || aLevel == 40) && aHeight <= 1080 &&
                aWidth <= 1920)
                return "AVC_MP4_MP_HD_1080i_AAC";
        }
        // Within the SD limits the audio codec picks the name. An AAC track of more than six
        // channels has none here and goes on to the frame rate rules.
        if (aLevel == 30 && aVideoKbps <= 10000 && aHeight <= 576 && aWidth <= 720) {
            const qvCString codec = anInfo->GetCString(kqvInfo_AudioCodec, "");
            uint32 channels = anInfo->GetUInt32(kqvInfo_AudioChannelCount, 0);
            if (codec == "AAC_LC") return "AVC_MP4_MP_SD_AAC_LC";
            if (codec == "AAC" && channels <= 6) return "AVC_MP4_MP_SD_AAC_MULT5";
            if (codec == "AAC_LTP") {
                if (channels <= 2) return "AVC_MP4_MP_SD_AAC_LTP";
                return channels >= 7 ? "AVC_MP4_MP_SD_AAC_LTP_MULT7"
                                     : "AVC_MP4_MP_SD_AAC_LTP_MULT5";
            }
            if (IsHeAac(codec)) return "AVC_MP4_MP_SD_HEAAC_L2";
        }
    }
    // A missing frame rate was read as 0 and ends here too.
    if (fps != 50.0f && fps != 25.0f) return nullptr;
    uint32 limit;
    if (aLevel <= 30) {
        limit = 10000;
    } else if (aLevel <= 40) {
        limit = 20000;
    } else {
        return nullptr;
    }
    // The limit in kbit/s depends on the level: at 12000, level 31 stays under 20000 and gives
    // AVC_MP4_EU, while level 30 exceeds 10000 and gives AVC_MP4_HP_HD.
    return aVideoKbps > limit ? "AVC_MP4_HP_HD" : "AVC_MP4_EU";
}

// The frame rate rule comes first, so 25 frames per second at level 40 and 18000 kbit/s is
// AVC_MP4_EU at whatever specs level. Levels other than 30, 31 and 40 fall through to the rules
// below.
const char* MP4Parser::GetProfileName_AVC_HP_AAC(qvMediaInfo* anInfo, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps, uint32,
                                                 uint32 aSpecsLevel) {
    float fps = anInfo->GetFloat(kqvInfo_VideoFrameRate, 0.0f);
    if (fps == 50.0f || fps == 25.0f) {
        if (aLevel == 40) return aVideoKbps > 20000 ? "AVC_MP4_HP_HD" : "AVC_MP4_EU";
        if (aLevel == 30 || aLevel == 31)
            return aVideoKbps > 12500 ? "AVC_MP4_HP_HD" : "AVC_MP4_EU";
    }
    if (aSpecsLevel == kProperty_Parser_SpecsLevel_CVP2) return "AVC_MP4_HP_HD";
    if (aSpecsLevel >= kProperty_Parser_SpecsLevel_Advanced && aVideoKbps <= 20000 &&
        aLevel == 40 && aHeight <= 1080 && aWidth <= 1920) {
        const qvCString codec = anInfo->GetCString(kqvInfo_AudioCodec, "");
        if (codec == "AAC_LC" || codec == "AAC") return "AVC_MP4_HP_HD_AAC";
        if (codec == "AAC_LTP") return "AVC_MP4_HP_HD_AAC_LTP";
        if (IsHeAac(codec))
            return anInfo->GetUInt32(kqvInfo_AudioChannelCount, 0) > 2 ? "AVC_MP4_HP_HD_HEAAC_MULT7"
                                                                       : "AVC_MP4_HP_HD_HEAAC_L2";
    }
    return nullptr;
}

// Tries the smallest class first and returns the first that fits; the wider classes would accept
// the small files too. afHD tells DTS-HD audio from plain DTS and does not affect the limits.
const char* MP4Parser::GetDTSVideoProfile(bool afHD, uint32 aWidth, uint32 aHeight, uint32 aProfile,
                                          uint32 aLevel) {
    if (aWidth <= 416 && aHeight <= 240 && aProfile <= 66 && aLevel <= 20)
        return afHD ? "AVC_MP4_BL_DTSHD" : "AVC_MP4_BL_DTS";
    // Two picture shapes count as SD: 864x480 and 720x576. An 864x576 picture fits neither and is
    // tried as HD.
    bool sd = aLevel <= 30 && aProfile <= 77 &&
              ((aWidth <= 864 && aHeight <= 480) || (aWidth <= 720 && aHeight <= 576));
    if (sd) return afHD ? "AVC_MP4_MP_SD_DTSHD" : "AVC_MP4_MP_SD_DTS";
    if (aWidth <= 1920 && aHeight <= 1080 && aProfile <= 100 && aLevel <= 40)
        return afHD ? "AVC_MP4_HP_HD_DTSHD" : "AVC_MP4_HP_HD_DTS";
    return nullptr;
}

// Grants a profile when the video matches its CFF class exactly, each audio track examined has a
// row in that class's table, and at least one of those rows is mandatory.
const char* MP4Parser::AdjustDLNAInfoVideoCFF(qvMediaInfo* aInfo, const qvCString& aCFFProfile) {
    uint32 profile = aInfo->GetUInt32(kqvInfo_VideoProfile, 0);
    uint32 level = aInfo->GetUInt32(kqvInfo_VideoLevel, 0);
    bool hd;
    // Equality, not an upper limit: "sdv1" needs profile 66 at level 30, and "hdv1" profile 100 at
    // level 40.
    if (aCFFProfile == "sdv1" && profile == 66 && level == 30) {
        hd = false;
    } else if (aCFFProfile == "hdv1" && profile == 100 && level == 40) {
        hd = true;
    } else {
        return nullptr;
    }
    if (aInfo->GetUInt32(kqvInfo_VideoBitRate, 0) > (hd ? 25000000u : 10000000u)) return nullptr;
    uint32 tracks = aInfo->GetUInt32(kqvInfo_AudioTrackCount, 0);
    if (tracks > kCFFMaxAudioTracks) return nullptr;
    // A count up to 32 is accepted, but no more tracks than kqvAudioMaxTrack are looked up.
    if (tracks > kqvAudioMaxTrack) tracks = kqvAudioMaxTrack;
    const cff_audio_constraints* table = hd ? kCFFAudioConstaints_HD : kCFFAudioConstaints_SD;
    bool mandatory = false;
    // Track numbers in the info keys start at 1.
    for (uint32 t = 1; t <= tracks; ++t) {
        uint32 channels = aInfo->GetUInt32(qvInfoAudioID(t, kqvInfo_AudioChannelCount), 0);
        // A missing channel count reads as 0, which would pass every channel limit, so it is
        // refused beforehand.
        if (channels == 0) return nullptr;
        const cff_audio_constraints* row = MatchCFFAudio(
            table, aInfo->GetCString(qvInfoAudioID(t, kqvInfo_AudioCodec), ""),
            aInfo->GetUInt32(qvInfoAudioID(t, kqvInfo_AudioSubCodec), 0),
            aInfo->GetUInt32(qvInfoAudioID(t, kqvInfo_AudioSamplingRate), 0),
            CffUnits(aInfo->GetUInt32(qvInfoAudioID(t, kqvInfo_AudioBitRate), 0)), channels);
        if (!row) return nullptr;
        mandatory = mandatory || row->mMandatory;
    }
    // An HD file with a lone AC3 track ends here, as does one without audio. With a stereo AAC_LC
    // track of 192 units at 48000 Hz beside it, the same file is AVC_CFF_HD.
    if (!mandatory) return nullptr;
    return hd ? "AVC_CFF_HD" : "AVC_CFF_SD";
}

// Lists the profiles this parser can announce at the current specs level. The levels add up:
// Advanced includes what CVP2 adds to the basic list.
qvCString MP4Parser::GetDLNAInfo() {
    qvCString list;
    for (const char* name : sAudioProfiles) {
        AddEntry(list, "audio/mp4", name);
        AddEntry(list, "audio/3gpp", name);
    }
    AddEntry(list, "audio/3gpp", "AMR_3GPP");
    for (const char* name : sVideoProfiles) {
        AddEntry(list, "video/mp4", name);
        AddEntry(list, "video/3gpp", name);
    }
    for (const char* name : sDTSProfiles) AddEntry(list, "audio/mp4", name);
    AddEntry(list, "video/mp4", "AVC_MP4_EU");
    uint32 specsLevel = GetSpecsLevel();
    if (specsLevel >= kProperty_Parser_SpecsLevel_CVP2) {
        for (const char* name : sCVP2Profiles) AddEntry(list, "video/mp4", name);
    }
    if (specsLevel >= kProperty_Parser_SpecsLevel_Advanced) {
        for (const char* name : sAdvancedProfiles) AddEntry(list, "video/mp4", name);
        // Announced from the same level at which AdjustDLNAInfo begins to apply the CFF rules.
        for (const qvProfileEntry& entry : sCFFEntries) AddEntry(list, entry.mMime, entry.mProfile);
    }
    return list;
}
