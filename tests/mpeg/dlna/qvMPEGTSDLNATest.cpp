// The transport stream's DLNA profile from records built in code: each case
// starts from a stream that fits a known profile and changes what it tests.
// Expected profiles follow from the DLNA constraint tables and the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/dlna/qvMPEGTSDLNA.h"
#include "tests/support/LogCapture.h"

namespace {

// Both quotients are computed in single precision, so k16_9 is about 1.7777778 and not the exact
// ratio. The records store aspect ratios as float too, which keeps the value that is written and
// the value that is read in the same type.
constexpr float k4_3 = 4.0f / 3.0f;
constexpr float k16_9 = 16.0f / 9.0f;
// The MIME type and the "ts" key together pick the profile's suffix. kISO leads to "_ISO", kTTS
// with a "ts" of 1 to "_T", and kTTS with a "ts" of 0 or no "ts" key to no suffix.
constexpr const char* kISO = "video/mpeg";
constexpr const char* kTTS = "video/vnd.dlna.mpeg-tts";

// One audio track as the test wants it recorded. The constructor lets a brace list such as {"AC3",
// 48000, 2, 384'000} stand for a track, in the order codec, sampling rate, channels, bit rate. The
// strings are kept as bare pointers, so they must outlive the track; the tests pass literals.
struct Track {
    Track(const char* aCodec, uint32 aRate, uint32 aChannels, uint32 aBitRate, bool afMaxKey = true,
          const char* aLanguage = nullptr)
        : mCodec(aCodec),
          mRate(aRate),
          mChannels(aChannels),
          mBitRate(aBitRate),
          mfMaxKey(afMaxKey),
          mLanguage(aLanguage) {}
    const char* mCodec;
    uint32 mRate;
    uint32 mChannels;
    // In bits per second. ToInfo() writes it under the plain bit rate key in every case, and a
    // second time under the maximum key when mfMaxKey is set.
    uint32 mBitRate;
    bool mfMaxKey;  // the rate under "ma" (DTS, ATSC descriptor) or only "ar"
    // NULL leaves the language key out of the record, which is a different input from an empty
    // language.
    const char* mLanguage;
};

// The defaults are themselves a complete stream that fits MPEG_TS_SD_NA, and the builders below
// state just their differences from it. Changing a default therefore changes the other fixtures as
// well: SdEu(), for instance, takes its profile, level, chroma, aspect ratio and video rate from
// here.
struct TsRecord {
    const char* mMime = kISO;
    int mTimeStamps = -1;    // "ts"; -1 leaves it out
    uint32 mSystemRate = 0;  // "mb"; 0 leaves it out
    int mVideoTracks = 1;
    const char* mVideoCodec = kVideoCodec_MPEG2;
    // These are the codec's own codes. For MPEG-2, profile 4 is Main and 5 is Simple, and a lower
    // level number means a higher level: 4 is High, 6 High-1440, 8 Main and 10 Low. For AVC, 77 is
    // Main, 100 is High, and the level is ten times its usual name, so 40 is level 4.0.
    uint32 mProfile = 4, mLevel = 8, mChroma = kVideoChroma_4_2_0;
    uint32 mVideoRate = 8'000'000;
    uint32 mWidth = 720, mHeight = 480;
    // Interlaced streams are given with their field rate: 25 Hz interlaced is written as 50, and
    // 59.94i as 59.94.
    float mAspect = k16_9, mFrameRate = 29.97f;
    std::vector<Track> mTracks = {{"AC3", 48000, 2, 384'000}};
    const char* mPath = "/media/video/clip.ts";

    // Builds a fresh record on each call, so a test may change the result without touching the
    // fixture. Apart from the keys guarded by an if, values are written even when they are zero or
    // empty: a frame rate of 0 is a key that holds 0, not a missing key. MissingKeys covers real
    // absence by removing keys afterwards.
    qvMediaInfo ToInfo() const {
        qvMediaInfo info;
        info.mPath = mPath;
        info.Set(kqvInfo_MimeType, mMime);
        // The test is >= 0 and not a plain truth test, because 0 is a meaningful value: it says
        // the packets have time stamp fields that hold zeros.
        if (mTimeStamps >= 0) info.Set(kqvInfo_MPEG_TTS_HasTimeStamps, uint32(mTimeStamps));
        if (mSystemRate) info.Set(kqvInfo_MaxBitRate, mSystemRate);
        // The cast makes the record hold an unsigned number. The kind of a value matters to the
        // matcher, as OddValues shows with a string under this same key.
        info.Set(kqvInfo_HasVideoTrack, uint32(mVideoTracks));
        info.Set(kqvInfo_VideoCodec, mVideoCodec);
        info.Set(kqvInfo_VideoProfile, mProfile);
        info.Set(kqvInfo_VideoLevel, mLevel);
        info.Set(kqvInfo_VideoChroma, mChroma);
        info.Set(kqvInfo_VideoMaxBitRate, mVideoRate);
        info.Set(kqvInfo_Width, mWidth);
        info.Set(kqvInfo_Height, mHeight);
        info.Set(kqvInfo_VideoAspectRatio, mAspect);
        info.Set(kqvInfo_VideoFrameRate, mFrameRate);
        info.Set(kqvInfo_AudioTrackCount, uint32(mTracks.size()));
        // Track numbers in the keys start at 1 while the vector starts at 0, hence the t - 1
        // below.
        for (uint32 t = 1; t <= mTracks.size(); ++t) {
            const Track& track = mTracks[t - 1];
            info.Set(qvInfoAudioID(t, kqvInfo_AudioCodec), track.mCodec);
            info.Set(qvInfoAudioID(t, kqvInfo_AudioSamplingRate), track.mRate);
            info.Set(qvInfoAudioID(t, kqvInfo_AudioChannelCount), track.mChannels);
            info.Set(qvInfoAudioID(t, kqvInfo_AudioBitRate), track.mBitRate);
            // Without this key the matcher has just the plain rate to go by, which the "rate only"
            // cases in AudioLimits rely on.
            if (track.mfMaxKey) info.Set(qvInfoAudioID(t, kqvInfo_AudioMaxBitRate), track.mBitRate);
            if (track.mLanguage) info.Set(qvInfoAudioID(t, kqvInfo_AudioLanguage), track.mLanguage);
        }
        return info;
    }
};

// MPEG-2 MP@ML 720x480 16/9 29.97p, AC-3 48 kHz stereo at 384 kbit/s: MPEG_TS_SD_NA.
TsRecord SdNa() {
    // The empty braces keep the default member initializers of TsRecord, so this is the unchanged
    // default stream.
    return {};
}
// MPEG-2 MP@ML 720x576 16/9 25 Hz interlaced, MPEG-1 Layer II 48 kHz stereo: MPEG_TS_SD_EU.
TsRecord SdEu() {
    TsRecord r;
    // 50 is the field rate of 25 Hz interlaced video. Resolutions shows that 25 fits MPEG_TS_SD_EU
    // as well, while 24 does not.
    r.mWidth = 720, r.mHeight = 576, r.mFrameRate = 50;
    r.mTracks = {{"MP2", 48000, 2, 384'000}};
    return r;
}
// MPEG-2 MP@HL 1920x1080 16/9 29.97p with AC-3: MPEG_TS_NA and MPEG_TS_HD_NA.
TsRecord HdNa() {
    TsRecord r;
    // Level 4 is High Level. The frame rate, aspect ratio and AC-3 track stay those of the default
    // stream.
    r.mLevel = 4, r.mWidth = 1920, r.mHeight = 1080;
    return r;
}
// MPEG-2 MP@H-14 720x480 16/9 59.94i, AAC-LC at 256 kbit/s, time-stamped: MPEG_TS_JP.
TsRecord JpH14() {
    TsRecord r;
    // Both the MIME type and the "ts" value are needed here: with mTimeStamps at 0 the stream
    // would count as having zero time stamps, which the Japanese profile refuses.
    r.mMime = kTTS, r.mTimeStamps = 1, r.mLevel = 6, r.mFrameRate = 59.94f;
    // This is exactly the lowest video rate that MPEG_TS_JP takes at High-1440. VideoLimits uses
    // the fixture unchanged as the lower boundary and goes one below it, to 3'999'999, for the
    // failure.
    r.mVideoRate = 4'000'000;
    r.mTracks = {{"AAC_LC", 48000, 2, 256'000}};
    return r;
}
// MPEG-2 MP@ML at 1280x720 (no size limit) with DTS core: MPEG_TS_SD_DTS.
TsRecord SdDts() {
    TsRecord r;
    r.mWidth = 1280, r.mHeight = 720;
    r.mTracks = {{"DTS", 48000, 6, 1'536'000}};
    return r;
}
// MPEG-1 352x288 25 Hz, MPEG-1 Layer II 44.1 kHz stereo at 224 kbit/s: MPEG1.
TsRecord Mpeg1() {
    TsRecord r;
    // Profile and level are 0 because MPEG-1 video has neither. A level of 8 on the same stream
    // makes the match fail.
    r.mVideoCodec = kVideoCodec_MPEG1, r.mProfile = 0, r.mLevel = 0;
    // The system rate sits exactly on the MPEG1 limit, so 1'411'201 is already too much. The video
    // rate is slightly under its own limit of 1'152'000.
    r.mVideoRate = 1'151'930, r.mSystemRate = 1'411'200;
    // An aspect ratio of 2.0 is neither 4/3 nor 16/9. It can stand here because the MPEG1 rows do
    // not look at the aspect ratio.
    r.mWidth = 352, r.mHeight = 288, r.mAspect = 2.0f, r.mFrameRate = 25;
    r.mTracks = {{"MP2", 44100, 2, 224'000}};
    return r;
}
// AVC High profile level 4.0 1920x1080 16/9 25p, AAC-LC in LATM: AVC_TS_EU.
TsRecord AvcEu() {
    TsRecord r;
    r.mVideoCodec = kVideoCodec_AVC1, r.mProfile = 100, r.mLevel = 40;
    r.mWidth = 1920, r.mHeight = 1080, r.mFrameRate = 25;
    r.mTracks = {{"AAC_LC_LATM", 48000, 2, 256'000}};
    return r;
}
// AVC Main profile level 4.0 1920x1080 16/9 29.97p with AC-3: AVC_TS_NA.
TsRecord AvcNa() {
    // Starts from the European stream and keeps its level, size and 8 Mbit/s video rate. A change
    // to AvcEu() therefore reaches this fixture too.
    TsRecord r = AvcEu();
    r.mProfile = 77, r.mFrameRate = 29.97f;
    r.mTracks = {{"AC3", 48000, 6, 448'000}};
    return r;
}

// One row of a test table. The record is held by value, so rows made from the same fixture do not
// affect each other.
struct Case {
    const char* mName;
    // 0 is the normal level, 1 CVP2, 2 advanced and 3 development. The level decides which
    // profiles are searched.
    uint32 mSpecLevel;
    TsRecord mRecord;
    // The name includes the transport suffix but not the "DLNA.ORG_PN=" prefix, which Check()
    // adds.
    const char* mProfile;  // NULL: none
};

// Takes the record by value, changes that copy and returns it, so a base such as SdNa() or a named
// const record can be reused for many rows. It also lets a changed record be written as one
// expression inside a table.
template <typename F>
TsRecord With(TsRecord aRecord, F aChange) {
    aChange(aRecord);
    return aRecord;
}

// Checks the return value, the presence of the key and its text separately. The presence check is
// needed because a missing key and an empty string both read back as empty text. For "MPEG1" the
// expected text is "DLNA.ORG_PN=MPEG1".
void Check(const Case& aCase) {
    // The expectations below fail on the same source lines for every row, so the trace is what
    // tells the reader which row failed.
    SCOPED_TRACE(aCase.mName);
    qvMediaInfo info = aCase.mRecord.ToInfo();
    bool written = qvMPEGTS_SetMpegTSMediaProfile(aCase.mSpecLevel, &info);
    EXPECT_EQ(written, aCase.mProfile != nullptr);
    EXPECT_EQ(info.Has(kqvInfo_DLNA), aCase.mProfile != nullptr);
    EXPECT_EQ(info.GetCString(kqvInfo_DLNA).Str(),
              aCase.mProfile ? std::string("DLNA.ORG_PN=") + aCase.mProfile : std::string());
}

// Takes the array by reference so that its length N is deduced. Rows can be added to a table
// without keeping a count.
template <size_t N>
void CheckAll(const Case (&aCases)[N]) {
    for (const Case& c : aCases) Check(c);
}

TEST(MPEGTSDLNA, TransportVariants) {
    // The first four rows run one stream through the three suffixes. A time-stamped MIME type
    // without the "ts" key gives the same result as zero time stamps, not as valid ones.
    const Case cases[] = {
        {"plain TS", 0, SdNa(), "MPEG_TS_SD_NA_ISO"},
        {"valid time stamps", 0,
         With(SdNa(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; }), "MPEG_TS_SD_NA_T"},
        {"zero time stamps", 0,
         With(SdNa(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 0; }), "MPEG_TS_SD_NA"},
        {"time-stamped, no ts key", 0, With(SdNa(), [](TsRecord& r) { r.mMime = kTTS; }),
         "MPEG_TS_SD_NA"},
        {"other MIME type", 0, With(SdNa(), [](TsRecord& r) { r.mMime = "video/mp2t"; }), nullptr},
        {"no MIME type", 0, With(SdNa(), [](TsRecord& r) { r.mMime = ""; }), nullptr},
        // A profile that names no variant is the plain TS's, written without a suffix.
        {"MPEG1 plain", 0, Mpeg1(), "MPEG1"},
        {"MPEG1 time-stamped", 0,
         With(Mpeg1(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; }), nullptr},
        {"MPEG1 zero time stamps", 0,
         With(Mpeg1(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 0; }), nullptr},
        // The Japanese profiles allow the time-stamped form only.
        {"JP time-stamped", 0, JpH14(), "MPEG_TS_JP_T"},
        {"JP zero time stamps", 0, With(JpH14(), [](TsRecord& r) { r.mTimeStamps = 0; }), nullptr},
        {"AVC EU plain", 0, AvcEu(), "AVC_TS_EU_ISO"},
        {"AVC EU time-stamped", 0,
         With(AvcEu(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; }), nullptr},
    };
    CheckAll(cases);
}

// A profile whose variants leave out the stream's form is passed over, and
// the walk goes on to the profiles below it.
TEST(MPEGTSDLNA, VariantNotAllowedGoesOnToNextProfile) {
    // This stream has the picture and sound of MPEG_TS_NA but not a form that profile allows, so
    // the form alone decides whether it is passed over.
    const TsRecord hdTimeStamped =
        With(HdNa(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; });
    // At level 1 the plain stream stops at MPEG_TS_NA, while both time-stamped forms pass it and
    // reach MPEG_TS_HD_NA. At level 0 MPEG_TS_NA is not searched, and the result is MPEG_TS_HD_NA
    // straight away. The European rows use 15'000'001, one above the highest video rate of
    // MPEG_TS_SD_EU.
    const Case cases[] = {
        {"CVP2, HD in plain TS", 1, HdNa(), "MPEG_TS_NA_ISO"},
        {"CVP2, HD time-stamped passes MPEG_TS_NA", 1, hdTimeStamped, "MPEG_TS_HD_NA_T"},
        {"CVP2, HD zero time stamps", 1,
         With(hdTimeStamped, [](TsRecord& r) { r.mTimeStamps = 0; }), "MPEG_TS_HD_NA"},
        {"Normal, HD time-stamped", 0, hdTimeStamped, "MPEG_TS_HD_NA_T"},
        // MPEG_TS_SD_50_L2 allows only the time-stamped form: a plain TS that
        // fails SD_EU on its video rate finds no later profile.
        {"EU over its video rate, plain", 0,
         With(SdEu(), [](TsRecord& r) { r.mVideoRate = 15'000'001; }), nullptr},
        {"EU over its video rate, time-stamped", 0,
         With(SdEu(),
              [](TsRecord& r) { r.mVideoRate = 15'000'001, r.mMime = kTTS, r.mTimeStamps = 1; }),
         "MPEG_TS_SD_50_L2_T"},
    };
    CheckAll(cases);

    LogCapture log;
    // The table shows where the search ended but not why. The log line names the profile that was
    // passed over and the form it does not support.
    qvMediaInfo info = hdTimeStamped.ToInfo();
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(1, &info));
    EXPECT_TRUE(
        log.Contains("MPEGTSParser2: 'MPEG_TS_NA' Unsupported format variant '_T' (with a "
                     "valid non-zero timestamp)\n"));
}

TEST(MPEGTSDLNA, SpecLevels) {
    // MP@HL at 720x480 fits MPEG_TS_NA, which the normal level does not search.
    const TsRecord highLevelSd = With(SdNa(), [](TsRecord& r) { r.mLevel = 4; });
    // The stream at High Level fits both MPEG_TS_NA and MPEG_TS_SD_NA, so the name found depends
    // on the search level alone. At Main Level it fits just the second, which is why the CVP2 row
    // with SdNa() still ends at MPEG_TS_SD_NA. Level 7 is out of range and gives the same result
    // as level 3.
    const Case cases[] = {
        {"Normal", 0, highLevelSd, "MPEG_TS_SD_NA_ISO"},
        {"CVP2", 1, highLevelSd, "MPEG_TS_NA_ISO"},
        {"Advanced", 2, highLevelSd, "MPEG_TS_NA_ISO"},
        {"Development", 3, highLevelSd, "MPEG_TS_NA_ISO"},
        {"past the last level", 7, highLevelSd, "MPEG_TS_NA_ISO"},
        {"CVP2, Main level", 1, SdNa(), "MPEG_TS_SD_NA_ISO"},
        {"AVC at every level", 3, AvcEu(), "AVC_TS_EU_ISO"},
        {"MPEG1 at every level", 2, Mpeg1(), "MPEG1"},
    };
    CheckAll(cases);

    LogCapture log;
    qvMediaInfo info = highLevelSd.ToInfo();
    // 4 is the first value past the development level. The call has to log the assertion and still
    // find a profile, so a wrong level does not stop the matching.
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(4, &info));
    EXPECT_TRUE(log.Contains("Assertion failed: aSpecLevel < kProperty_Parser_SpecsLevel_Count\n"));
}

TEST(MPEGTSDLNA, KoreanProfiles) {
    // 704x480 16/9 29.97p at Main level fits MPEG_TS_SD_KO and MPEG_TS_SD_NA.
    const TsRecord sd704 = With(SdNa(), [](TsRecord& r) { r.mWidth = 704; });
    // The inner lambda copies the pointer, and sd704 is captured by reference, so each call starts
    // again from the unchanged 704x480 stream.
    auto named = [&](const char* aPath) {
        return With(sd704, [aPath](TsRecord& r) { r.mPath = aPath; });
    };
    // Writes to the first track, so the base record must have at least one.
    auto language = [&](const char* aLanguage) {
        return With(sd704, [aLanguage](TsRecord& r) { r.mTracks[0].mLanguage = aLanguage; });
    };
    // The stream fits the Korean and the North American profile alike, so the name tells whether
    // the Korean profiles were tried. The sign is either a file name that starts with the prefix,
    // after the last slash or backslash, or a track language of exactly "kor". Both comparisons
    // respect case.
    const Case cases[] = {
        {"no Korean sign", 0, sd704, "MPEG_TS_SD_NA_ISO"},
        {"SK sample", 0, named("/media/O-MP2TS_SK_clip.ts"), "MPEG_TS_SD_KO_ISO"},
        {"HK sample", 1, named("O-MP2TS_HK-2.ts"), "MPEG_TS_SD_KO_ISO"},
        {"backslash folder", 0, named("C:\\media\\O-MP2TS_SK1.ts"), "MPEG_TS_SD_KO_ISO"},
        {"prefix on the folder only", 0, named("/O-MP2TS_SK/clip.ts"), "MPEG_TS_SD_NA_ISO"},
        {"prefix not at the start", 0, named("/media/x_O-MP2TS_SK.ts"), "MPEG_TS_SD_NA_ISO"},
        {"prefix in lower case", 0, named("/media/o-mp2ts_sk.ts"), "MPEG_TS_SD_NA_ISO"},
        {"Korean track", 0, language("kor"), "MPEG_TS_SD_KO_ISO"},
        {"language in upper case", 0, language("KOR"), "MPEG_TS_SD_NA_ISO"},
        {"other language", 0, language("eng"), "MPEG_TS_SD_NA_ISO"},
        {"KO XAC3", 0,
         With(named("O-MP2TS_SK.ts"), [](TsRecord& r) { r.mTracks[0].mBitRate = 640'000; }),
         "MPEG_TS_SD_KO_XAC3_ISO"},
        {"HD KO", 0,
         With(named("O-MP2TS_SK.ts"),
              [](TsRecord& r) {
                  r.mLevel = 4, r.mWidth = 1920, r.mHeight = 1080, r.mFrameRate = 59.94f;
              }),
         "MPEG_TS_HD_KO_ISO"},
        // Only the first track is Korean, and it does not fit: the second is
        // tried from the normal start.
        {"second track not Korean", 0,
         With(sd704,
              [](TsRecord& r) {
                  // Track 1 has the sign, but its AAC fits neither set of profiles. Track 2 has
                  // AC-3 and no sign, so it ends at MPEG_TS_SD_NA. The language sign thus counts
                  // for its own track and is not carried over to the next.
                  r.mTracks = {{"AAC_LC", 48000, 2, 128'000, true, "kor"},
                               {"AC3", 48000, 2, 384'000}};
              }),
         "MPEG_TS_SD_NA_ISO"},
        {"second track Korean", 0,
         With(sd704,
              [](TsRecord& r) {
                  // The reverse of the row above: track 1 neither fits nor has a sign, and track 2
                  // has both a fitting codec and the sign, so the Korean profile is found.
                  r.mTracks = {{"AAC_LC", 48000, 2, 128'000},
                               {"AC3", 48000, 2, 384'000, true, "kor"}};
              }),
         "MPEG_TS_SD_KO_ISO"},
    };
    CheckAll(cases);

    LogCapture log;
    qvMediaInfo info = named("/media/O-MP2TS_SK_clip.ts").ToInfo();
    // The path has a folder, but the expected message holds the file name alone.
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    EXPECT_TRUE(log.Contains("MPEGTSParser2: maybe korean: O-MP2TS_SK_clip.ts\n"));
}

TEST(MPEGTSDLNA, AudioLimits) {
    // Replaces the whole track list with one AC-3 track. With afMaxKey false the rate is written
    // under the plain key alone.
    auto ac3 = [](uint32 aRate, bool afMaxKey) {
        return With(SdNa(), [=](TsRecord& r) { r.mTracks = {{"AC3", 48000, 2, aRate, afMaxKey}}; });
    };
    // Limits are tested in pairs, at the value and one above it. For AC-3 on SD NA, 448'000 fits
    // the ordinary row, 640'000 is too high for it and falls to the XAC3 row, and 640'001 fits
    // neither.
    const Case cases[] = {
        {"AC-3 at 448k", 0, ac3(448'000, true), "MPEG_TS_SD_NA_ISO"},
        {"AC-3 at 640k: the XAC3 row", 0, ac3(640'000, true), "MPEG_TS_SD_NA_XAC3_ISO"},
        {"AC-3 above 640k", 0, ac3(640'001, true), nullptr},
        // Without "ma" the stream's rate is its maximum; a variable rate sets no limit.
        {"AC-3 at 640k, rate only", 0, ac3(640'000, false), "MPEG_TS_SD_NA_XAC3_ISO"},
        {"AC-3 above 640k, rate only", 0, ac3(640'001, false), nullptr},
        {"AC-3 variable rate", 0, ac3(kqvBitRate_Variable, false), "MPEG_TS_SD_NA_ISO"},
        {"AC-3 at 44.1 kHz", 0, With(SdNa(), [](TsRecord& r) { r.mTracks[0].mRate = 44100; }),
         nullptr},
        {"no sampling rate", 0, With(SdNa(), [](TsRecord& r) { r.mTracks[0].mRate = 0; }), nullptr},
        {"AC-3 5.1", 0, With(SdNa(), [](TsRecord& r) { r.mTracks[0].mChannels = 6; }),
         "MPEG_TS_SD_NA_ISO"},
        {"AC-3 7 channels", 0, With(SdNa(), [](TsRecord& r) { r.mTracks[0].mChannels = 7; }),
         nullptr},
        {"codec case differs", 0, With(SdNa(), [](TsRecord& r) { r.mTracks[0].mCodec = "ac3"; }),
         nullptr},
        {"MP2 on SD NA", 0,
         With(SdNa(),
              [](TsRecord& r) {
                  // 44.1 kHz is accepted for Layer II here, although AC-3 at the same rate is
                  // refused a few rows above: the sampling rate limit belongs to the audio row,
                  // not to the video.
                  r.mTracks = {{"MP2", 44100, 2, 384'000}};
              }),
         "MPEG_TS_SD_NA_MPEG1_L2_ISO"},
        // MPEG_TS_SD_EU's Layer II row takes any rate up to 48 kHz and 5 channels.
        {"EU Layer II", 0, SdEu(), "MPEG_TS_SD_EU_ISO"},
        {"EU Layer II at 22.05 kHz", 0,
         With(SdEu(), [](TsRecord& r) { r.mTracks[0].mRate = 22050; }), "MPEG_TS_SD_EU_ISO"},
        {"EU Layer II at 96 kHz", 0, With(SdEu(), [](TsRecord& r) { r.mTracks[0].mRate = 96000; }),
         nullptr},
        {"EU Layer II 5 channels", 0, With(SdEu(), [](TsRecord& r) { r.mTracks[0].mChannels = 5; }),
         "MPEG_TS_SD_EU_ISO"},
        {"EU Layer II 6 channels", 0, With(SdEu(), [](TsRecord& r) { r.mTracks[0].mChannels = 6; }),
         nullptr},
        {"EU Layer I", 0, With(SdEu(), [](TsRecord& r) { r.mTracks[0].mCodec = "MP1"; }),
         "MPEG_TS_SD_EU_ISO"},
        {"DTS", 0, SdDts(), "MPEG_TS_SD_DTS_ISO"},
        {"DTS at 96 kHz", 0, With(SdDts(), [](TsRecord& r) { r.mTracks[0].mRate = 96000; }),
         "MPEG_TS_SD_DTS_ISO"},
        {"DTS above 1536k", 0,
         With(SdDts(), [](TsRecord& r) { r.mTracks[0].mBitRate = 1'536'001; }), nullptr},
        {"DTS-HD 7.1", 0,
         With(SdDts(),
              [](TsRecord& r) {
                  // The 6 Mbit/s is far over the 1'536'000 that plain DTS may have, so the rate
                  // limit goes with the codec. The profile name is the same for both.
                  r.mTracks = {{"DTSHD", 96000, 8, 6'000'000}};
              }),
         "MPEG_TS_SD_DTS_ISO"},
        {"DTS time-stamped", 0,
         With(SdDts(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; }), nullptr},
        {"AVC AC-3 at 448k", 0, AvcNa(), "AVC_TS_NA_ISO"},
        {"AVC AC-3 above 448k", 0,
         With(AvcNa(), [](TsRecord& r) { r.mTracks[0].mBitRate = 448'001; }), nullptr},
        {"AVC E-AC-3 at 3024k", 0,
         With(AvcNa(),
              [](TsRecord& r) {
                  // E-AC-3 leads to the same profile as AC-3 but with its own limit, 3'024'000
                  // against 448'000.
                  r.mTracks = {{"AC3+", 48000, 6, 3'024'000}};
              }),
         "AVC_TS_NA_ISO"},
        {"AVC E-AC-3 above 3024k", 0,
         With(AvcNa(),
              [](TsRecord& r) {
                  r.mTracks = {{"AC3+", 48000, 6, 3'024'001}};
              }),
         nullptr},
        {"AVC HE-AAC", 0, With(AvcEu(), [](TsRecord& r) { r.mTracks[0].mCodec = "HE_AAC_LATM"; }),
         "AVC_TS_EU_ISO"},
        {"AVC AAC in ADTS", 0, With(AvcEu(), [](TsRecord& r) { r.mTracks[0].mCodec = "AAC_LC"; }),
         nullptr},
        {"MPEG1 at 48 kHz", 0, With(Mpeg1(), [](TsRecord& r) { r.mTracks[0].mRate = 48000; }),
         nullptr},
        {"MPEG1 above 224k", 0, With(Mpeg1(), [](TsRecord& r) { r.mTracks[0].mBitRate = 224'001; }),
         nullptr},
        {"MPEG1 3 channels", 0, With(Mpeg1(), [](TsRecord& r) { r.mTracks[0].mChannels = 3; }),
         nullptr},
    };
    CheckAll(cases);
}

TEST(MPEGTSDLNA, AudioTracks) {
    // AAC-LC fits no profile for this MPEG-2 stream, so the track serves as one that must be
    // skipped.
    const Track aac = {"AAC_LC", 48000, 2, 128'000};
    const Track ac3 = {"AC3", 48000, 2, 384'000};
    const Case cases[] = {
        {"second track fits", 0,
         With(SdNa(),
              [&](TsRecord& r) {
                  r.mTracks = {aac, ac3};
              }),
         "MPEG_TS_SD_NA_ISO"},
        {"first fitting track wins", 0,
         With(SdNa(),
              [&](TsRecord& r) {
                  // Both tracks fit, under different profile names. The result comes from the
                  // Layer II track because it is first, even though the AC-3 track would give the
                  // plainer MPEG_TS_SD_NA.
                  r.mTracks = {{"MP2", 48000, 2, 256'000}, ac3};
              }),
         "MPEG_TS_SD_NA_MPEG1_L2_ISO"},
        {"no track fits", 0,
         With(SdNa(),
              [&](TsRecord& r) {
                  r.mTracks = {aac, aac, aac};
              }),
         nullptr},
        {"ninth track fits", 0,
         With(SdNa(),
              [&](TsRecord& r) {
                  // Eight tracks that do not fit come before the one that does, which shows that
                  // the search does not stop after eight.
                  r.mTracks = std::vector<Track>(8, aac);
                  r.mTracks.push_back(ac3);
              }),
         "MPEG_TS_SD_NA_ISO"},
        {"no audio", 0, With(SdNa(), [](TsRecord& r) { r.mTracks.clear(); }), nullptr},
    };
    CheckAll(cases);

    // Only the counted tracks are tried.
    qvMediaInfo info = With(SdNa(), [&](TsRecord& r) { r.mTracks = {aac, ac3}; }).ToInfo();
    // The keys of track 2 are still in the record. Lowering the count hides its AC-3 track and
    // leaves just the AAC track, which does not fit.
    info.Set(kqvInfo_AudioTrackCount, 1u);
    EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    // A count past the record's last track key tries the tracks it holds.
    info.Set(kqvInfo_AudioTrackCount, 0xFFFFFFu);
    // The same record is used again, now with a count of 16'777'215. Track 2 is back in reach and
    // gives the match.
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
}

TEST(MPEGTSDLNA, VideoLimits) {
    // Where a rate has a limit, one row sits on it and the next goes one past it. The AVC levels
    // show a range with two ends: 30 and 40 pass, 22 and 41 do not. For MPEG-2 on SD NA, High
    // Level (4) passes and Low Level (10) does not.
    const Case cases[] = {
        {"MP@HL on SD NA", 0, With(SdNa(), [](TsRecord& r) { r.mLevel = 4; }), "MPEG_TS_SD_NA_ISO"},
        {"MP@LL", 0, With(SdNa(), [](TsRecord& r) { r.mLevel = 10; }), nullptr},
        {"Simple profile", 0, With(SdNa(), [](TsRecord& r) { r.mProfile = 5; }), nullptr},
        {"4:2:2 chroma", 0, With(SdNa(), [](TsRecord& r) { r.mChroma = kVideoChroma_4_2_2; }),
         nullptr},
        {"EU at its video rate", 0, With(SdEu(), [](TsRecord& r) { r.mVideoRate = 15'000'000; }),
         "MPEG_TS_SD_EU_ISO"},
        // MPEG_TS_JP at High-1440 needs at least 4 Mbit/s of video.
        {"JP at its lowest video rate", 0, JpH14(), "MPEG_TS_JP_T"},
        {"JP below its lowest video rate", 0,
         With(JpH14(), [](TsRecord& r) { r.mVideoRate = 3'999'999; }), nullptr},
        {"JP at its highest video rate", 0,
         With(JpH14(), [](TsRecord& r) { r.mVideoRate = 24'000'000; }), "MPEG_TS_JP_T"},
        {"JP above its highest video rate", 0,
         With(JpH14(), [](TsRecord& r) { r.mVideoRate = 24'000'001; }), nullptr},
        {"MPEG1 at its video rate", 0, Mpeg1(), "MPEG1"},
        {"MPEG1 above its video rate", 0,
         With(Mpeg1(), [](TsRecord& r) { r.mVideoRate = 1'152'001; }), nullptr},
        // bit_rate_value 2880 (mpeg2enc's Video CD streams); gupnp-dlna's
        // MPEG1 row takes up to 1152000 as well.
        {"MPEG1 at 1152000", 0, With(Mpeg1(), [](TsRecord& r) { r.mVideoRate = 1'152'000; }),
         "MPEG1"},
        {"MPEG1 with a level", 0, With(Mpeg1(), [](TsRecord& r) { r.mLevel = 8; }), nullptr},
        {"AVC level 4.1", 0, With(AvcEu(), [](TsRecord& r) { r.mLevel = 41; }), nullptr},
        {"AVC level 3.0", 0, With(AvcEu(), [](TsRecord& r) { r.mLevel = 30; }), "AVC_TS_EU_ISO"},
        {"AVC level 2.2", 0, With(AvcEu(), [](TsRecord& r) { r.mLevel = 22; }), nullptr},
        {"AVC Baseline", 0, With(AvcEu(), [](TsRecord& r) { r.mProfile = 66; }), nullptr},
        {"AVC Main EU", 0, With(AvcEu(), [](TsRecord& r) { r.mProfile = 77; }), "AVC_TS_EU_ISO"},
        {"AVC NA at 30 Mbit/s", 0, With(AvcNa(), [](TsRecord& r) { r.mVideoRate = 30'000'000; }),
         "AVC_TS_NA_ISO"},
        {"AVC NA above 30 Mbit/s", 0, With(AvcNa(), [](TsRecord& r) { r.mVideoRate = 30'000'001; }),
         nullptr},
        {"AVC NA time-stamped", 0,
         With(AvcNa(), [](TsRecord& r) { r.mMime = kTTS, r.mTimeStamps = 1; }), "AVC_TS_NA_T"},
    };
    CheckAll(cases);
}

TEST(MPEGTSDLNA, Resolutions) {
    // Changes the frame rate alone and leaves 720x480 16/9, so a failure can come from nothing
    // else.
    auto frameRate = [](float aRate) {
        return With(SdNa(), [aRate](TsRecord& r) { r.mFrameRate = aRate; });
    };
    auto aspect = [](float anAspect) {
        return With(SdNa(), [anAspect](TsRecord& r) { r.mAspect = anAspect; });
    };
    // The aspect ratio is rounded to a near standard value before the rows are compared: 1.76 and
    // 1.82 count as 16/9 (1.778) and 1.35 as 4/3 (1.333), but 1.73 is too far off and matches no
    // row. Frame rates have a much smaller tolerance: 29.97003 passes as 29.97 and 29.96 does not.
    const Case cases[] = {
        {"29.97 as 30000/1001", 0, frameRate(30000.0f / 1001.0f), "MPEG_TS_SD_NA_ISO"},
        {"29.97003", 0, frameRate(29.97003f), "MPEG_TS_SD_NA_ISO"},
        {"29.96", 0, frameRate(29.96f), nullptr},
        {"59.94 on an interlaced row", 0, frameRate(59.94f), "MPEG_TS_SD_NA_ISO"},
        {"no frame rate", 0, frameRate(0), nullptr},
        {"aspect 1.76 taken as 16/9", 0, aspect(1.76f), "MPEG_TS_SD_NA_ISO"},
        {"aspect 1.82 taken as 16/9", 0, aspect(1.82f), "MPEG_TS_SD_NA_ISO"},
        {"aspect 1.73 kept", 0, aspect(1.73f), nullptr},
        {"aspect 1.35 taken as 4/3", 0, aspect(1.35f), "MPEG_TS_SD_NA_ISO"},
        {"no aspect", 0, aspect(0), nullptr},
        // 1.0 is not rounded, and matches the rows of aspect 1.
        {"square 640x480", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 640, r.mAspect = 1.0f; }),
         "MPEG_TS_SD_NA_ISO"},
        {"square 720x480", 0, With(SdNa(), [](TsRecord& r) { r.mAspect = 1.0f; }), nullptr},
        {"4/3 at 544x480", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 544, r.mAspect = k4_3; }),
         "MPEG_TS_SD_NA_ISO"},
        {"other width", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 721; }), nullptr},
        {"EU 2.21:1 taken as 2.2", 0, With(SdEu(), [](TsRecord& r) { r.mAspect = 2.21f; }),
         "MPEG_TS_SD_EU_ISO"},
        // Rows gupnp-dlna's profiles also hold: 25p SD in Europe, 29.97p at
        // 544, 480 and 352 x 480 16/9, 1440x1080 at High-1440 (HDV).
        {"EU 25p 16/9", 0, With(SdEu(), [](TsRecord& r) { r.mFrameRate = 25; }),
         "MPEG_TS_SD_EU_ISO"},
        {"EU 25p 4/3 at 352x288", 0,
         With(SdEu(),
              [](TsRecord& r) {
                  // All four values change together because size, aspect ratio and frame rate are
                  // matched as one combination.
                  r.mWidth = 352, r.mHeight = 288, r.mAspect = k4_3, r.mFrameRate = 25;
              }),
         "MPEG_TS_SD_EU_ISO"},
        {"EU 25p at 2.21:1 stays out", 0,
         With(SdEu(), [](TsRecord& r) { r.mAspect = 2.21f, r.mFrameRate = 25; }), nullptr},
        {"EU 24p stays out", 0, With(SdEu(), [](TsRecord& r) { r.mFrameRate = 24; }), nullptr},
        {"16/9 29.97p at 544x480", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 544; }),
         "MPEG_TS_SD_NA_ISO"},
        {"16/9 29.97p at 480x480", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 480; }),
         "MPEG_TS_SD_NA_ISO"},
        {"16/9 29.97p at 352x480", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = 352; }),
         "MPEG_TS_SD_NA_ISO"},
        {"1440x1080 at High-1440", 0,
         With(HdNa(), [](TsRecord& r) { r.mWidth = 1440, r.mLevel = 6; }), "MPEG_TS_HD_NA_ISO"},
        {"1440x1080 at Main level stays out", 0,
         With(HdNa(), [](TsRecord& r) { r.mWidth = 1440, r.mLevel = 8; }), nullptr},
        // The MPEG1 rows accept any aspect ratio; the DTS rows any resolution.
        {"MPEG1 any aspect", 0, With(Mpeg1(), [](TsRecord& r) { r.mAspect = 0; }), "MPEG1"},
        {"MPEG1 240 lines at 23.976", 0,
         With(Mpeg1(),
              [](TsRecord& r) { r.mHeight = 240, r.mAspect = k4_3, r.mFrameRate = 23.976f; }),
         "MPEG1"},
        {"MPEG1 other size", 0, With(Mpeg1(), [](TsRecord& r) { r.mWidth = 320; }), nullptr},
        {"DTS any size", 0,
         With(SdDts(),
              [](TsRecord& r) { r.mWidth = 0, r.mHeight = 0, r.mAspect = 0, r.mFrameRate = 0; }),
         "MPEG_TS_SD_DTS_ISO"},
        {"HD DTS any size", 0,
         With(SdDts(), [](TsRecord& r) { r.mLevel = 4, r.mWidth = 4096, r.mHeight = 2160; }),
         "MPEG_TS_HD_DTS_ISO"},
        {"AVC EU 1920x1080 at 29.97", 0, With(AvcEu(), [](TsRecord& r) { r.mFrameRate = 29.97f; }),
         nullptr},
    };
    CheckAll(cases);
}

TEST(MPEGTSDLNA, SystemBitRate) {
    // A rate of 0 makes ToInfo() leave the key out, so the "unknown rate" rows test a missing key
    // and not a stored zero.
    auto rate = [](TsRecord aRecord, uint32 aRate) {
        return With(aRecord, [aRate](TsRecord& r) { r.mSystemRate = aRate; });
    };
    // An unknown rate passes, but 0xFFFFFFFF is treated as a real rate and is over the limit. The
    // limit depends on the profile: 19'392'700 for MPEG_TS_SD_NA and 1'411'200 for MPEG1.
    const Case cases[] = {
        {"unknown rate", 0, rate(SdNa(), 0), "MPEG_TS_SD_NA_ISO"},
        {"at the ATSC rate", 0, rate(SdNa(), 19'392'700), "MPEG_TS_SD_NA_ISO"},
        {"above the ATSC rate", 0, rate(SdNa(), 19'392'701), nullptr},
        {"all ones", 0, rate(SdNa(), 0xFFFFFFFF), nullptr},
        {"MPEG1 above 1411200", 0, rate(Mpeg1(), 1'411'201), nullptr},
        {"MPEG1 unknown rate", 0, rate(Mpeg1(), 0), "MPEG1"},
    };
    CheckAll(cases);
}

// Covers the streams that are turned away with a message of their own. Each row changes one field
// of a fitting stream, so the message can be tied to that field.
TEST(MPEGTSDLNA, Refusals) {
    struct Refusal {
        const char* mName;
        TsRecord mRecord;
        const char* mMessage;  // warning
    };
    const Refusal refusals[] = {
        {"no video track", With(SdNa(), [](TsRecord& r) { r.mVideoTracks = 0; }),
         "MPEGTSParser2: No DLNA profile with video track count: 0\n"},
        {"two video tracks", With(SdNa(), [](TsRecord& r) { r.mVideoTracks = 2; }),
         "MPEGTSParser2: No DLNA profile with video track count: 2\n"},
        {"MPEG-4 video", With(SdNa(), [](TsRecord& r) { r.mVideoCodec = kVideoCodec_MPEG4; }),
         "MPEGTSParser2: No TS DLNA profile with video codec: MPEG-4\n"},
        {"MPEG-4 Visual",
         With(SdNa(), [](TsRecord& r) { r.mVideoCodec = kVideoCodec_MPEG4_VISUAL; }),
         "MPEGTSParser2: No TS DLNA profile with video codec: MPEG-4 VISUAL\n"},
        {"codec in lower case", With(SdNa(), [](TsRecord& r) { r.mVideoCodec = "mpeg-2"; }),
         "MPEGTSParser2: No TS DLNA profile with video codec: mpeg-2\n"},
        {"no codec", With(SdNa(), [](TsRecord& r) { r.mVideoCodec = ""; }),
         "MPEGTSParser2: No TS DLNA profile with video codec: \n"},
        {"other MIME type", With(SdNa(), [](TsRecord& r) { r.mMime = "video/mp2t"; }),
         "MPEGTSParser2: No DLNA profile with MIME type: video/mp2t\n"},
        {"no audio track", With(SdNa(), [](TsRecord& r) { r.mTracks.clear(); }),
         "MPEGTSParser2: No DLNA profile with audio track count: 0\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.mName);
        // Made anew for each row, so a message logged for an earlier row cannot satisfy a later
        // one.
        LogCapture log;
        qvMediaInfo info = refusal.mRecord.ToInfo();
        EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
        EXPECT_FALSE(info.Has(kqvInfo_DLNA));
        // ASSERT and not EXPECT: a failure here ends the whole test, and the remaining rows are
        // not run.
        ASSERT_FALSE(log.Records().empty());
        bool found = false;
        // Other records may be logged as well, so the list is searched. Text and level must match
        // in the same record; the right words at another level do not count.
        for (const LogCapture::Record& record : log.Records())
            found =
                found || (record.mText == refusal.mMessage && record.mLevel == kqvLogLevel_Warning);
        EXPECT_TRUE(found);
    }
}

TEST(MPEGTSDLNA, MissingKeys) {
    // mProfile is NULL when the match must fail without the key. Otherwise it is the name that is
    // still found.
    struct Missing {
        const char* mKey;
        const char* mProfile;
    };
    // Keys the matcher cannot do without, and those whose absence passes
    // (unknown system rate; no video rate is within every lowest rate of 0).
    const Missing missing[] = {
        {kqvInfo_HasVideoTrack, nullptr},
        {kqvInfo_VideoCodec, nullptr},
        {kqvInfo_MimeType, nullptr},
        {kqvInfo_VideoProfile, nullptr},
        {kqvInfo_VideoLevel, nullptr},
        {kqvInfo_VideoChroma, nullptr},
        {kqvInfo_Width, nullptr},
        {kqvInfo_Height, nullptr},
        {kqvInfo_VideoAspectRatio, nullptr},
        {kqvInfo_VideoFrameRate, nullptr},
        {kqvInfo_AudioTrackCount, nullptr},
        {kqvInfo_AudioCodec, nullptr},
        {kqvInfo_AudioSamplingRate, nullptr},
        {kqvInfo_MaxBitRate, "MPEG_TS_SD_NA_ISO"},
        {kqvInfo_VideoMaxBitRate, "MPEG_TS_SD_NA_ISO"},
        {kqvInfo_AudioChannelCount, "MPEG_TS_SD_NA_ISO"},
        {kqvInfo_AudioMaxBitRate, "MPEG_TS_SD_NA_ISO"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.mKey);
        // The system rate is set because ToInfo() would otherwise leave its key out, and removing
        // it would test nothing. 1'000'000 is well under the 19'392'700 limit, so the rate does
        // not affect the other rows.
        qvMediaInfo info = With(SdNa(), [](TsRecord& r) { r.mSystemRate = 1'000'000; }).ToInfo();
        info.Remove(m.mKey);
        EXPECT_EQ(qvMPEGTS_SetMpegTSMediaProfile(0, &info), m.mProfile != nullptr);
        EXPECT_EQ(info.GetCString(kqvInfo_DLNA).Str(),
                  m.mProfile ? std::string("DLNA.ORG_PN=") + m.mProfile : std::string());
    }

    // An empty record and a null record must both be refused with false, and the empty one must
    // not gain a profile key.
    qvMediaInfo empty;
    EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, &empty));
    EXPECT_FALSE(empty.Has(kqvInfo_DLNA));
    EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, nullptr));
}

TEST(MPEGTSDLNA, OddValues) {
    // NaN compares false with everything, itself included, so a check written as "refuse if below
    // or above" would let it through. The rows make sure that it is refused wherever the value
    // counts.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An extreme value fails where a row sets a limit or an exact value and passes where the row
    // sets none. The all-ones video rate therefore still fits MPEG_TS_SD_NA, and the NaN aspect
    // ratio still fits MPEG1, whose rows ignore it.
    const Case cases[] = {
        {"all-ones size", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = r.mHeight = 0xFFFFFFFF; }),
         nullptr},
        {"zero size", 0, With(SdNa(), [](TsRecord& r) { r.mWidth = r.mHeight = 0; }), nullptr},
        {"all-ones level", 0, With(SdNa(), [](TsRecord& r) { r.mLevel = 0xFFFFFFFF; }), nullptr},
        {"all-ones video rate", 0, With(SdNa(), [](TsRecord& r) { r.mVideoRate = 0xFFFFFFFF; }),
         "MPEG_TS_SD_NA_ISO"},
        {"all-ones channels", 0,
         With(SdNa(), [](TsRecord& r) { r.mTracks[0].mChannels = 0xFFFFFFFF; }), nullptr},
        {"all-ones sampling rate", 0,
         With(SdEu(), [](TsRecord& r) { r.mTracks[0].mRate = 0xFFFFFFFF; }), nullptr},
        {"NaN aspect", 0, With(SdNa(), [nan](TsRecord& r) { r.mAspect = nan; }), nullptr},
        {"NaN frame rate", 0, With(SdNa(), [nan](TsRecord& r) { r.mFrameRate = nan; }), nullptr},
        {"infinite frame rate", 0, With(SdNa(), [inf](TsRecord& r) { r.mFrameRate = inf; }),
         nullptr},
        {"NaN aspect, any aspect allowed", 0,
         With(Mpeg1(), [nan](TsRecord& r) { r.mAspect = nan; }), "MPEG1"},
        {"negative frame rate", 0, With(SdNa(), [](TsRecord& r) { r.mFrameRate = -29.97f; }),
         nullptr},
    };
    CheckAll(cases);

    // Values of another kind than the matcher reads count as absent.
    qvMediaInfo info = SdNa().ToInfo();
    info.Set(kqvInfo_HasVideoTrack, "1");
    EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    // Built again so that the string written above does not carry over.
    info = SdNa().ToInfo();
    // Unlike the string, an int is accepted where a float is expected. 30 is also a rate of its
    // own that fits at 704x480 16/9, not a rounded 29.97.
    info.Set(kqvInfo_VideoFrameRate, 30);  // a whole rate written as int
    info.Set(kqvInfo_Width, 704u);
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    EXPECT_EQ(info.GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=MPEG_TS_SD_NA_ISO");
}

// A record that already holds a profile keeps it when none fits, and gets the
// new one when one does.
TEST(MPEGTSDLNA, WritesOnlyOnMatch) {
    // A width of 1 is in no MPEG_TS_SD_NA row, while the rest of the stream still fits.
    qvMediaInfo info = With(SdNa(), [](TsRecord& r) { r.mWidth = 1; }).ToInfo();
    info.Set(kqvInfo_DLNA, "DLNA.ORG_PN=OLD");
    EXPECT_FALSE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    EXPECT_EQ(info.GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=OLD");
    // The same record is used again with just the width corrected, so the old profile is still
    // there and the second call has to replace it.
    info.Set(kqvInfo_Width, 720u);
    EXPECT_TRUE(qvMPEGTS_SetMpegTSMediaProfile(0, &info));
    EXPECT_EQ(info.GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=MPEG_TS_SD_NA_ISO");
}

}  // namespace
