/*
 * Builds WavPack files byte by byte in memory and checks the record WavPackParser makes of them.
 * Block and SubBlock encode headers and metadata, Cat joins the pieces, and Parse gives the bytes
 * to a new parser on each call. One test walks a table of accepted and refused layouts, another
 * bounds the reads spent on a tag at the end, and the last asks Probe about opening bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/wavpack/WavPackParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ApeBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bits of the header's flags word. Its low two bits have no constant here: they hold the bytes per
// sample minus one, so the cases write 1 for 16 bits, 2 for 24 and 3 for 32.
constexpr uint32_t kMono = 0x4, kHybrid = 0x8, kFloat = 0x80, kInitial = 0x800, kFinal = 0x1000,
                   kFalseStereo = 0x40000000, kDsd = 0x80000000;

// The rate's table index starts at bit 23 of the flags: 9 stands for 44100 Hz, and 15 means that
// sub-block 0x27 gives the rate.
uint32_t RateIndex(uint32_t aIndex) {
    return aIndex << 23;
}

// One block: the 32-byte header and aBody (metadata sub-blocks, then audio).
Bytes Block(uint32_t aFlags, uint64_t aTotal, const Bytes& aBody = {}, uint16_t aVersion = 0x410,
            int64_t aSize = -1) {
    ByteWriter w;
    // The size field leaves out the magic and itself, 8 bytes, so a bare 32-byte header declares
    // 24. A non-negative aSize is written as given, which lets a case declare 23.
    w.Text("wvpk").LE32(aSize < 0 ? static_cast<uint32_t>(24 + aBody.size())
                                  : static_cast<uint32_t>(aSize));
    // The total has 40 bits: the high byte goes here and the low 32 bits follow. 0x100000000 +
    // 44100 is split into 1 and 44100.
    w.LE16(aVersion).U8(0).U8(static_cast<uint32_t>(aTotal >> 32));
    w.LE32(static_cast<uint32_t>(aTotal)).LE32(0).LE32(4096).LE32(aFlags).LE32(0);
    w.Bytes(aBody);
    return w.Get();
}

Bytes SubBlock(uint8_t aId, const Bytes& aData) {
    ByteWriter w;
    bool odd = aData.size() & 1;
    // Lengths count 16-bit words, so odd data sets 0x40 in the id and gets a pad byte: three bytes
    // under 0x27 become id 0x67, length 2 and four bytes.
    w.U8(aId | (odd ? 0x40 : 0)).U8(static_cast<uint32_t>((aData.size() + 1) / 2)).Bytes(aData);
    if (odd) w.U8(0);
    return w.Get();
}

Bytes Cat(std::vector<Bytes> aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afReportSize = true) {
    WavPackParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

TEST(WavPackParser, BuiltLayouts) {
    const uint32_t cd = RateIndex(9);
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        uint32_t mRate, mChannels, mBits;
        uint32_t mMs;  // 0: no duration
    };
    // Little-endian: 0x001CB6 is 7350.
    Bytes rate7350 = SubBlock(0x27, {0xB6, 0x1C, 0x00});
    Bytes sixChannels = SubBlock(0x0D, {6, 0x3F, 0});
    const Bytes kShortBlock = Block(0, 1);
    // Durations are total samples over the rate, rounded: 4295011396 / 44100 is 97392548.66 ms,
    // expected as 97392549. For DSD the total counts bytes, so 352800 of them at 44100 a second
    // last 8000 ms, while the reported rate is 8 * 44100.
    const Case cases[] = {
        {"stereo 16-bit", Block(1 | cd | kInitial | kFinal, 44100), true, 44100, 2, 16, 1000},
        {"mono 24-bit", Block(2 | kMono | cd | kInitial | kFinal, 22050), true, 44100, 1, 24, 500},
        {"false stereo", Block(1 | kMono | kFalseStereo | cd | kInitial | kFinal, 44100), true,
         44100, 2, 16, 1000},
        {"float", Block(3 | kFloat | cd | kInitial | kFinal, 44100), true, 44100, 2, 32, 1000},
        {"hybrid", Block(1 | kHybrid | cd | kInitial | kFinal, 44100), true, 44100, 2, 16, 1000},
        {"rate from its sub-block",
         Block(1 | RateIndex(15) | kInitial | kFinal, 7350,
               Cat({SubBlock(0x21, {1, 2}), rate7350})),
         true, 7350, 2, 16, 1000},
        {"custom rate without its sub-block", Block(1 | RateIndex(15) | kInitial | kFinal, 7350),
         true, 0, 2, 16, 0},
        {"channel info", Block(1 | cd | kInitial, 44100, sixChannels), true, 44100, 6, 16, 1000},
        {"channels counted over the frame's blocks",
         Cat({Block(1 | cd | kInitial, 44100), Block(1 | cd, 44100),
              Block(1 | kMono | cd | kFinal, 44100)}),
         true, 44100, 5, 16, 1000},
        {"40-bit total samples", Block(1 | cd | kInitial | kFinal, 0x100000000ull + 44100), true,
         44100, 2, 16, 97392549},
        {"unknown total", Block(1 | cd | kInitial | kFinal, 0xFFFFFFFFull), true, 44100, 2, 16, 0},
        {"DSD: a byte of eight one-bit samples",
         Block(kDsd | RateIndex(9) | kInitial | kFinal, 352800), true, 352800, 2, 1, 8000},
        {"sub-block larger than its block",
         Block(1 | RateIndex(15) | kInitial | kFinal, 7350,
               Cat({Bytes{0x80 | 0x27, 0xFF, 0xFF, 0x7F}, rate7350})),
         true, 0, 2, 16, 0},
        {"version too old", Block(1 | cd | kFinal, 44100, {}, 0x401), false, 0, 0, 0, 0},
        {"version too new", Block(1 | cd | kFinal, 44100, {}, 0x411), false, 0, 0, 0, 0},
        {"block size below its header", Block(1 | cd | kFinal, 44100, {}, 0x410, 23), false, 0, 0,
         0, 0},
        {"block cut short", Bytes(kShortBlock.begin(), kShortBlock.begin() + 20), false, 0, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        ASSERT_EQ(info != nullptr, c.mfRecord);
        if (!info) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 1), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        // The check hangs on the case's name, so renaming "hybrid" in the table breaks it.
        EXPECT_EQ(info->Has(kqvInfo_AudioSubCodec), std::string(c.mName) == "hybrid");
    }
    // Blocks that never say "final": the frame walk stops at its cap.
    Bytes endless;
    // Each block is mono, so the channel count equals the number of blocks walked: 16 of the 200.
    for (int i = 0; i < 200; ++i) {
        Bytes block = Block(1 | kMono | cd, 44100);
        endless.insert(endless.end(), block.begin(), block.end());
    }
    auto info = Parse(endless);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 16u);
}

TEST(WavPackParser, TagAtTheEndInOneTailRead) {
    // The 20000 bytes of body push the tag far beyond what a first read of 4096 bytes can reach.
    Bytes file = Block(1 | RateIndex(9) | kInitial | kFinal, 44100 * 60, Bytes(20000, 0));
    Bytes tag = ApeBuilder().Text("Title", "Far Title").Text("Artist", "Far Artist").Build();
    file.insert(file.end(), tag.begin(), tag.end());
    qvMemoryMediaStream stream(file.data(), file.size());
    WavPackParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "Far Title");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 60u);
    EXPECT_EQ(stream.GetReadCount(), 2u);
    EXPECT_LE(stream.GetBytesRead(), 4096u + 1024u);
    // A stream of unknown size: no tail, the block alone.
    info = Parse(file, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "");
}

TEST(WavPackParser, Probe) {
    Bytes block = Block(1, 1);
    EXPECT_EQ(WavPackParser::Probe(qvByteCursor(block.data(), block.size()), 0), kqvProbe_Yes);
    EXPECT_EQ(WavPackParser::Probe(qvByteCursor(block.data(), 3), 0), kqvProbe_Maybe);
    // Only the version differs from the accepted block: its high byte is 3 instead of 4.
    Bytes old = Block(1, 1, {}, 0x3FF);
    EXPECT_EQ(WavPackParser::Probe(qvByteCursor(old.data(), old.size()), 0), kqvProbe_No);
    Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_EQ(WavPackParser::Probe(qvByteCursor(riff.data(), riff.size()), 0), kqvProbe_No);
}

}  // namespace
