// The text view for people: units, named profiles and one line per track.
#include <gtest/gtest.h>

#include <string>

#include "frame/qvInfoKeys.h"
#include "tools/qvprobe/HumanText.h"

namespace {

// Sets the kind together with the one member that belongs to it, as Real and Text below do. A kind
// that does not fit its member would leave the view reading a field nobody filled.
ProbeValue Number(const char* aKey, qvuint64 aValue) {
    ProbeValue value;
    value.mKey = aKey;
    value.mKind = ProbeValue::kKind_UInt;
    value.mUInt = aValue;
    return value;
}

// For values kept as floating point, here the frame rates; a whole rate such as 25 must still be
// shown without decimals.
ProbeValue Real(const char* aKey, double aValue) {
    ProbeValue value;
    value.mKey = aKey;
    value.mKind = ProbeValue::kKind_Float;
    value.mFloat = aValue;
    return value;
}

// The text is also used for keys whose value the view translates, so "AC3" goes in and "AC-3" is
// expected out.
ProbeValue Text(const char* aKey, const char* aText) {
    ProbeValue value;
    value.mKey = aKey;
    value.mKind = ProbeValue::kKind_String;
    value.mString = aText;
    return value;
}

// The pairs sit on the edges of rounding and of unit changes. 205,449 ms is 205.449 s and shows as
// 3:25.4, while 59,960 ms rounds up to 60.0 s and must carry into the minutes as 1:00.0, not
// appear as 0:60.0. The flag asks for tenths: with false, 3,723,000 ms is 1:02:03.
TEST(HumanText, UnitsAndNames) {
    EXPECT_EQ(HumanDuration(205400, true), "3:25.4");
    EXPECT_EQ(HumanDuration(205449, true), "3:25.4");
    EXPECT_EQ(HumanDuration(59960, true), "1:00.0");
    EXPECT_EQ(HumanDuration(3723000, false), "1:02:03");
    EXPECT_EQ(HumanDuration(0, false), "0:00");
    EXPECT_EQ(HumanSamplingRate(48000), "48 kHz");
    EXPECT_EQ(HumanSamplingRate(44100), "44.1 kHz");
    EXPECT_EQ(HumanSamplingRate(22050), "22.05 kHz");
    EXPECT_EQ(HumanSamplingRate(800), "800 Hz");
    EXPECT_EQ(HumanBitRate(448000), "448 kbit/s");
    // 495,793 is rounded to the nearest thousand, not cut to 495.
    EXPECT_EQ(HumanBitRate(495793), "496 kbit/s");
    EXPECT_EQ(HumanBitRate(24000000), "24.0 Mbit/s");
    // The marker for a variable rate has to become words and not a figure, and a rate of 0 becomes
    // empty text, so no "0 kbit/s" is shown.
    EXPECT_EQ(HumanBitRate(kqvBitRate_Variable), "variable bit rate");
    EXPECT_EQ(HumanBitRate(0), "");
    EXPECT_EQ(HumanChannels(1), "mono");
    EXPECT_EQ(HumanChannels(6), "5.1");
    // A count without a common layout name falls back to the plain number, as an unknown codec
    // name below comes back unchanged.
    EXPECT_EQ(HumanChannels(3), "3 channels");
    EXPECT_EQ(HumanCodecName("AVC1"), "H.264");
    EXPECT_EQ(HumanCodecName("AC3+"), "E-AC-3");
    EXPECT_EQ(HumanCodecName("SOMETHING"), "SOMETHING");
}

// Each codec counts levels its own way. H.264 stores ten times the level, so 40 is 4.0, with 9
// standing for 1b; HEVC stores thirty times, so 153 is 5.1. MPEG-2 uses code numbers in which 8 is
// Main and 4 is High. Numbers without a name are shown as numbers, and a level of -1 leaves the
// level out altogether.
TEST(HumanText, ProfilesAndLevelsNamed) {
    struct Case {
        const char* mCodec;
        qvint64 mProfile;
        qvint64 mLevel;
        const char* mShown;
    } cases[] = {
        {"AVC1", 100, 40, "High@4.0"},      {"AVC1", 77, 31, "Main@3.1"},
        {"AVC1", 66, 9, "Baseline@1b"},     {"AVC1", 244, 11, "High 4:4:4 Predictive@1.1"},
        {"AVC1", 99, 30, "profile 99@3.0"}, {"HEVC", 2, 153, "Main 10@5.1"},
        {"HEVC", 1, 120, "Main@4.0"},       {"MPEG-2", 4, 8, "Main@Main"},
        {"MPEG-2", 1, 4, "High@High"},      {"MPEG-2", 4, 7, "Main level 7"},
        {"VP9", 0, -1, "profile 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mShown);
        EXPECT_EQ(HumanProfile(c.mCodec, c.mProfile, c.mLevel), c.mShown);
    }
}

// Compares the entire block, so order, column widths and separators count as well as the values.
// Track 2 has no bit rate and its line just ends earlier, without an empty field. The duration
// shows tenths because the millisecond key is present beside the one in whole seconds: 205,400 ms
// gives 3:25.4. The DLNA line keeps only the profile name, without its DLNA.ORG_PN= prefix.
TEST(HumanText, OneBlockWithALineForEachTrack) {
    ProbeDescription film;
    film.mParser = "MPEGTS";
    film.mValues = {
        Text(kqvInfo_MimeType, "video/mpeg"),
        Number(kqvInfo_DurationMs, 205400),
        Number(kqvInfo_Duration, 205),
        Text(kqvInfo_VideoCodec, "AVC1"),
        Number(kqvInfo_VideoProfile, 100),
        Number(kqvInfo_VideoLevel, 40),
        Number(kqvInfo_Width, 1920),
        Number(kqvInfo_Height, 1080),
        Real(kqvInfo_VideoFrameRate, 25),
        Number(kqvInfo_AudioTrackCount, 2),
        Text(kqvInfo_AudioCodec, "AC3"),
        Number(kqvInfo_AudioChannelCount, 6),
        Number(kqvInfo_AudioSamplingRate, 48000),
        Number(kqvInfo_AudioBitRate, 448000),
        Text(kqvInfo_AudioLanguage, "eng"),
        Text(kqvInfo_Audio_2_Codec, "AAC_LC"),
        Number(kqvInfo_Audio_2_ChannelCount, 2),
        Number(kqvInfo_Audio_2_SamplingRate, 44100),
        Text(kqvInfo_Audio_2_Language, "deu"),
        Number(kqvInfo_SubtitleTrackCount, 2),
        Text(kqvInfo_Subtitle, "DVB"),
        Text(kqvInfo_SubtitleLanguage, "eng"),
        Number(kqvInfo_SubtitleFlags, kSubtitleFlag_Default),
        Text(kqvInfo_Subtitle_2_Codec, "DVB"),
        Text(kqvInfo_Subtitle_2_Language, "fra"),
        Number(kqvInfo_Subtitle_2_Flags, kSubtitleFlag_Forced),
        Text(kqvInfo_ServiceName, "Das Erste"),
        Text(kqvInfo_ClassName, "item.videoItem"),
        Text(kqvInfo_DLNA, "DLNA.ORG_PN=AVC_TS_EU_ISO"),
    };
    EXPECT_EQ(HumanText("film.ts", film),
              "film.ts\n"
              "  Format      MPEGTS, video/mpeg\n"
              "  Duration    3:25.4\n"
              "  Video       H.264 High@4.0 1920\u00d71080 25 fps\n"
              "  Audio 1     AC-3 5.1, 48 kHz, 448 kbit/s (eng)\n"
              "  Audio 2     AAC LC stereo, 44.1 kHz (deu)\n"
              "  Subtitles 1 DVB (eng), default\n"
              "  Subtitles 2 DVB (fra), forced\n"
              "  Service     Das Erste\n"
              "  Class       item.videoItem\n"
              "  DLNA        AVC_TS_EU_ISO\n");
}

// Transfer 16 is PQ and 18 is HLG; primaries 9 are BT.2020. The first two cases differ only in the
// mastering data, which alone turns "HDR" into "HDR10". The SDR case must show no range label at
// all but keep its bit depth and rotation.
TEST(HumanText, HighDynamicRangeAndRotation) {
    struct Case {
        const char* mName;
        qvuint64 mTransfer, mPrimaries, mMastering;
        const char* mVideo;
    } cases[] = {
        {"HDR10", 16, 9, 1,
         "H.265 Main 10@5.1 3840\u00d72160 50 fps, 10-bit, HDR10 (PQ, BT.2020), rotated 90\u00b0"},
        {"PQ without mastering data", 16, 9, 0,
         "H.265 Main 10@5.1 3840\u00d72160 50 fps, 10-bit, HDR (PQ, BT.2020), rotated 90\u00b0"},
        {"HLG", 18, 9, 0, "H.265 Main 10@5.1 3840\u00d72160 50 fps, 10-bit, HLG, rotated 90\u00b0"},
        {"SDR", 1, 1, 0, "H.265 Main 10@5.1 3840\u00d72160 50 fps, 10-bit, rotated 90\u00b0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ProbeDescription clip;
        clip.mParser = "MPG4";
        clip.mValues = {
            Text(kqvInfo_VideoCodec, "HEVC"),
            Number(kqvInfo_VideoProfile, 2),
            Number(kqvInfo_VideoLevel, 153),
            Number(kqvInfo_Width, 3840),
            Number(kqvInfo_Height, 2160),
            Real(kqvInfo_VideoFrameRate, 50),
            Number(kqvInfo_VideoBitDepth, 10),
            Number(kqvInfo_TransferCharacteristics, c.mTransfer),
            Number(kqvInfo_ColourPrimaries, c.mPrimaries),
            Number(kqvInfo_Rotation, 90),
        };
        // With 0 the key is left out and not stored as 0, so those cases cover a record that has
        // no such key.
        if (c.mMastering) clip.mValues.push_back(Number(kqvInfo_HDRMetadata, 1));
        std::string text = HumanText("clip.mp4", clip);
        // The indent in front and the line break behind make this a match of the whole line;
        // without the break, extra words at the end would go unnoticed.
        EXPECT_NE(text.find(std::string("  Video       ") + c.mVideo + "\n"), std::string::npos)
            << text;
    }
}

}  // namespace
