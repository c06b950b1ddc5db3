/*
 * Builds small Matroska files in memory, or reads sample files, runs them through MKVParser and
 * compares the resulting qvMediaInfo with the expected track values. Audio and Subtitle make
 * single track entries, MkvFile joins them into a segment in the caller's order, and ParseMkv
 * turns the bytes into a record. File order matters: it picks the primary audio track when the
 * flags do not, and it numbers the keys of the other tracks. Table rows run under SCOPED_TRACE, so
 * a failure names its row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/matroska/MKVParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/EbmlBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/TrackCheck.h"

using namespace ebml;

namespace {

// Matroska IDs are written with their EBML length marker included, so the leading bits must agree
// with the byte count: 0x88 starts with 1 and takes one byte, 0x55AA starts with 01 and takes two,
// 0x22B59C starts with 001 and takes three.
enum : uint64_t {
    kLanguage = 0x22B59C,
    kLanguageBCP47 = 0x22B59D,
    kFlagDefault = 0x88,
    kFlagForced = 0x55AA,
};

std::unique_ptr<qvMediaInfo> ParseMkv(const Bytes& aBytes) {
    MKVParser parser(nullptr);
    return ParseBytes(parser, aBytes, true);
}

// The segment gets an info element and the tracks but no cluster, so the expected values have to
// come from the track headers alone.
Bytes MkvFile(const std::vector<Bytes>& aTracks) {
    Bytes tracks = Element(kTracks, Cat(aTracks));
    return Cat({EbmlHeader(), SegmentOf({InfoOf(10e9), tracks})});
}

// Gives the file a video track, without which the audio-dependent AVC_MKV profile names expected
// below could not arise. Profile and level appear twice in the configuration, and the two copies
// have to agree.
Bytes AvcHigh40() {
    const Bytes config{0x01, 100, 0x00, 40, 0xFF, 0xE1, 0x00, 0x04, 0x67, 100, 0x00, 40};
    return TrackEntry(1, "V_MPEG4/ISO/AVC",
                      {Element(kCodecPrivate, config),
                       Master(kVideo, {UInt(kPixelWidth, 1280), UInt(kPixelHeight, 720)})});
}

// An audio track; aDefault < 0 leaves FlagDefault out (it then means 1).
Bytes Audio(const std::string& aCodec, double aRate, int aDefault = -1,
            const std::string& aLanguage = "", const std::string& aBcp47 = "") {
    Bytes extra = Master(kAudio, {Float(kSamplingFrequency, aRate), UInt(kChannels, 2)});
    // A stored 0 and a missing flag are different inputs: 0 says "not default", while leaving the
    // element out means 1. That is why -1 is the marker for absence.
    if (aDefault >= 0) extra = Cat({extra, UInt(kFlagDefault, static_cast<uint64_t>(aDefault))});
    if (!aLanguage.empty()) extra = Cat({extra, Text(kLanguage, aLanguage)});
    if (!aBcp47.empty()) extra = Cat({extra, Text(kLanguageBCP47, aBcp47)});
    // The first argument is the Matroska track type: 2 for audio, as 1 is video in AvcHigh40 and
    // 0x11 is subtitle in Subtitle.
    return TrackEntry(2, aCodec, {extra});
}

// Negative aDefault or aForced leaves that flag out. The two then differ in meaning: a missing
// FlagDefault counts as 1, a missing FlagForced as 0.
Bytes Subtitle(const std::string& aCodec, const std::string& aLanguage, int aDefault, int aForced) {
    Bytes extra = Text(kLanguage, aLanguage);
    if (aDefault >= 0) extra = Cat({extra, UInt(kFlagDefault, static_cast<uint64_t>(aDefault))});
    if (aForced >= 0) extra = Cat({extra, UInt(kFlagForced, static_cast<uint64_t>(aForced))});
    return TrackEntry(0x11, aCodec, {extra});
}

}  // namespace

// Every track of the files mkvmerge, ffmpeg and GStreamer wrote
// (make_tracks.sh), as ffprobe -show_streams lists them.
TEST(MKVTracksTest, RealFilesListEveryTrack) {
    struct Case {
        const char* mFile;
        std::vector<ExpectedAudio> mAudio;
        std::vector<ExpectedSubtitle> mSubtitles;
        const char* mDLNA;
    };
    const Case cases[] = {
        // The second audio track is the default one: it is the primary track.
        {"mkvmerge_tracks.mkv",
         {{"AAC", 44100, 1, "fre"}, {"AC3", 48000, 2, "eng"}},
         {{"SUBRIP", "eng", 0}, {"ASS", "ger", kSubtitleFlag_Forced}, {"WEBVTT", nullptr, 0}},
         "DLNA.ORG_PN=AVC_MKV_HP_HD_AAC_MULT5"},
        {"ffmpeg_tracks.mkv",
         {{"MP3", 48000, 1, "spa"}, {"OPUS", 48000, 1, "jpn"}},
         {{"SUBRIP", "ita", 0}},
         "DLNA.ORG_PN=AVC_MKV_MP_HD_MPEG1_L3"},
        {"gst_two_audio.mka",
         {{"VORBIS", 48000, 2, "ger"}, {"VORBIS", 44100, 1, "eng"}},
         {},
         nullptr},
        // Single-track files keep their records.
        {"h264_ac3.mkv", {{"AC3", 48000, 1, nullptr}}, {}, "DLNA.ORG_PN=AVC_MKV_HP_HD_AC3"},
        {"subtitle.mks", {}, {{"SUBRIP", nullptr, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        auto info = ParseMkv(ReadDataFile(std::string("mkv/") + c.mFile));
        // A fatal assertion returns from the test body, which keeps the dereferences below from a
        // null record but also skips the remaining rows.
        ASSERT_NE(info, nullptr);
        ExpectAudioTracks(*info, c.mAudio);
        ExpectSubtitleTracks(*info, c.mSubtitles);
        ExpectText(*info, kqvInfo_DLNA, c.mDLNA);
    }
}

// The primary audio track is the first one flagged default (the flag is 1
// when not stored), else the first; its values and the profile follow it,
// the others keep file order under the per-track keys.
TEST(MKVTracksTest, PrimaryAudioTrackIsTheFirstDefault) {
    struct Case {
        const char* mName;
        std::vector<Bytes> mAudio;
        const char* mPrimary;
        const char* mSecond;
        const char* mThird;
        const char* mDLNA;
    };
    const Case cases[] = {
        {"no flags: the first",
         {Audio("A_AC3", 48000), Audio("A_AAC", 44100)},
         "AC3",
         "AAC",
         nullptr,
         "DLNA.ORG_PN=AVC_MKV_HP_HD_AC3"},
        {"first not default",
         {Audio("A_AC3", 48000, 0), Audio("A_AAC", 44100), Audio("A_DTS", 48000)},
         "AAC",
         "AC3",
         "DTS",
         "DLNA.ORG_PN=AVC_MKV_HP_HD_AAC_MULT5"},
        {"none default: the first",
         {Audio("A_AAC", 44100, 0), Audio("A_AC3", 48000, 0)},
         "AAC",
         "AC3",
         nullptr,
         "DLNA.ORG_PN=AVC_MKV_HP_HD_AAC_MULT5"},
        {"last default",
         {Audio("A_MPEG/L3", 48000, 0), Audio("A_AAC", 44100, 0), Audio("A_AC3", 48000, 1)},
         "AC3",
         "MP3",
         "AAC",
         "DLNA.ORG_PN=AVC_MKV_HP_HD_AC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<Bytes> tracks{AvcHigh40()};
        // The audio tracks follow the video track in table order. In "first not default" AC3 is
        // flagged 0 and AAC has no flag, so AAC becomes primary, AC3 moves to key 2 and DTS stays
        // third.
        tracks.insert(tracks.end(), c.mAudio.begin(), c.mAudio.end());
        auto info = ParseMkv(MkvFile(tracks));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), c.mAudio.size());
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mPrimary);
        EXPECT_EQ(info->GetCString(kqvInfo_Audio_2_Codec), c.mSecond);
        ExpectText(*info, qvInfoAudioID(3, kqvInfo_AudioCodec), c.mThird);
        // The expected rate is derived from the codec just reported, which checks that both values
        // come from the same track. It relies on the table giving 44100 to its AAC tracks and
        // 48000 to the others, so new rows must keep to that.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0),
                  info->GetCString(kqvInfo_AudioCodec) == "AAC" ? 44100u : 48000u);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mDLNA);
    }
}

TEST(MKVTracksTest, TracksPastTheNinthAreCountedNotWritten) {
    std::vector<Bytes> audio;
    std::vector<Bytes> all;
    // Index 8 is the ninth track, the last one with keys of its own. Its different codec proves
    // that key 9 holds that very track. No default flag is stored, so the first track is primary
    // and file order is kept.
    for (int i = 0; i < 11; ++i) all.push_back(Audio(i == 8 ? "A_DTS" : "A_AAC", 48000));
    for (int i = 0; i < 11; ++i) all.push_back(Subtitle("S_VOBSUB", "eng", 0, -1));
    auto info = ParseMkv(MkvFile(all));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 11u);
    EXPECT_EQ(info->GetCString(qvInfoAudioID(9, kqvInfo_AudioCodec)), "DTS");
    EXPECT_EQ(info->GetUInt32(kqvInfo_SubtitleTrackCount, 0), 11u);
    EXPECT_EQ(info->GetCString(qvInfoSubtitleID(9, kqvInfo_Subtitle)), "VOBSUB");
}

// Language (ISO 639-2, "eng" when not stored) and LanguageBCP47, which
// overrides it; "und" is no language.
TEST(MKVTracksTest, LanguagesReduceToISO639_2) {
    struct Case {
        const char* mLanguage;
        const char* mBcp47;
        const char* mExpected;
    };
    // The BCP 47 tag is cut to its primary language and mapped to the bibliographic code, so
    // "de-CH" becomes "ger" and replaces "fre". A tag that yields no language still overrides:
    // "eng" with "und" gives none instead of falling back to "eng".
    const Case cases[] = {
        {"", "", "eng"},         {"fre", "", "fre"},
        {"und", "", nullptr},    {"fre", "de-CH", "ger"},
        {"eng", "pt-BR", "por"}, {"", "fil", "fil"},
        {"eng", "und", nullptr}, {"eng", "x-klingon", nullptr},
        {"", "qq", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mLanguage) + "/" + c.mBcp47);
        // The first track has no flag and so is primary; the second is flagged 0. The same
        // language therefore has to come out under the primary key and under the key of track 2.
        auto info = ParseMkv(MkvFile({Audio("A_AAC", 48000, -1, c.mLanguage, c.mBcp47),
                                      Audio("A_AC3", 48000, 0, c.mLanguage, c.mBcp47)}));
        ASSERT_NE(info, nullptr);
        ExpectText(*info, kqvInfo_AudioLanguage, c.mExpected);
        ExpectText(*info, kqvInfo_Audio_2_Language, c.mExpected);
    }
}

TEST(MKVTracksTest, SubtitleCodecsAndFlags) {
    // The first track stores no default flag and still reports Default. The last one has a codec
    // ID without a known name: its codec is left out, while its language and forced flag are kept.
    auto info = ParseMkv(
        MkvFile({Subtitle("S_HDMV/PGS", "jpn", -1, 1), Subtitle("S_DVBSUB", "und", 0, 0),
                 Subtitle("S_TEXT/WEBVTT", "fin", 1, -1), Subtitle("S_NEW/KIND", "swe", 0, 1)}));
    ASSERT_NE(info, nullptr);
    ExpectSubtitleTracks(*info, {{"PGS", "jpn", kSubtitleFlag_Default | kSubtitleFlag_Forced},
                                 {"DVBSUB", nullptr, 0},
                                 {"WEBVTT", "fin", kSubtitleFlag_Default},
                                 {nullptr, "swe", kSubtitleFlag_Forced}});
    // With no audio track the count key is missing altogether, not stored as 0.
    EXPECT_FALSE(info->Has(kqvInfo_AudioTrackCount));
}
