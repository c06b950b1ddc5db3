/*
 * Checks AC-3 and E-AC-3 handling at three levels: decoding one frame header, judging a whole file
 * by frames that chain from its start, and finding the first header in a stream that arrives in
 * packets. Most inputs are frames built from chosen header fields and laid end to end, so the
 * expected sizes, rates and durations can be worked out from those fields; encoder-made fixtures
 * then repeat the checks on real data. For the stream parsers, status 0 means the format was
 * found, 1 that more data is wanted and 2 that the stream is something else. Each test builds its
 * own input and parsers, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACLATMEltStreamParser.h"
#include "audio/ac3/AC3EltStreamParser.h"
#include "audio/ac3/AC3Header.h"
#include "audio/ac3/AC3Parser.h"
#include "audio/ac3/qvAC3Frame.h"
#include "audio/dts/DTSEltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Uses a new parser for each call, so nothing carries over between cases. A null result means that
// the file was refused.
std::unique_ptr<qvMediaInfo> ParseAc3(const EsBytes& aBytes) {
    AC3Parser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(AC3Header, FrameSizes) {
    struct Case {
        uint32_t mCode, mRate;
        uint16_t mSize;
    };
    // Columns are the frame size code, the sampling rate code (0 is 48 kHz, 1 is 44.1 kHz, 2 is 32
    // kHz) and the size in bytes. A frame holds 1536 samples, so 384 kbit/s at 48 kHz takes 384000
    // * 1536 / 48000 / 8 = 1536 bytes. At 44.1 kHz the division leaves a remainder: 32 kbit/s
    // needs 139.3 bytes, so the even code gives 138 and the odd code one 16-bit word more, 140. A
    // size of 0 means there is no such frame.
    const Case cases[] = {
        {0, 0, 128},
        {1, 0, 128},
        {0, 1, 138},
        {1, 1, 140},
        {0, 2, 192},
        {37, 0, 2560},
        {37, 1, 2788},
        {37, 2, 3840},
        {28, 0, 1536},
        {38, 0, 0},
        // Codes A/52 leaves undefined: no frame, even at 44.1 kHz with an odd code.
        {39, 1, 0},
        {51, 1, 0},
        {52, 0, 768},
        {53, 1, 0},
        {54, 0, 0},
        {0, 3, 0},
        {0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mCode << ", " << c.mRate);
        EXPECT_EQ(GetFrameSize(c.mCode, c.mRate), c.mSize);
    }
}

TEST(AC3Header, Fields) {
    struct Case {
        const char* mName;
        Ac3Form mForm;
        uint16_t mSize;
        uint32_t mRate, mBitRate, mChannels;
    };
    // The form lists fscod, frmsizecod, bsid, acmod and the LFE flag. The channel count is that of
    // the acmod plus one for the LFE: acmod 7 is 3/2, so 5 + 1 = 6, and acmod 3 is 3/0, so 3 + 1 =
    // 4. Dual mono, acmod 0, counts as two channels.
    const Case cases[] = {
        {"5.1 at 384 kbit/s", {0, 28, 8, 7, 1}, 1536, 48000, 384000, 6},
        {"44.1 kHz, 32 kbit/s", {1, 1, 8, 2, 0}, 140, 44100, 32000, 2},
        {"mono", {0, 8, 8, 1, 0}, 256, 48000, 64000, 1},
        {"dual mono", {2, 20, 6, 0, 0}, 1152, 32000, 192000, 2},
        {"3/0 with LFE", {0, 22, 8, 3, 1}, 896, 48000, 224000, 4},
        {"2/2", {0, 34, 0, 6, 0}, 2304, 48000, 576000, 4},
        {"row 26: no bit rate", {0, 52, 8, 2, 0}, 768, 48000, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes frame = Ac3Frame(c.mForm);
        qvMediaInfo info;
        // The header function starts after the two-byte sync word, hence the offset of 2, and
        // returns the frame size in bytes.
        EXPECT_EQ(ParseAC3PacketHeader(frame.data() + 2, &info), c.mSize);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "AC3");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        // An entry that is absent reads as the default 0, so the row 26 case accepts a record
        // without a bit rate.
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info.GetCString(kqvInfo_MimeType), "audio/vnd.dolby.dd-raw");
    }
}

TEST(AC3Header, EnhancedAC3) {
    struct Case {
        const char* mName;
        Eac3Form mForm;
        uint16_t mSize;
        uint32_t mRate, mChannels;
    };
    // The second field is the frame size in 16-bit words less one: 767 gives (767 + 1) * 2 = 1536
    // bytes. The fourth is the block count code, except when fscod is 3; then it is fscod2, which
    // picks a halved rate, 0 for 24 kHz and 2 for 16 kHz.
    const Case cases[] = {
        {"5.1 48 kHz", {0, 767, 0, 3, 7, 1, 16}, 1536, 48000, 6},
        {"stereo 44.1 kHz", {0, 255, 1, 3, 2, 0, 16}, 512, 44100, 2},
        {"24 kHz through fscod2", {0, 383, 3, 0, 2, 0, 16}, 768, 24000, 2},
        {"16 kHz through fscod2", {0, 383, 3, 2, 1, 1, 16}, 768, 16000, 2},
        {"bsid 11", {0, 99, 2, 3, 3, 0, 11}, 200, 32000, 3},
        {"dependent substream", {1, 99, 0, 3, 0, 0, 16}, 200, 48000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes frame = Eac3Frame(c.mForm, false);
        qvMediaInfo info;
        EXPECT_EQ(ParseAC3PacketHeader(frame.data() + 2, &info), c.mSize);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "AC3+");
        // The E-AC-3 header carries no bit rate, so the record gets 0xFFFFFFFF, the mark for a
        // variable rate. The file parser can replace it later, once it knows the frame size to be
        // constant.
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetCString(kqvInfo_MimeType), "audio/vnd.dolby.dd-raw");
    }
}

TEST(AC3Header, NotAHeader) {
    struct Case {
        const char* mName;
        EsBytes mFrame;
    };
    // The bsid decides which header layout applies: values up to 8 are read as AC-3 and 11 to 16
    // as E-AC-3, so 9, 10 and anything above 16 belong to neither.
    const Case cases[] = {
        {"fscod 3", Ac3Frame({3, 28, 8, 7, 1})},
        {"frmsizecod 38", Ac3Frame({0, 38, 8, 7, 1})},
        {"bsid 9", Ac3Frame({0, 28, 9, 7, 1})},
        {"bsid 10", Ac3Frame({0, 28, 10, 7, 1})},
        {"bsid 17", Ac3Frame({0, 28, 17, 7, 1})},
        {"bsid 31", Ac3Frame({0, 28, 31, 7, 1})},
        {"E-AC-3 fscod2 3", Eac3Frame({0, 767, 3, 3, 7, 1, 16}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info;
        EXPECT_EQ(ParseAC3PacketHeader(c.mFrame.data() + 2, &info), 0);
        // A refused header must leave the record untouched, so that a caller can go on searching
        // with the same record.
        EXPECT_TRUE(info.GetEntries().empty());
    }
}

// The caller must pass the size that the header fields imply, or the next sync word will not stand
// where the frame before it ends.
EsBytes Ac3Frames(const Ac3Form& aForm, size_t aSize, size_t aCount) {
    EsBytes file;
    for (size_t i = 0; i < aCount; ++i) Append(file, Ac3Frame(aForm, aSize));
    return file;
}

// A raw AC-3 file starts with its first frame (or an ID3v2 tag and then the
// frame) and three frames chain from it, each sync word where the frame
// before it ends, unless fewer frames are the whole file.
TEST(AC3Parser, TakesAFileOnlyWhereItsFramesChainFromTheStart) {
    const Ac3Form k51 = {0, 28, 8, 7, 1};  // 384 kbit/s, 48 kHz: 1536 bytes
    // The four frames chain perfectly, but from offset 4. The last junk byte is 0x0B, directly
    // before the real 0x0B 0x77, which also gives a false start to a search for the sync word.
    EsBytes junkFirst = {0x00, 0x0B, 0x00, 0x0B};
    Append(junkFirst, Ac3Frames(k51, 1536, 4));
    EsBytes tagged = Id3Builder(3).Text("TIT2", "x").Padding(100).Build();
    Append(tagged, Ac3Frames(k51, 1536, 3));
    EsBytes twoThenJunk = Ac3Frames(k51, 1536, 2);
    Append(twoThenJunk, EsBytes(3000, 0x55));
    EsBytes gap = Ac3Frames(k51, 1536, 2);
    gap.push_back(0);
    Append(gap, Ac3Frames(k51, 1536, 2));
    // The third sync word stands at 3072, just where the second frame ends, so its position alone
    // would let it pass. Frames in a chain may differ in size but not in sampling rate.
    EsBytes rateChange = Ac3Frames(k51, 1536, 2);
    Append(rateChange, Ac3Frame({1, 28, 8, 7, 1}, 1672));
    // The third header is complete, but its frame would end at 4608 in a file of 4607 bytes. The
    // exception for short files does not help, since the first two frames are not the whole file.
    EsBytes cutThird = Ac3Frames(k51, 1536, 3);
    cutThird.resize(cutThird.size() - 1);
    // A TrueHD access unit: its header, then the major sync.
    EsBytes trueHd = {0x0B, 0x77, 0x00, 0x00, 0xF8, 0x72, 0x6F, 0xBA};
    // The unit begins with the AC-3 sync bytes. Read as a frame header, 0x72 gives bsid 14, so
    // E-AC-3, and 0xF8 gives fscod 3 with fscod2 3, a reserved rate.
    trueHd.resize(4000, 0);
    struct Case {
        const char* mName;
        EsBytes mBytes;
        bool mfTaken;
    };
    const Case cases[] = {
        {"three frames", Ac3Frames(k51, 1536, 3), true},
        {"an ID3v2 tag, then three frames", tagged, true},
        {"two frames that are the whole file", Ac3Frames(k51, 1536, 2), true},
        {"one frame that is the whole file", Ac3Frames(k51, 1536, 1), true},
        {"bytes before the first frame", junkFirst, false},
        {"two frames, then other data", twoThenJunk, false},
        {"a byte between the second and third frames", gap, false},
        {"the third frame at another rate", rateChange, false},
        {"the third frame cut by the end of the file", cutThird, false},
        {"a TrueHD major sync", trueHd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseAc3(c.mBytes);
        EXPECT_EQ(info != nullptr, c.mfTaken);
        // The probe sees the whole file here, so it has to agree with the parser exactly. A chain
        // of frames earns a "maybe", not a "yes".
        const qvProbeScore probe =
            AC3Parser::Probe(qvByteCursor(c.mBytes.data(), c.mBytes.size()), c.mBytes.size());
        EXPECT_EQ(probe, c.mfTaken ? kqvProbe_Maybe : kqvProbe_No);
        if (!info) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 384000u);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=AC3");
    }
    // Read itself leaves the class and profile to AdjustDLNAInfo.
    EsBytes file = Ac3Frames(k51, 1536, 3);
    AC3Parser parser(nullptr);
    std::unique_ptr<qvMediaInfo> read(parser.Read(file.data(), file.size(), nullptr, 0, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCString(kqvInfo_DLNA), "");
    EXPECT_EQ(parser.GetDLNAInfo(), "audio/vnd.dolby.dd-raw:DLNA.ORG_PN=AC3");
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "audio/ac3");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
}

// Durations: the samples of a walk that reaches the end of the file, or the
// file size over a constant frame size; E-AC-3 gets its rate from that size.
TEST(AC3Parser, DurationFromTheFramesOrTheConstantFrameSize) {
    // Each frame lasts 1536 / 48000 s = 32 ms, so 250 frames make 8 s, and 768 bytes in 32 ms are
    // 192 kbit/s.
    EsBytes eac3;  // 6 blocks a frame, 48 kHz, 768 bytes: 192 kbit/s
    for (int i = 0; i < 250; ++i) Append(eac3, Eac3Frame({0, 383, 0, 3, 2, 0, 16}));
    EsBytes eac3Blocks;  // 1 block a frame (256 samples), 512 bytes: 768 kbit/s
    for (int i = 0; i < 400; ++i) Append(eac3Blocks, Eac3Frame({0, 255, 0, 0, 2, 0, 16}));
    // The dependent frame adds bytes but no time: a period is 768 + 256 = 1024 bytes in 32 ms,
    // which gives 256 kbit/s, and 100 periods last 3.2 s.
    EsBytes dependent;  // an independent and a dependent frame a period
    for (int i = 0; i < 100; ++i) {
        Append(dependent, Eac3Frame({0, 383, 0, 3, 7, 1, 16}));
        Append(dependent, Eac3Frame({1, 127, 0, 3, 2, 0, 16}));
    }
    EsBytes mixed = Ac3Frames({0, 28, 8, 7, 1}, 1536, 3);
    Append(mixed, Ac3Frames({0, 20, 8, 7, 1}, 768, 1));  // 192 kbit/s: another size
    struct Case {
        const char* mName;
        EsBytes mBytes;
        uint32_t mDuration, mDurationMs, mBitRate;
    };
    // Whole seconds are cut off while milliseconds are rounded to the nearest: 100 frames at 44.1
    // kHz last 3482.99 ms and give 3 and 3483. That case also shows that samples are counted,
    // because 27800 bytes at 64 kbit/s would come to 3475 ms. In the last case four frames of 32
    // ms make 128 ms, and the bit rate stays that of the first frame.
    const Case cases[] = {
        // 125 frames of 1536 samples at 48 kHz: 4 s; past the 64 KiB head,
        // so the size is used.
        {"AC-3 past the head", Ac3Frames({0, 28, 8, 7, 1}, 1536, 125), 4, 4000, 384000},
        {"AC-3 within the head", Ac3Frames({0, 12, 8, 2, 0}, 384, 50), 1, 1600, 96000},
        {"AC-3 at 44.1 kHz", Ac3Frames({1, 8, 8, 2, 0}, 278, 100), 3, 3483, 64000},
        {"E-AC-3", eac3, 8, 8000, 192000},
        {"E-AC-3, one block a frame", eac3Blocks, 2, 2133, 768000},
        {"E-AC-3 with a dependent substream", dependent, 3, 3200, 256000},
        {"frames of two sizes, whole in the head", mixed, 0, 128, 384000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseAc3(c.mBytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mDurationMs);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
    }
    // Frame sizes that differ past the head: no duration, and E-AC-3 stays
    // variable.
    EsBytes varying;
    for (int i = 0; i < 200; ++i)
        Append(varying, Eac3Frame({0, i % 2 ? 383u : 255u, 0, 3, 2, 0, 16}));
    auto info = ParseAc3(varying);
    ASSERT_NE(info, nullptr);
    // The default of 99 comes back because no duration was stored; a stored 0 would fail here.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 99u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
}

TEST(AC3Parser, RefusedBuffers) {
    EsBytes cut = {0x00, 0x00};
    Append(cut, Ac3Frame({0, 28, 8, 7, 1}));
    cut.resize(cut.size() - 1);  // the sync and 4 header bytes
    EsBytes sixBytes = Ac3Frame({0, 28, 8, 7, 1});
    sixBytes.resize(6);
    struct Case {
        const char* mName;
        EsBytes mBytes;
    };
    // In the last case each byte looks like the first half of a sync word, so a search has to give
    // up at the end of the data without a match.
    const Case cases[] = {
        {"6 bytes", sixBytes},
        {"a header cut by the end", cut},
        {"only reserved headers", Ac3Frame({3, 28, 8, 7, 1}, 600)},
        {"sync at the very end", EsBytes({0, 0, 0, 0, 0, 0, 0x0B, 0x77})},
        {"no sync", EsBytes(4000, 0x0B)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParseAc3(c.mBytes), nullptr);
    }
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("ac3"), "AC3");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("ec3"), "AC3");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("eac3"), "AC3");
    // The same 100 zero bytes get two answers. As the whole file they rule the parser out; as the
    // head of a 50000-byte file they are too little to judge, so the probe must not exclude it.
    EsBytes none(100, 0);
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(none.data(), none.size()), none.size()), kqvProbe_No);
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(none.data(), none.size()), 50000), kqvProbe_Beyond);
    EsBytes deep(70000, 0);  // past the parser's 64 KiB scan: judged whole
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(deep.data(), deep.size()), deep.size()), kqvProbe_No);
    EsBytes one = Ac3Frame({0, 28, 8, 7, 1}, 1536);
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(one.data(), one.size()), one.size()), kqvProbe_Maybe);
    // Of a larger file, one frame says nothing.
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(one.data(), one.size()), 50000), kqvProbe_Beyond);
}

// Expected values from ffprobe on the fixtures (tests/data/ac3/make.sh).
// The E-AC-3 rates are ffprobe's; where GStreamer's encoder writes frames of
// two sizes (44.1 kHz) the rate stays variable.
struct RealAc3 {
    const char* mFile;
    const char* mCodec;
    uint32_t mRate, mChannels, mBitRate, mDurationMs;
};
// The durations are whole frames: 224 ms is seven frames of 32 ms at 48 kHz, and 288 ms is six of
// 48 ms at 32 kHz.
const RealAc3 kRealAc3[] = {
    {"ff_20_48000.ac3", "AC3", 48000, 2, 192000, 224},
    {"ff_20_44100.ac3", "AC3", 44100, 2, 96000, 209},
    {"ff_51_48000.ac3", "AC3", 48000, 6, 448000, 224},
    {"gst_10_32000.ac3", "AC3", 32000, 1, 64000, 288},
    {"ff_20_48000.ec3", "AC3+", 48000, 2, 96000, 224},
    {"ff_51_48000.ec3", "AC3+", 48000, 6, 256000, 224},
    {"gst_20_44100.ec3", "AC3+", 44100, 2, 0xFFFFFFFFu, 104},
};

TEST(AC3Parser, RealFiles) {
    for (const RealAc3& c : kRealAc3) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("ac3/") + c.mFile);
        ASSERT_FALSE(file.empty());
        auto info = ParseAc3(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mDurationMs);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=AC3");

        // The same bytes go through the stream parser in pieces of 184, the payload of a transport
        // stream packet without an adaptation field. Bit rate and duration are not compared, since
        // the expected values come from the file parser's walk over the frames.
        EltOutcome stream = FeedPackets<AC3EltStreamParser>(file, 184);
        EXPECT_EQ(stream.mStatus, 0);
        ASSERT_NE(stream.mInfo, nullptr);
        EXPECT_EQ(stream.mInfo->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
    }
}

TEST(AC3Parser, EveryPrefixOfTheRealFiles) {
    for (const RealAc3& c : kRealAc3) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("ac3/") + c.mFile);
        qvAC3Frame first;
        ASSERT_TRUE(qvAC3_DecodeFrame(qvByteCursor(file.data(), file.size()), first));
        // Tries each length up to 64, where the cut falls in or near the first header, then goes
        // on in steps of 61 so that the cuts land at shifting places within the frames.
        for (size_t size = 0; size < file.size(); size += size < 64 ? 1 : 61) {
            auto info = ParseAc3(EsBytes(file.begin(), file.begin() + size));
            // A cut file is taken once three frames chain in it.
            if (!info) {
                // Three frames are enough for a chain, so a refusal is accepted only below four
                // times the first frame's size. The extra frame leaves room for files whose frames
                // come in two sizes.
                EXPECT_LT(size, 4u * first.mSize);
                continue;
            }
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        }
    }
}

TEST(AC3EltStreamParser, FirstHeaderAtEveryPacketCut) {
    // These bytes hold halves of a sync word but no complete one, and the last 0x0B stands right
    // before a real sync.
    EsBytes stream = {0x0B, 0x00, 0x77, 0x0B};
    Append(stream, Ac3Frame({3, 28, 8, 7, 1}));  // reserved rate: searched past
    Append(stream, Ac3Frame({1, 1, 8, 2, 0}, 140));
    // Both ends are included, so the cuts at 0 and at the full length are covered as well as those
    // inside the sync word and the header.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<AC3EltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
        // The reserved frame names 384 kbit/s, so 32000 shows that the values come from the frame
        // after it.
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 32000u);
    }
    // An E-AC-3 stream finishes too.
    EsBytes enhanced = Eac3Frame({0, 767, 0, 3, 7, 1, 16});
    // With one byte to a packet, the parser has to carry the sync word and the header across
    // several calls.
    EltOutcome outcome = FeedPackets<AC3EltStreamParser>(enhanced, 1);
    EXPECT_EQ(outcome.mStatus, 0);
    EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "AC3+");
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
    // Without a header it keeps asking.
    EXPECT_EQ(FeedWhole<AC3EltStreamParser>(EsBytes(500, 0x77)).mStatus, 1);
}

TEST(AC3EltStreamParser, AtscDescriptor) {
    struct Case {
        const char* mName;
        EsBytes mBody;
        uint32_t mRate, mBitRate, mEstimated, mMax, mChannels;
        bool mfWritten;
    };
    // The first byte holds the sample rate code in its top 3 bits, the second the bit rate code in
    // its top 6, and the third the channel code in bits 1 to 4 with the full-service flag in bit
    // 0. So 0x3C is code 15, 448 kbit/s, and 0x1B is 1101b, six channels. In 0xA8 the code is 42:
    // 32 marks an upper limit and the remaining 10 means 192 kbit/s.
    const Case cases[] = {
        {"448 kbit/s 5.1", {0x08, 0x3C, 0x1B}, 48000, 448000, 448000, 0, 6, true},
        // num_channels 1000b: one channel; 0010b: the acmod 2 count.
        {"num_channels 1000b", {0x08, 0x3C, 0x11}, 48000, 448000, 448000, 0, 1, true},
        {"num_channels 0010b", {0x08, 0x3C, 0x05}, 48000, 448000, 448000, 0, 2, true},
        {"num_channels 1111b", {0x08, 0x3C, 0x1F}, 48000, 448000, 448000, 0, 8, true},
        // Bit rate as an upper limit, 44.1 kHz.
        {"variable, 192 kbit/s limit", {0x28, 0xA8, 0x1B}, 44100, 0xFFFFFFFFu, 0, 192000, 6, true},
        // Sample rate code 4 names a set of rates; bit rate code 19 is reserved.
        {"rate set, reserved bit rate", {0x88, 0x4C, 0x1B}, 0, 0, 0, 0, 6, true},
        {"not a full service", {0x08, 0x3C, 0x1A}, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info;
        // The result is true even for a service that is not full: the descriptor was understood,
        // though nothing is written to the record.
        EXPECT_TRUE(AC3EltStreamParser::HandleTSDescriptorATSC(c.mBody.data(), 3, &info));
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), c.mEstimated);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioMaxBitRate, 0), c.mMax);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), c.mfWritten ? "AC3" : "");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), c.mfWritten ? 1u : 0u);
    }
    qvMediaInfo info;
    const uint8_t body[] = {0x08, 0x3C};
    // Two bytes end before the channel code and the full-service flag, so the descriptor is
    // refused.
    EXPECT_FALSE(AC3EltStreamParser::HandleTSDescriptorATSC(body, 2, &info));
    EXPECT_EQ(AC3_Channels[0], 2);
    EXPECT_STREQ(AC3_ChannelPositions[7], "Front: L C R, Rear: L R");
    EXPECT_STREQ(AC3_Mode[7], "voice over (VO)");
    EXPECT_STREQ(AC3_Surround[2], "(Surround)");
}

}  // namespace

namespace {

// Candidates for a stream whose kind is not known yet are built with no
// stream info and no record: they must still tell their format.
template <typename T>
int StatusWithoutRecord(const EsBytes& aStream) {
    T parser(nullptr, nullptr);
    int status = parser.Open();
    // Packets are offered only if Open asks for data. The status is kept before Close, which
    // returns null because there is no record to hand over.
    if (status == 1) status = parser.AddPacket(aStream.data(), aStream.size(), false);
    EXPECT_EQ(parser.Close(), nullptr);
    return status;
}

TEST(EltStreamCandidates, DecideWithoutARecord) {
    EsBytes ac3 = Ac3Frame({0, 28, 8, 7, 1}, 1536);
    EXPECT_EQ(StatusWithoutRecord<AC3EltStreamParser>(ac3), 0);
    DtsCoreForm core;
    core.mFsize = 255;
    EsBytes dts = DtsCoreFrame(core);
    Append(dts, DtsCoreFrame(core));
    EXPECT_EQ(StatusWithoutRecord<DTSEltStreamParser>(dts), 0);
    // The answer must be 2 and not 1: a candidate that kept asking for data would leave the kind
    // of the stream undecided.
    EXPECT_EQ(StatusWithoutRecord<DTSEltStreamParser>(ac3), 2);
    EXPECT_EQ(StatusWithoutRecord<AACADTSEltStreamParser>(AdtsFrame(AdtsForm())), 0);
    LatmConfig lc;
    EsBytes latm = LoasFrame(LatmElement(lc));
    Append(latm, LoasFrame(LatmElement(lc)));
    EXPECT_EQ(StatusWithoutRecord<AACLATMEltStreamParser>(latm), 0);
}

}  // namespace
