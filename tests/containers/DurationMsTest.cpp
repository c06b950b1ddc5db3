// The duration in milliseconds ("dm") beside the whole seconds ("du"), from
// the values each format's duration comes from. Expected values: ffprobe's
// format duration, rounded, where it reads the same values; otherwise the
// file's own (noted).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"

TEST(DurationMsTest, RealFiles) {
    struct Case {
        const char* mFile;
        const char* mType;
        uint32 mSeconds, mMs;
    } cases[] = {
        {"wav/ffmpeg_ima_adpcm.wav", "WAV", 3, 3062},  // fact samples / rate: 3.0615 s
        {"bench/pcm16_44k_stereo.wav", "WAV", 0, 250},
        {"mp3/mpeg2_22050.mp3", "MP3", 2, 2064},  // bytes at the frames' average rate
        {"mpega/ff_44k_stereo.mpa", "MPEGA", 2, 2220},
        {"aac/ff_lc_mono_22050.aac", "AAC", 0, 557},
        {"dtshd/core_48k_stereo.dtshd", "DTS", 1, 1003},
        {"flac/cd_flac.flac", "FLAC", 3, 2600},
        {"ogg/vorbis_gst.ogg", "OGG", 3, 2786},
        // Opus: the granule less the pre-skip (RFC 7845 4.2); ffprobe adds it back.
        {"ogg/opus_gst.opus", "OGG", 1, 1200},
        {"mp4/gst_mp3.mp4", "MPG4", 2, 2142},
        {"mp4/gst_fragmented.mp4", "MPG4", 3, 3000},
        {"mkv/h264_dts.mkv", "MKV", 0, 406},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::unique_ptr<qvMediaParser> parser(qvParserRegistry_Create(c.mType, nullptr));
        ASSERT_NE(parser, nullptr);
        auto info = ParseBytes(*parser, ReadDataFile(c.mFile));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mSeconds);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
    }
}

TEST(DurationMsTest, RoundsToTheNearestAndSaturates) {
    EXPECT_EQ(qvMillisecondsOf(44100 * 3 + 22, 44100), 3000u);  // 3000.499 ms
    EXPECT_EQ(qvMillisecondsOf(44100 * 3 + 23, 44100), 3001u);  // 3000.52 ms
    EXPECT_EQ(qvMillisecondsOf(1, 2000), 1u);                   // half up
    EXPECT_EQ(qvMillisecondsOf(1, 0), 0u);
    EXPECT_EQ(qvMillisecondsOf(kqvuint64_Max, 1), 0xFFFFFFFFu);
}
