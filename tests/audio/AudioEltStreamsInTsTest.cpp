// Compressed audio streams as ffmpeg's transport stream muxer carries them,
// fed PES payload by PES payload to their stream parsers. Expected values from
// ffprobe (tests/data/audio_es/make.sh).
#include <gtest/gtest.h>

#include <string>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACLATMEltStreamParser.h"
#include "audio/ac3/AC3EltStreamParser.h"
#include "audio/dts/DTSEltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/MpegPayloads.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Status 0 means the parser finished with a record. The bit rate is left out because the test
// checks it for the DTS stream alone.
void ExpectAudio(const EltOutcome& anOutcome, const char* aCodec, uint32_t aRate,
                 uint32_t aChannels) {
    EXPECT_EQ(anOutcome.mStatus, 0);
    // Guards the dereferences below. A fatal assertion returns from this helper only, so the
    // calling test goes on to its next stream.
    ASSERT_NE(anOutcome.mInfo, nullptr);
    EXPECT_EQ(anOutcome.mInfo->GetCString(kqvInfo_AudioCodec), aCodec);
    EXPECT_EQ(anOutcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), aRate);
    EXPECT_EQ(anOutcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), aChannels);
}

TEST(AudioEltStreamsInTs, FfmpegMuxer) {
    // One file carries three audio streams, told apart by packet identifiers 0x100 to 0x102. The
    // feed size of 184 is a 188-byte transport packet less its 4-byte header, so frames are cut
    // about where a real stream cuts them.
    std::vector<uint8_t> ts = ReadDataFile("audio_es/ts_adts_ac3_dts.ts");
    ASSERT_FALSE(ts.empty());
    ExpectAudio(FeedPackets<AACADTSEltStreamParser>(TsPesPayload(ts, 188, 0x100), 184), "AAC_LC",
                48000, 2);
    ExpectAudio(FeedPackets<AC3EltStreamParser>(TsPesPayload(ts, 188, 0x101), 184), "AC3", 48000,
                2);
    EltOutcome dts = FeedPackets<DTSEltStreamParser>(TsPesPayload(ts, 188, 0x102), 184);
    ExpectAudio(dts, "DTS", 48000, 2);
    EXPECT_EQ(dts.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 768000u);

    std::vector<uint8_t> latm = ReadDataFile("audio_es/ts_latm.ts");
    ASSERT_FALSE(latm.empty());
    EltOutcome outcome = FeedPackets<AACLATMEltStreamParser>(TsPesPayload(latm, 188, 0x100), 184);
    ExpectAudio(outcome, "AAC_LC_LATM", 44100, 2);
    // The tag is the AAC object type, 2 for LC.
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioFormatTag, 0), 2u);
}

}  // namespace
