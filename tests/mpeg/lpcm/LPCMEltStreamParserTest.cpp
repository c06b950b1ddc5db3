/*
 * Feeds LPCM streams to the two elementary stream parsers, for program streams and for transport
 * streams, and checks the audio format they report. The bytes come from header builders or real
 * files and pass through the Feed helpers, which cut them into pieces so that headers get split.
 * Each run yields a status and a record: 0 goes with a complete format, which ExpectLpcm checks,
 * and 2 with a refused header. The program stream parser settles on one header, while the
 * transport stream tests give it two that must agree.
 */
#include <gtest/gtest.h>

#include "frame/qvInfoKeys.h"
#include "mpeg/lpcm/MPEG_PS_PCM_EltStreamParser.h"
#include "mpeg/lpcm/MPEG_TS_PCM_EltStreamParser.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/MpegPayloads.h"
#include "tests/support/ParseHelpers.h"

namespace {

// The ASSERT returns from this helper alone, so the calling test goes on after a missing record.
void ExpectLpcm(const EltOutcome& anOutcome, uint32_t aChannels, uint32_t aRate, uint32_t aBits) {
    ASSERT_NE(anOutcome.mInfo, nullptr);
    const qvMediaInfo& info = *anOutcome.mInfo;
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "LPCM");
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), aChannels);
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), aRate);
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitsPerSample, 0), aBits);
    // LPCM is not compressed, so the rate is a plain product: 2 channels at 48000 Hz and 16 bits
    // make 1'536'000.
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), aChannels * aRate * aBits);
}

TEST(MPEG_PS_PCM_EltStreamParser, DvdHeaders) {
    struct Case {
        const char* mName;
        EsBytes mHeader;
        int mStatus;
        uint32_t mChannels, mRate, mBits;
    };
    // The byte packs three fields: the sample size in the top two bits, the frequency in the next
    // two, and the channel count less one in the low three. 0x87 is 10 00 0111: 24 bits, 48 kHz, 8
    // channels.
    const Case cases[] = {
        {"16 bits, 48 kHz, stereo", DvdLpcmHeader(0x01), 0, 2, 48000, 16},
        {"96 kHz", DvdLpcmHeader(0x11), 0, 2, 96000, 16},
        {"20 bits, mono", DvdLpcmHeader(0x40), 0, 1, 48000, 20},
        {"24 bits, 8 channels", DvdLpcmHeader(0x87), 0, 8, 48000, 24},
        {"frequency code 2", DvdLpcmHeader(0x21), 2, 0, 0, 0},
        {"frequency code 3", DvdLpcmHeader(0x31), 2, 0, 0, 0},
        {"quantisation code 3", DvdLpcmHeader(0xC1), 2, 0, 0, 0},
        {"dynamic range byte not 0x80", DvdLpcmHeader(0x01, 0x00), 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes payload = c.mHeader;
        payload.resize(64, 0x33);
        // Each cut splits the input at another early byte, and the result must not depend on it.
        for (size_t cut = 0; cut <= 6; ++cut) {
            EltOutcome outcome = FeedCuts<MPEG_PS_PCM_EltStreamParser>(payload, {cut});
            EXPECT_EQ(outcome.mStatus, c.mStatus);
            if (c.mStatus == 0) {
                ExpectLpcm(outcome, c.mChannels, c.mRate, c.mBits);
            } else {
                EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "");
            }
        }
    }
}

TEST(MPEG_TS_PCM_EltStreamParser, TwoConsistentHeaders) {
    EsBytes stream = TsLpcmFrame(960, 3, 1, 1);
    Append(stream, TsLpcmFrame(480, 3, 1, 1));  // the payload size may change
    // Moves one byte at a time near both headers and in steps of 53 through the first payload. The
    // second header starts at 964, and the steps go from 909 to 962, so no cut inside it is
    // missed.
    for (size_t cut = 0; cut <= stream.size(); cut += (cut < 8 || cut > 960) ? 1 : 53) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<MPEG_TS_PCM_EltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ExpectLpcm(outcome, 2, 48000, 16);
    }
    struct Case {
        const char* mName;
        EsBytes mSecond;
        int mStatus;
        uint32_t mChannels, mRate, mBits;
    };
    const Case cases[] = {
        {"5.1, 96 kHz, 24 bits", TsLpcmFrame(960, 9, 4, 3), 0, 6, 96000, 24},
        {"8 channels, 192 kHz, 20 bits", TsLpcmFrame(960, 11, 5, 2), 0, 8, 192000, 20},
        {"channel assignment 2", TsLpcmFrame(960, 2, 1, 1), 2, 0, 0, 0},
        {"frequency code 2", TsLpcmFrame(960, 3, 2, 1), 2, 0, 0, 0},
        {"bits code 0", TsLpcmFrame(960, 3, 1, 0), 2, 0, 0, 0},
        {"payload size 0", TsLpcmFrame(0, 3, 1, 1), 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The first frame copies the row's format but gets a size of 0x03C0, which is 960. In the
        // "payload size 0" row it is thus the second header that carries the bad size.
        EsBytes first = c.mSecond;
        first[0] = 0x03;
        first[1] = 0xC0;
        first.resize(4 + 960, 0x55);
        Append(first, c.mSecond);
        EltOutcome outcome = FeedPackets<MPEG_TS_PCM_EltStreamParser>(first, 184);
        EXPECT_EQ(outcome.mStatus, c.mStatus);
        if (c.mStatus == 0) ExpectLpcm(outcome, c.mChannels, c.mRate, c.mBits);
    }
    // A second header that changes the format fails.
    EsBytes changed = TsLpcmFrame(960, 3, 1, 1);
    // Assignment 3 means 2 channels and 9 means 6, with rate and bits unchanged.
    Append(changed, TsLpcmFrame(960, 9, 1, 1));
    EXPECT_EQ(FeedWhole<MPEG_TS_PCM_EltStreamParser>(changed).mStatus, 2);
}

TEST(MPEG_TS_PCM_EltStreamParser, PayloadOfFourBytesStillFinishes) {
    // The skip of a 4-byte payload delivers 4 bytes, like a header would.
    EsBytes stream = TsLpcmFrame(4, 3, 1, 1);
    Append(stream, TsLpcmFrame(4, 3, 1, 1));
    // Pieces of one byte make the parser gather both headers and the payload bit by bit.
    EltOutcome outcome = FeedPackets<MPEG_TS_PCM_EltStreamParser>(stream, 1);
    EXPECT_EQ(outcome.mStatus, 0);
    ExpectLpcm(outcome, 2, 48000, 16);
}

}  // namespace

namespace {

// Expected values from ffprobe (tests/data/lpcm/make.sh).
TEST(LPCMEltStreamParsers, RealStreams) {
    struct Case {
        const char* mFile;
        bool mfTransport;
        uint32_t mChannels, mRate, mBits;
    };
    const Case cases[] = {
        {"lpcm/dvd_16_48000_stereo.vob", false, 2, 48000, 16},
        {"lpcm/dvd_24_96000_stereo.vob", false, 2, 96000, 24},
        {"lpcm/bd_16_48000_stereo.m2ts", true, 2, 48000, 16},
        {"lpcm/bd_24_48000_51.m2ts", true, 6, 48000, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(c.mFile);
        ASSERT_FALSE(file.empty());
        EsBytes payload =
            c.mfTransport ? TsPesPayload(file, 192, 0x1100) : PsPrivateStream1(file, 0xA0);
        // Stops the test if too little audio was found in the file for the parser to work on.
        ASSERT_GT(payload.size(), 8u);
        EltOutcome outcome = c.mfTransport ? FeedPackets<MPEG_TS_PCM_EltStreamParser>(payload, 184)
                                           : FeedPackets<MPEG_PS_PCM_EltStreamParser>(payload, 184);
        EXPECT_EQ(outcome.mStatus, 0);
        ExpectLpcm(outcome, c.mChannels, c.mRate, c.mBits);
    }
}

}  // namespace
