// The MPEG transport stream's DLNA profile: the record's properties are put
// into the constraint record types, one value per field, and matched against
// the profile lists of the stream's video codec, in table order, for each
// audio track in turn.
#include "mpeg/dlna/qvMPEGTSDLNA.h"

#include <cstring>

#include "frame/qvInfoKeys.h"
#include "mpeg/dlna/qvDLNAProfileConstraints.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvPathName.h"

namespace {

// The record's MIME type has to equal one of these two names exactly. Which one it equals decides
// whether the stream counts as ISO or time-stamped, and the same strings prefix the entries of the
// profile list.
constexpr const char* kMime_ISO = "video/mpeg";
constexpr const char* kMime_TTS = "video/vnd.dlna.mpeg-tts";

// Korean broadcast samples are named by this file-name prefix; they and
// Korean-language tracks are also tried against the Korean profiles.
constexpr const char* kKoreanSamplePrefixes[] = {"O-MP2TS_SK", "O-MP2TS_HK"};
constexpr const char* kKoreanLanguage = "kor";

// A list ends at NULL; none is anywhere near this long, so a list without its
// end is walked no further.
constexpr uint32 kMaxProfilesPerList = 256;

// A level past the last (asserted against) is searched as the last.
uint32 SpecLevelIndex(uint32 aSpecLevel) {
    // The result indexes mLevelStartOffset, so the clamp keeps that read inside the array in
    // builds where the assertion does not stop the program.
    QV_ASSERT(aSpecLevel < kProperty_Parser_SpecsLevel_Count);
    if (aSpecLevel < kProperty_Parser_SpecsLevel_Count) return aSpecLevel;
    return kProperty_Parser_SpecsLevel_Count - 1;
}

uint32 ListLength(const qv_DLNA_profile_constraints_t* const* aList) {
    // The cap is tested before the element is read, so at most entries 0 to 255 are looked at.
    uint32 count = 0;
    while (count < kMaxProfilesPerList && aList[count]) ++count;
    return count;
}

// The list that opens with the Korean profiles (the MPEG-2 list).
bool OpensWithKoreanProfiles(const qv_DLNA_profile_constraints_group_t& aGroup) {
    // This compares the address of the list, not its contents: another array holding the same
    // profiles would get no Korean treatment.
    return aGroup.mConstraints == kDLNAProfileConstraints_TS_MPEG2;
}

const qv_DLNA_profile_constraints_group_t* FindGroup(const qvCString& aVideoCodec) {
    // The table ends at the group whose mConstraints is null. The first group with an equal codec
    // name wins, and the caller must handle null for a codec that has none.
    for (const qv_DLNA_profile_constraints_group_t* group = kDLNAProfileConstraints_TS_All;
         group->mConstraints; ++group) {
        if (aVideoCodec == group->mVideoCodec) return group;
    }
    return nullptr;
}

bool IsKoreanSample(const qvCString& aPath) {
    // Only the file name is tested, so a folder that begins with one of the prefixes does not make
    // a sample Korean.
    const qvCString name = qvPathName(aPath.CStr()).GetFileName();
    for (const char* prefix : kKoreanSamplePrefixes) {
        if (name.StartsWith(prefix)) {
            QV_LOG_DEBUG("MPEGTSParser2: maybe korean: %s\n", name.CStr());
            return true;
        }
    }
    return false;
}

// How the stream is carried, and the name suffix that form takes.
struct qvTransportVariant {
    uint32 mFormat;  // the QV_TS_FORMAT_ bit a profile allows this form by
    const char* mSuffix;
    const char* mExplanation;
};

qvTransportVariant MediaVariant(const qv_DLNA_media_profile_t& aMedia) {
    // ISO is tested first because such a stream carries no time stamps, so mHasZeroTS has a
    // meaning only for the time-stamped MIME type.
    if (aMedia.mIsISOFormat) return {QV_TS_FORMAT_ISO, "_ISO", "without a time stamp field"};
    if (aMedia.mHasZeroTS) return {QV_TS_FORMAT_ZTTS, "", "with zero value timestamp"};
    return {QV_TS_FORMAT_TTS, "_T", "with a valid non-zero timestamp"};
}

// A profile that names no variant is the plain transport stream's, and is
// written without a suffix.
bool AcceptVariant(const qv_DLNA_profile_constraints_t& aProfile,
                   const qv_DLNA_media_profile_t& aMedia, const char** aSuffix) {
    // The suffix is written before the profile is accepted, so after a false return it belongs to
    // no match and must not be used.
    qvTransportVariant variant = MediaVariant(aMedia);
    *aSuffix = variant.mSuffix;
    // This needs its own test ahead of the mask: a profile that names no variant has no ISO bit to
    // find, and its name must drop the "_ISO" suffix.
    if (aMedia.mIsISOFormat && aProfile.mSupportedFormats == QV_TS_FORMAT_NONE) {
        *aSuffix = "";
        return true;
    }
    if (aProfile.mSupportedFormats & variant.mFormat) return true;
    // The stream fits the profile but not in this form: a profile further
    // down the list may allow it, so the walk goes on.
    QV_LOG_DEBUG("MPEGTSParser2: '%s' Unsupported format variant '%s' (%s)\n",
                 aProfile.mProfileBaseName, variant.mSuffix, variant.mExplanation);
    return false;
}

bool qvMPEGTS_BuildMediaSystemProfile(qvMediaInfo* anInfo, qv_DLNA_media_profile_t* aMedia) {
    // A missing rate reads as 0, which the constraint check takes as unknown and lets pass.
    aMedia->mMaxSystemBitRate = anInfo->GetUInt32(kqvInfo_MaxBitRate, 0);
    const qvCString mime = anInfo->GetCString(kqvInfo_MimeType, "");
    if (mime == kMime_TTS) {
        aMedia->mIsISOFormat = false;
        // A missing key also reads as 0, so a time-stamped stream with nothing recorded is handled
        // as the zero time stamp form and gets the unsuffixed name.
        aMedia->mHasZeroTS = anInfo->GetUInt32(kqvInfo_MPEG_TTS_HasTimeStamps, 0) == 0;
        return true;
    }
    if (mime == kMime_ISO) {
        aMedia->mIsISOFormat = true;
        aMedia->mHasZeroTS = false;
        return true;
    }
    QV_LOG_WARNING("MPEGTSParser2: No DLNA profile with MIME type: %s\n", mime.CStr());
    return false;
}

// aResolution receives the media's one resolution row.
void qvMPEGTS_BuildMediaVideoProfile(qvMediaInfo* anInfo, qv_DLNA_video_constraints_t* aVideo,
                                     qv_DLNA_video_res_t* aResolution) {
    aVideo->mProfile = anInfo->GetUInt32(kqvInfo_VideoProfile, 0);
    // The media has one level and one bit rate. Each goes into both ends of its range, so the
    // comparison can test the lower end against the profile's minimum and the upper end against
    // its maximum.
    aVideo->mLevelMin = aVideo->mLevelMax = anInfo->GetUInt32(kqvInfo_VideoLevel, 0);
    aVideo->mChroma = anInfo->GetUInt32(kqvInfo_VideoChroma, 0);
    aVideo->mMinBitRate = aVideo->mMaxBitRate = anInfo->GetUInt32(kqvInfo_VideoMaxBitRate, 0);
    aResolution->mWidth = anInfo->GetUInt32(kqvInfo_Width, 0);
    aResolution->mHeight = anInfo->GetUInt32(kqvInfo_Height, 0);
    // The ratio is rounded before matching because the table comparison tolerates a difference of
    // less than 0.001 only.
    aResolution->mAspect = RoundAspectRatio(anInfo->GetFloat(kqvInfo_VideoAspectRatio, 0));
    aResolution->mFrameRate = anInfo->GetFloat(kqvInfo_VideoFrameRate, 0);
    aResolution->mfInterlaced = false;
    // Only the pointer is stored, so the caller's row must live as long as aVideo is in use.
    aVideo->mRes = aResolution;
}

// Only DTS and a variable-rate ATSC AC-3 descriptor write a maximum rate
// ("ma"); otherwise the stream's rate ("ar") is its maximum. A variable or
// unknown rate sets no limit.
uint32 AudioMaxBitRate(const qvMediaInfo* anInfo, uint32 aTrack) {
    const char* maxKey = qvInfoAudioID(aTrack, kqvInfo_AudioMaxBitRate);
    if (anInfo->Has(maxKey)) return anInfo->GetUInt32(maxKey, 0);
    uint32 rate = anInfo->GetUInt32(qvInfoAudioID(aTrack, kqvInfo_AudioBitRate), 0);
    // Zero passes as no limit because AudioMatches rejects only a rate greater than the profile's,
    // and an unsigned zero is greater than none.
    return rate == kqvBitRate_Variable ? 0 : rate;
}

// aCodec keeps the codec name that aAudio->mCodec points into. aTrack counts
// from 1 and is at most kqvAudioMaxTrack.
void qvMPEGTS_BuildMediaAudioProfile(qvMediaInfo* anInfo, qv_DLNA_audio_constraints_t* aAudio,
                                     uint32 aTrack, bool& afKorean, qvCString& aCodec) {
    // The codec string is replaced for each track, which may invalidate the old mCodec pointer, so
    // the pointer has to be taken again after this assignment.
    aCodec = anInfo->GetCString(qvInfoAudioID(aTrack, kqvInfo_AudioCodec), "");
    aAudio->mCodec = aCodec.CStr();
    aAudio->mSampleFreqs[0] =
        anInfo->GetUInt32(qvInfoAudioID(aTrack, kqvInfo_AudioSamplingRate), 0);
    // A track has one sampling rate and only slot 0 is compared. The rest are cleared because the
    // struct is reused from track to track.
    aAudio->mSampleFreqs[1] = aAudio->mSampleFreqs[2] = aAudio->mSampleFreqs[3] = 0;
    aAudio->mMaxChannels = anInfo->GetUInt32(qvInfoAudioID(aTrack, kqvInfo_AudioChannelCount), 0);
    // The one known rate fills both fields, so it must fit both limits: a 448000 track fails a
    // profile that allows 448000 for main but 384000 for extended.
    aAudio->mMaxBitRateMain = aAudio->mMaxBitRateExtd = AudioMaxBitRate(anInfo, aTrack);
    afKorean =
        anInfo->GetCString(qvInfoAudioID(aTrack, kqvInfo_AudioLanguage), "") == kKoreanLanguage;
}

// The first profile of the list from aStart that the media meets in its
// transport form, or NULL.
const qv_DLNA_profile_constraints_t* MatchList(const qv_DLNA_profile_constraints_t* const* aList,
                                               uint32 aStart, const qv_DLNA_media_profile_t& aMedia,
                                               const char** aSuffix) {
    uint32 count = ListLength(aList);
    // List order is priority, since the first profile that fits is returned. A start at or past
    // the end gives NULL without testing anything.
    for (uint32 i = aStart; i < count; ++i) {
        if (!qvMPEGTS_CheckDLNAProfileConstraints(aList[i], &aMedia)) continue;
        if (AcceptVariant(*aList[i], aMedia, aSuffix)) return aList[i];
    }
    return nullptr;
}

bool SampleFrequencyMatches(uint32 aFrequency, const uint32 (&aAllowed)[4]) {
    // With the marker in slot 0, slot 1 is a ceiling rather than a second frequency, and an
    // unknown frequency of 0 passes it.
    if (aAllowed[0] == QV_SFREQ_UP_TO_MARKER) return aFrequency <= aAllowed[1];
    for (uint32 allowed : aAllowed) {
        // A zero ends a list shorter than four. With {48000, 44100, 0, 0}, 44100 matches at the
        // second slot and 32000 stops at the third. Testing for zero before equality also keeps an
        // unknown frequency of 0 from matching the terminator.
        if (allowed == 0) return false;
        if (aFrequency == allowed) return true;
    }
    return false;
}

// P is the profile and M the media. Codec must be equal, while channels and both rates are upper
// limits that the media may reach but not exceed.
bool AudioMatches(const qv_DLNA_audio_constraints_t& P, const qv_DLNA_audio_constraints_t& M) {
    if (std::strcmp(M.mCodec, P.mCodec) != 0) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Audio Codec %s instead of %s\n", M.mCodec, P.mCodec);
        return false;
    }
    if (!SampleFrequencyMatches(M.mSampleFreqs[0], P.mSampleFreqs)) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Matching audio sampling freq %u not found\n",
                     M.mSampleFreqs[0]);
        return false;
    }
    if (M.mMaxChannels > P.mMaxChannels) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Audio Channel count %u greater than %u\n", M.mMaxChannels,
                     P.mMaxChannels);
        return false;
    }
    if (M.mMaxBitRateMain > P.mMaxBitRateMain) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Audio MaxBitRate (Main) %u instead of %u\n",
                     M.mMaxBitRateMain, P.mMaxBitRateMain);
        return false;
    }
    if (M.mMaxBitRateExtd > P.mMaxBitRateExtd) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Audio MaxBitRate (Extended) %u instead of %u\n",
                     M.mMaxBitRateExtd, P.mMaxBitRateExtd);
        return false;
    }
    return true;
}

bool ResolutionMatches(const qv_DLNA_video_res_t* aAllowed, const qv_DLNA_video_res_t& M) {
    // The address is compared because this list holds nothing but its end row: walking it would
    // find no match and reject every resolution.
    if (aAllowed == kDLNAVideoRes_Any) return true;
    for (const qv_DLNA_video_res_t* row = aAllowed; row->mWidth; ++row) {
        // The row must be the second argument of qvCompareFloat, because a zero there accepts
        // anything. Swapped, a media whose ratio or rate is unknown (0) would match every row of
        // its size. Width and height must be equal, so 720x480 does not match a 704x480 row.
        if (row->mWidth == M.mWidth && row->mHeight == M.mHeight &&
            qvCompareFloat(M.mAspect, row->mAspect) &&
            qvCompareFloat(M.mFrameRate, row->mFrameRate))
            return true;
    }
    QV_LOG_DEBUG(
        "MPEGTSParser2: No, Matching Video resolution not found %uX%u Aspect=%1.3f, "
        "%2.3fFps\n",
        M.mWidth, M.mHeight, M.mAspect, M.mFrameRate);
    return false;
}

bool VideoMatches(const qv_DLNA_video_constraints_t& P, const qv_DLNA_video_constraints_t& M) {
    if (M.mProfile != P.mProfile) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video Profile %u instead of %u\n", M.mProfile, P.mProfile);
        return false;
    }
    if (M.mLevelMin < P.mLevelMin) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video Level %u lower than %u minimum\n", M.mLevelMin,
                     P.mLevelMin);
        return false;
    }
    if (M.mLevelMax > P.mLevelMax) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video Level %u greater than %u maximum\n", M.mLevelMax,
                     P.mLevelMax);
        return false;
    }
    if (M.mChroma != P.mChroma) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video Chroma %u instead of %u\n", M.mChroma, P.mChroma);
        return false;
    }
    // An unknown media bit rate is 0 here, so it fails a profile with a minimum above zero, though
    // it passes the maximum test below.
    if (M.mMinBitRate < P.mMinBitRate) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video MinBitRate %u instead of %u\n", M.mMinBitRate,
                     P.mMinBitRate);
        return false;
    }
    if (M.mMaxBitRate > P.mMaxBitRate) {
        QV_LOG_DEBUG("MPEGTSParser2: No, Video MaxBitRate %u instead of %u\n", M.mMaxBitRate,
                     P.mMaxBitRate);
        return false;
    }
    return ResolutionMatches(P.mRes, *M.mRes);
}

// With a MIME type a new entry begins, and a comma precedes it unless the list is empty, giving
// "mime:name,mime:name". With a null MIME type the name is appended directly, with no separator.
void qvMPEGTS_AddProfileName(qvCString& theProfileName, const char* theMimeType,
                             const char* theBaseName, const char* theExtension) {
    if (theMimeType) {
        if (!theProfileName.IsEmpty()) theProfileName += ",";
        theProfileName += theMimeType;
        theProfileName += ":";
    }
    theProfileName += kqvDLNA_ProfilePrefix;
    theProfileName += theBaseName;
    theProfileName += theExtension;
}

// A profile's entries, one per transport variant it allows; one that names
// none is listed as the time-stamped MIME type's unsuffixed name.
void AddProfileEntries(qvCString& aList, const qv_DLNA_profile_constraints_t& aProfile) {
    uint32 formats = aProfile.mSupportedFormats;
    // The tests are independent, so one profile can add up to three entries, in the order ISO,
    // zero time stamp, non-zero time stamp.
    if (formats & QV_TS_FORMAT_ISO)
        qvMPEGTS_AddProfileName(aList, kMime_ISO, aProfile.mProfileBaseName, "_ISO");
    // Both cases give the same entry, so they share one test and the name is added once.
    if ((formats & QV_TS_FORMAT_ZTTS) || formats == QV_TS_FORMAT_NONE)
        qvMPEGTS_AddProfileName(aList, kMime_TTS, aProfile.mProfileBaseName, "");
    if (formats & QV_TS_FORMAT_TTS)
        qvMPEGTS_AddProfileName(aList, kMime_TTS, aProfile.mProfileBaseName, "_T");
}

}  // namespace

bool qvCompareFloat(float aValue, float aReference) {
    // A zero reference is the "any" value of the resolution tables, so the order of the arguments
    // matters.
    if (aReference == 0) return true;
    double difference = aValue - aReference;
    // The tolerance absorbs rounding but keeps neighbouring rates apart: 24000/1001 is about
    // 23.97602 and matches 23.976, while 24 is 0.024 away and does not.
    return difference > -0.001 && difference < 0.001;
}

float RoundAspectRatio(float a) {
    for (const aspect_ratio_round_t* row = kAspectRatioRoundInfo; row->mVal != 0; ++row) {
        // The range includes mMin and excludes mMax, so adjoining rows cannot both claim a
        // boundary value. A ratio outside every row is returned unchanged, which keeps 0 as
        // unknown unless a row covers it.
        if (row->mMin <= a && a < row->mMax) return row->mVal;
    }
    return a;
}

// System rate, audio and video are checked in that order, and the first failure ends the check.
// The transport form is not tested here, so a caller must check that separately, as MatchList
// does. Both records must have their audio and video pointers set.
bool qvMPEGTS_CheckDLNAProfileConstraints(const qv_DLNA_profile_constraints_t* P,
                                          const qv_DLNA_media_profile_t* M) {
    QV_LOG_DEBUG("MPEGTSParser2: check if media matches DLNA base profile '%s'\n",
                 P->mProfileBaseName);
    if (M->mMaxSystemBitRate != 0 && M->mMaxSystemBitRate > P->mMaxSystemBitRate) {
        QV_LOG_DEBUG("MPEGTSParser2: No, system Max bitrate too high %u instead of %u\n",
                     M->mMaxSystemBitRate, P->mMaxSystemBitRate);
        return false;
    }
    if (!AudioMatches(*P->mAudioConstraints, *M->mAudioConstraints)) return false;
    QV_LOG_DEBUG(
        "MPEGTSParser2: media audio profile matches with DLNA profile %s. Now check "
        "video constraints.\n",
        P->mProfileBaseName);
    if (!VideoMatches(*P->mVideoConstraints, *M->mVideoConstraints)) return false;
    QV_LOG_DEBUG("MPEGTSParser2: found, media profile fully matches with DLNA profile %s\n",
                 P->mProfileBaseName);
    return true;
}

// Returns true only after the profile name has been stored. Each failure returns before Set is
// called, so a name already in the record stays there.
bool qvMPEGTS_SetMpegTSMediaProfile(uint32 aSpecLevel, qvMediaInfo* anInfo) {
    uint32 level = SpecLevelIndex(aSpecLevel);
    if (!anInfo) return false;
    const qvCString videoCodec = anInfo->GetCString(kqvInfo_VideoCodec, "");
    bool fKoreanSample = IsKoreanSample(anInfo->mPath);

    int videoTracks = anInfo->GetInt(kqvInfo_HasVideoTrack, 0);
    if (videoTracks != 1) {
        QV_LOG_WARNING("MPEGTSParser2: No DLNA profile with video track count: %d\n", videoTracks);
        return false;
    }
    const qv_DLNA_profile_constraints_group_t* group = FindGroup(videoCodec);
    if (!group) {
        QV_LOG_WARNING("MPEGTSParser2: No TS DLNA profile with video codec: %s\n",
                       videoCodec.CStr());
        return false;
    }

    qv_DLNA_video_constraints_t video = {};
    qv_DLNA_video_res_t resolution = {};
    qv_DLNA_audio_constraints_t audio = {};
    // The media record only points at the locals above, so filling audio again for each track
    // changes what the next comparison sees. System and video values are the same for every track
    // and are filled once.
    qv_DLNA_media_profile_t media = {0, false, false, &video, &audio};
    if (!qvMPEGTS_BuildMediaSystemProfile(anInfo, &media)) return false;
    qvMPEGTS_BuildMediaVideoProfile(anInfo, &video, &resolution);

    int audioTracks = anInfo->GetInt(kqvInfo_AudioTrackCount, 0);
    // A missing count reads as 0, so a stream without audio gets no profile. Testing the signed
    // value here also keeps a negative count from becoming a huge one in the cast below.
    if (audioTracks <= 0) {
        QV_LOG_WARNING("MPEGTSParser2: No DLNA profile with audio track count: %d\n", audioTracks);
        return false;
    }
    // The record holds keys for kqvAudioMaxTrack tracks at most.
    uint32 lastTrack = static_cast<uint32>(audioTracks);
    if (lastTrack > kqvAudioMaxTrack) lastTrack = kqvAudioMaxTrack;

    const bool fKoreanList = OpensWithKoreanProfiles(*group);
    const qv_DLNA_profile_constraints_t* match = nullptr;
    const char* suffix = "";
    qvCString codec;
    // Tracks are the outer loop, so the first track that fits any profile decides the name, even
    // if a later track would fit a profile nearer the top of the list.
    for (uint32 track = 1; track <= lastTrack && !match; ++track) {
        bool fKoreanTrack = false;
        qvMPEGTS_BuildMediaAudioProfile(anInfo, &audio, track, fKoreanTrack, codec);
        // For the list with Korean profiles the level offset counts from the end of the Korean
        // block. With an offset of 5, an ordinary track starts at 5 plus the block's size, while a
        // Korean one starts at 0 and walks on through the whole list, whatever the level.
        uint32 start = group->mLevelStartOffset[level];
        if (fKoreanList)
            start = fKoreanSample || fKoreanTrack ? 0 : start + QV_MPEG_TS_KO_PROFILE_COUNT;
        match = MatchList(group->mConstraints, start, media, &suffix);
    }
    if (!match) return false;
    // Unlike the entries of qvMPEGTS_BuildDLNAInfo, the stored name has no MIME type. The suffix
    // is the one AcceptVariant wrote for this match, since the search stops there.
    anInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + match->mProfileBaseName + suffix);
    return true;
}

// Builds the comma-separated list of the profiles open at a level, from the same tables and start
// offsets that matching uses, but without looking at any media.
qvCString qvMPEGTS_BuildDLNAInfo(uint32 aSpecLevel) {
    uint32 level = SpecLevelIndex(aSpecLevel);
    qvCString list;
    for (const qv_DLNA_profile_constraints_group_t* group = kDLNAProfileConstraints_TS_All;
         group->mConstraints; ++group) {
        // The Korean and CVP2 profiles are listed at every level.
        uint32 start = OpensWithKoreanProfiles(*group) ? 0 : group->mLevelStartOffset[level];
        uint32 count = ListLength(group->mConstraints);
        // A group whose start is at or past its length adds nothing.
        for (uint32 i = start; i < count; ++i) AddProfileEntries(list, *group->mConstraints[i]);
    }
    return list;
}
