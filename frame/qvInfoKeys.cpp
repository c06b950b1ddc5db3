/*
 * Holds the key vocabulary as constant tables and answers lookups on them. The exported lists sort
 * keys by value type for callers that walk them to the null end. qvInfoAudioID and
 * qvInfoSubtitleID each hand their own table to TrackKey, which turns a first-track key and a
 * track number into that track's key. qvInfoKeyName scans a separate table that pairs keys with
 * symbolic names. Lookups return pointers to string literals, and NULL means no match.
 */
#include "frame/qvInfoKeys.h"

#include <cstring>

extern "C" {

// A const array has internal linkage by default in C++; the extern declarations in the header are
// what export these three lists, so the include must stay. The header gives no length, so a reader
// stops at the nullptr, which has to remain last.
const char* const aMediaInfoList_Uint32[] = {"wi", "he", "cd", "du", "br", "eb", "mb", "ta",   "ar",
                                             "ma", "ea", "ac", "bs", "sf", "at", "r2", "m2",   "e2",
                                             "h2", "b2", "s2", "t2", "hi", "vp", "vl", "vr",   "mv",
                                             "ev", "vt", "th", "ru", "ps", "ud", "hr", nullptr};

const char* const aMediaInfoList_Uint64[] = {"fs", "ns", "us", nullptr};

// No key stands in more than one of the three lists, so the list that holds a key settles its
// value type. Some keys are in none of them, for example "al", "ua" and "r3".
const char* const aMediaInfoList_Str[] = {"ca", "c2", "vc", "mt", "cn", "dl",   "pr",
                                          "xe", "su", "fp", "fe", "ti", "cr",   "ge",
                                          "an", "md", "rd", "tm", "hh", nullptr};
}

namespace {

// Per-track keys: the first-track key, then its form for tracks 2 to 9.
struct qvAudioTrackKeys {
    // Slot i belongs to track i + 1, and slot 0 is also the key TrackKey searches by, so it must
    // not be null.
    const char* mKeys[kqvAudioMaxTrack];
};

// The digit forms have to differ between rows, or two properties of one track would share a key:
// "ac" continues as "h2" since "c2" belongs to the "ca" row.
constexpr qvAudioTrackKeys sAudioTrackKeys[] = {
    {{"ca", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}},
    {{"ar", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}},
    {{"ma", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}},
    {{"ea", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}},
    {{"ac", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"}},
    {{"bs", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"}},
    {{"sf", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}},
    {{"at", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}},
    {{"ua", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9"}},
    {{"al", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9"}},
};

// These rows continue with x, y and g, since "s2", "u2" and "l2" are already audio keys.
constexpr qvAudioTrackKeys sSubtitleTrackKeys[] = {
    {{"su", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"}},
    {{"sl", "y2", "y3", "y4", "y5", "y6", "y7", "y8", "y9"}},
    {{"sg", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9"}},
};

// N is deduced from the array, so one function serves both tables and a new row needs no count
// changed. Only slot 0 is compared: "r2" as aKey gives NULL, and so does a key without a row, such
// as "wi", even for track 1.
template <size_t N>
const char* TrackKey(const qvAudioTrackKeys (&aRows)[N], uint32 aTrack, const char* aKey) {
    // strcmp needs a non-null key, and the upper bound keeps the index below inside the row: track
    // 9 reads slot 8, the last.
    if (!aKey || aTrack > kqvAudioMaxTrack) return nullptr;
    for (const qvAudioTrackKeys& row : aRows) {
        if (std::strcmp(row.mKeys[0], aKey) != 0) continue;
        // Without the test for 0 the unsigned subtraction would wrap and index far outside the
        // row. Track 3 of "ar" reads slot 2, "r3".
        return row.mKeys[aTrack == 0 ? 0 : aTrack - 1];
    }
    return nullptr;
}

}  // namespace

const char* qvInfoAudioID(uint32 aTrack, const char* aKey) {
    return TrackKey(sAudioTrackKeys, aTrack, aKey);
}

const char* qvInfoSubtitleID(uint32 aTrack, const char* aKey) {
    return TrackKey(sSubtitleTrackKeys, aTrack, aKey);
}

namespace {

struct qvKeyName {
    const char* mKey;
    const char* mName;
};

// "ts" and "TS" are different keys, so the comparison must stay case-sensitive. Of the per-track
// keys only those of tracks 1 and 2 have a name here; "r3" gives NULL.
const qvKeyName sKeyNames[] = {
    {"ta", "kqvInfo_AudioTrackCount"},
    {"ca", "kqvInfo_AudioCodec"},
    {"ua", "kqvInfo_AudioSubCodec"},
    {"at", "kqvInfo_AudioFormatTag"},
    {"ar", "kqvInfo_AudioBitRate"},
    {"ma", "kqvInfo_AudioMaxBitRate"},
    {"ea", "kqvInfo_AudioEstimatedBitRate"},
    {"ac", "kqvInfo_AudioChannelCount"},
    {"bs", "kqvInfo_AudioBitsPerSample"},
    {"sf", "kqvInfo_AudioSamplingRate"},
    {"al", "kqvInfo_AudioLanguage"},
    {"r2", "kqvInfo_Audio_2_BitRate"},
    {"m2", "kqvInfo_Audio_2_MaxBitRate"},
    {"e2", "kqvInfo_Audio_2_EstimatedBitRate"},
    {"h2", "kqvInfo_Audio_2_ChannelCount"},
    {"b2", "kqvInfo_Audio_2_BitsPerSample"},
    {"s2", "kqvInfo_Audio_2_SamplingRate"},
    {"t2", "kqvInfo_Audio_2_FormatTag"},
    {"c2", "kqvInfo_Audio_2_Codec"},
    {"u2", "kqvInfo_Audio_2_SubCodec"},
    {"l2", "kqvInfo_Audio_2_Language"},
    {"vt", "kqvInfo_HasVideoTrack"},
    {"vc", "kqvInfo_VideoCodec"},
    {"wi", "kqvInfo_Width"},
    {"he", "kqvInfo_Height"},
    {"fr", "kqvInfo_VideoFrameRate"},
    {"aa", "kqvInfo_VideoAspectRatio"},
    {"vp", "kqvInfo_VideoProfile"},
    {"vl", "kqvInfo_VideoLevel"},
    {"vh", "kqvInfo_VideoChroma"},
    {"vr", "kqvInfo_VideoBitRate"},
    {"mv", "kqvInfo_VideoMaxBitRate"},
    {"ev", "kqvInfo_VideoEstimatedBitRate"},
    {"cd", "kqvInfo_ColorDepth"},
    {"du", "kqvInfo_Duration"},
    {"br", "kqvInfo_BitRate"},
    {"eb", "kqvInfo_EstimatedBitRate"},
    {"mb", "kqvInfo_MaxBitRate"},
    {"mt", "kqvInfo_MimeType"},
    {"cn", "kqvInfo_ClassName"},
    {"dl", "kqvInfo_DLNA"},
    {"hr", "kqvInfo_DLNAHTTPRestrictions"},
    {"ts", "kqvInfo_MPEG_TTS_HasTimeStamps"},
    {"TS", "kqvInfo_TransportSystem"},
    {"hi", "kqvInfo_MPEG_PS_HasIFO"},
    {"pr", "kqvInfo_Protection"},
    {"xe", "kqvInfo_XEncryptionData"},
    {"su", "kqvInfo_Subtitle"},
    {"ti", "kqvInfo_Title"},
    {"cr", "kqvInfo_Creator"},
    {"ge", "kqvInfo_Genre"},
    {"an", "kqvInfo_Album"},
    {"da", "kqvInfo_MediaReleasedDateTime"},
    {"fe", "kqvInfo_FileExtension"},
    {"fs", "kqvInfo_FileSize"},
    {"fp", "kqvInfo_FilePath"},
    {"md", "kqvInfo_MediaMetaData"},
    {"rd", "kqvInfo_MediaResMetaData"},
    {"tm", "kqvInfo_DLNATransferMode"},
    {"hh", "kqvInfo_DLNAHTTPHeaders"},
    {"th", "kqvInfo_Thumbnail"},
    {"ru", "kqvInfo_ResumeUploadRequested"},
    {"ps", "kqvInfo_PlaySingle"},
    {"ud", "kqvInfo_UserData"},
    {"ns", "kqvInfo_NetworkSize"},
    {"us", "kqvInfo_UploadedFileSize"},
    {"lv", "kqvInfo_DLNALive"},
    {"id", "kqvInfo_ID"},
    {"dm", "kqvInfo_DurationMs"},
    {"ro", "kqvInfo_Rotation"},
    {"or", "kqvInfo_Orientation"},
    {"bd", "kqvInfo_VideoBitDepth"},
    {"cp", "kqvInfo_ColourPrimaries"},
    {"tc", "kqvInfo_TransferCharacteristics"},
    {"mc", "kqvInfo_MatrixCoefficients"},
    {"hm", "kqvInfo_HDRMetadata"},
    {"dv", "kqvInfo_DolbyVisionProfile"},
    {"ab", "kqvInfo_AlbumArtist"},
    {"co", "kqvInfo_Compilation"},
    {"tp", "kqvInfo_TrackArtist"},
    {"sv", "kqvInfo_ServiceName"},
    {"et", "kqvInfo_EventTitle"},
    {"ed", "kqvInfo_EventDescription"},
    {"sn", "kqvInfo_SubtitleTrackCount"},
    {"sl", "kqvInfo_SubtitleLanguage"},
    {"sg", "kqvInfo_SubtitleFlags"},
    {"x2", "kqvInfo_Subtitle_2_Codec"},
    {"y2", "kqvInfo_Subtitle_2_Language"},
    {"g2", "kqvInfo_Subtitle_2_Flags"},
    {"am", "kqvInfo_Animated"},
};

}  // namespace

// The result is a literal from the table, so the caller frees nothing and may keep the pointer.
const char* qvInfoKeyName(const char* aKey) {
    if (!aKey) return nullptr;
    for (const qvKeyName& row : sKeyNames) {
        if (std::strcmp(row.mKey, aKey) == 0) return row.mName;
    }
    return nullptr;
}
