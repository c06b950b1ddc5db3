/*
 * Wraps small LATM configurations in LOAS frames, feeds them to the AAC LATM stream parser and
 * compares the final status and the record. Status 0 means a configuration was found, 1 that the
 * parser still wants bytes, 2 that it gave up. The same streams are fed whole, cut at every
 * position or in small packets, because the result must not depend on where the data is split. A
 * recorded stream then checks the parser against values measured elsewhere.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/aac/AACLATMEltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/ParseHelpers.h"

namespace {

// One LOAS frame per configuration, in the order given, with nothing between them, so each frame's
// length leads straight to the next header.
EsBytes Stream(const std::vector<LatmConfig>& aElements) {
    EsBytes stream;
    for (const LatmConfig& config : aElements) Append(stream, LoasFrame(LatmElement(config)));
    return stream;
}

TEST(AACLATMEltStreamParser, ConfigurationsAtEveryPacketCut) {
    struct Case {
        const char* mName;
        LatmConfig mConfig;
        uint32_t mType;
        const char* mCodec;
        uint32_t mRate, mChannels;
    };
    LatmConfig lc;  // object type 2, index 3, 2 channels
    // Changes a copy, so a case differs from plain LC only in what it names.
    auto with = [&](auto aChange) {
        LatmConfig config = lc;
        aChange(config);
        return config;
    };
    // The expected rate is the output rate: index 6 is 24000 Hz, which SBR and PS double to 48000.
    // Index 15 means the rate is written out in full, here 44000, which has no index of its own.
    // Object types above 31 are sent as an escape of 31 and then the rest in six bits, so 34 goes
    // out as 31 and 2; it has no codec name here.
    const Case cases[] = {
        {"LC 48 kHz stereo", lc, 2, "AAC_LC_LATM", 48000, 2},
        {"Main", with([](LatmConfig& c) { c.mObjectType = 1; }), 1, "AAC_LATM", 48000, 2},
        {"LTP", with([](LatmConfig& c) { c.mObjectType = 4; }), 4, "AAC_LTP_LATM", 48000, 2},
        {"SBR doubles the 24 kHz core",
         with([](LatmConfig& c) { c.mObjectType = 5, c.mSamplingIndex = 6; }), 5, "HE_AAC_LATM",
         48000, 2},
        // The parametric-stereo output is not counted.
        {"PS over a mono core",
         with([](LatmConfig& c) { c.mObjectType = 29, c.mSamplingIndex = 6, c.mChannels = 1; }), 29,
         "HE_AAC_V2_LATM", 48000, 1},
        {"escaped object type 34", with([](LatmConfig& c) { c.mObjectType = 34; }), 34, "", 48000,
         2},
        {"explicit rate",
         with([](LatmConfig& c) { c.mSamplingIndex = 15, c.mExplicitRate = 44000; }), 2,
         "AAC_LC_LATM", 44000, 2},
        {"5.1", with([](LatmConfig& c) { c.mChannels = 6; }), 2, "AAC_LC_LATM", 48000, 6},
        {"audioMuxVersion 1", with([](LatmConfig& c) { c.mVersion = 1, c.mSamplingIndex = 5; }), 2,
         "AAC_LC_LATM", 32000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The second byte equals the first byte of a LOAS sync (0x56, 0xE0), and the real sync
        // comes right after it. A search that drops both bytes after a failed match would miss the
        // first frame.
        EsBytes stream = {0x12, 0x56};  // bytes before the first sync
        Append(stream, Stream({c.mConfig, c.mConfig}));
        // The first and last cuts, 0 and the full size, leave the stream in one piece.
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            EltOutcome outcome = FeedCuts<AACLATMEltStreamParser>(stream, {cut});
            EXPECT_EQ(outcome.mStatus, 0);
            ASSERT_NE(outcome.mInfo, nullptr);
            const qvMediaInfo& info = *outcome.mInfo;
            EXPECT_EQ(info.GetUInt32(kqvInfo_AudioFormatTag, 0), c.mType);
            // The default of "-" tells a codec stored as an empty string, as object type 34
            // expects, from one that was never stored.
            EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec, "-"), c.mCodec);
            EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
            EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
            EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
            EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
        }
    }
}

TEST(AACLATMEltStreamParser, ElementsWithoutAConfiguration) {
    // Such an element says that the earlier configuration still holds and brings none itself.
    LatmConfig same;
    same.mfSameStreamMux = true;
    LatmConfig lc;
    LatmConfig versionA;
    versionA.mVersion = 1;
    versionA.mVersionA = 1;
    struct Case {
        const char* mName;
        EsBytes mStream;
        int mStatus;
        uint32_t mRate;
    };
    // A header with length 0: the parser must step over it to the next frame.
    EsBytes emptyFirst = LoasFrame({});
    Append(emptyFirst, Stream({lc, lc}));
    // A configuration cut by the element's length records nothing.
    EsBytes shortElement = LoasFrame({0x20});
    Append(shortElement, Stream({lc, lc}));
    // The two long cases fix the limit from both sides: nine elements without a configuration and
    // one in the tenth still succeed, while eleven without any end in status 2.
    const Case cases[] = {
        {"configuration in the fourth element", Stream({same, same, same, lc, same}), 0, 48000},
        {"ten elements without one",
         Stream({same, same, same, same, same, same, same, same, same, same, same}), 2, 0},
        {"nine without, then one",
         Stream({same, same, same, same, same, same, same, same, same, lc, same}), 0, 48000},
        {"audioMuxVersionA 1 carries none", Stream({versionA, lc, same}), 0, 48000},
        {"an empty element", emptyFirst, 0, 48000},
        {"a configuration cut short", shortElement, 0, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EltOutcome outcome = FeedPackets<AACLATMEltStreamParser>(c.mStream, 5);
        EXPECT_EQ(outcome.mStatus, c.mStatus);
        // The record exists even after a refusal; it just holds no rate, so the default 0 comes
        // back.
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
    }
}

TEST(AACLATMEltStreamParser, BrokenChainAndLongElements) {
    LatmConfig lc;
    EsBytes broken = LoasFrame(LatmElement(lc));
    // A zero byte stands where the next sync is due. Although a sync follows one byte later, the
    // parser gives up instead of searching again, unlike before its first sync.
    broken.insert(broken.end(), {0x00, 0x56, 0xE0, 0x05});
    EXPECT_EQ(FeedWhole<AACLATMEltStreamParser>(broken).mStatus, 2);
    // Before the first sync the search goes on without limit.
    EXPECT_EQ(FeedWhole<AACLATMEltStreamParser>(EsBytes(10000, 0x56)).mStatus, 1);
    // An element longer than the parser's buffer: its start is read, the
    // rest skipped, and the next header checked.
    EsBytes longElement = LoasFrame(LatmElement(lc, 6000));
    Append(longElement, LoasFrame(LatmElement(lc)));
    EltOutcome outcome = FeedPackets<AACLATMEltStreamParser>(longElement, 184);
    EXPECT_EQ(outcome.mStatus, 0);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
}

// Expected values from ffprobe (tests/data/aac/make.sh).
TEST(AACLATMEltStreamParser, RealStream) {
    EsBytes file = ReadDataFile("aac/ff_lc_stereo_48000.latm");
    ASSERT_FALSE(file.empty());
    EltOutcome outcome = FeedPackets<AACLATMEltStreamParser>(file, 184);
    EXPECT_EQ(outcome.mStatus, 0);
    ASSERT_NE(outcome.mInfo, nullptr);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioFormatTag, 0), 2u);
    EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "AAC_LC_LATM");
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    // Every start of a valid stream, the empty one included, may be finished or still waiting, but
    // cutting it short must not count as a broken stream.
    for (size_t size = 0; size < 600 && size < file.size(); ++size) {
        EltOutcome cut =
            FeedWhole<AACLATMEltStreamParser>(EsBytes(file.begin(), file.begin() + size));
        EXPECT_NE(cut.mStatus, 2);
    }
}

}  // namespace
