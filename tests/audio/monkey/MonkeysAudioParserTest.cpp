/*
 * Builds Monkey's Audio files in memory and checks what the parser and its probe make of them. Two
 * builders write the layouts before and from version 3.98, and a small helper cuts a file short.
 * The table test runs each file through a fresh parser and compares acceptance, bit depth and
 * duration; the probe test works on raw bytes and makes no record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/monkey/MonkeysAudioParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ApeBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 3.98+ file: the descriptor (aDescriptorSize bytes) and the header.
Bytes NewLayout(uint16_t aVersion, uint32_t aRate, uint16_t aChannels, uint16_t aBits,
                uint32_t aBlocksPerFrame, uint32_t aFrames, uint32_t aFinal,
                uint32_t aDescriptorSize = 52) {
    ByteWriter w;
    w.Text("MAC ").LE16(aVersion).LE16(0).LE32(aDescriptorSize).LE32(24);
    w.LE32(0).LE32(0).LE32(0).LE32(0).LE32(0).Fill(16);
    // Sizes from 53 to 4095 get real filler, so 60 moves the header to offset 60, behind 8 bytes
    // of 0xEE. With 51 or 0x7FFFFFFF the file stays at 76 bytes and only the size field differs.
    if (aDescriptorSize > 52 && aDescriptorSize < 4096) w.Fill(aDescriptorSize - 52, 0xEE);
    // The final frame's block count comes before the frame count here, the reverse of the
    // parameters and of OldLayout.
    w.LE16(2000).LE16(0).LE32(aBlocksPerFrame).LE32(aFinal).LE32(aFrames);
    w.LE16(aBits).LE16(aChannels).LE32(aRate);
    return w.Get();
}

// A file before 3.98: the 32-byte header.
Bytes OldLayout(uint16_t aVersion, uint16_t aCompression, uint16_t aFlags, uint32_t aRate,
                uint32_t aFrames, uint32_t aFinal) {
    ByteWriter w;
    w.Text("MAC ").LE16(aVersion).LE16(aCompression).LE16(aFlags).LE16(2).LE32(aRate);
    w.LE32(44).LE32(0).LE32(aFrames).LE32(aFinal);
    return w.Get();
}

// aSize must not exceed the size of aBytes, as the end iterator is unchecked.
Bytes Prefix(const Bytes& aBytes, size_t aSize) {
    return Bytes(aBytes.begin(), aBytes.begin() + aSize);
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes) {
    MonkeysAudioParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(MonkeysAudioParser, BuiltLayouts) {
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        uint32_t mBits;
        qvuint64 mMs;  // kqvuint64_Max: no duration
    };
    const qvuint64 none = kqvuint64_Max;
    // Duration is ((frames - 1) × blocks per frame + final blocks) × 1000 / rate: (2 × 44100 +
    // 22050) × 1000 / 44100 = 2500. The largest counts pass 64 bits in that product and must give
    // 0xFFFFFFFF. Old rows use the expected blocks per frame as the rate, so two full frames last
    // 2000 ms and a wrong frame size shows.
    const Case cases[] = {
        {"3.99", NewLayout(3990, 44100, 2, 16, 44100, 3, 22050), true, 16, 2500},
        {"3.98, the first with a descriptor", NewLayout(3980, 44100, 2, 24, 44100, 1, 44100), true,
         24, 1000},
        {"descriptor longer than 52 bytes", NewLayout(3990, 44100, 2, 16, 44100, 1, 44100, 60),
         true, 16, 1000},
        {"descriptor shorter than 52 bytes", NewLayout(3990, 44100, 2, 16, 44100, 1, 44100, 51),
         false, 0, none},
        {"descriptor past any sense", NewLayout(3990, 44100, 2, 16, 44100, 1, 44100, 0x7FFFFFFF),
         false, 0, none},
        {"no frames", NewLayout(3990, 44100, 2, 16, 44100, 0, 0), true, 16, 0},
        {"zero rate", NewLayout(3990, 0, 2, 16, 44100, 5, 10), true, 16, none},
        {"every count at its largest",
         NewLayout(3990, 1, 2, 16, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), true, 16, 0xFFFFFFFF},
        {"version too old", NewLayout(3799, 44100, 2, 16, 44100, 1, 44100), false, 0, none},
        {"version too new", NewLayout(4000, 44100, 2, 16, 44100, 1, 44100), false, 0, none},
        {"header cut short", Prefix(NewLayout(3990, 1, 1, 1, 1, 1, 1), 70), false, 0, none},
        // Blocks per frame before 3.98 follow from the version and level.
        {"3.97: 294912 a frame", OldLayout(3970, 2000, 0, 294912, 2, 294912), true, 16, 2000},
        {"3.90: 73728 a frame", OldLayout(3900, 2000, 0x8, 73728, 2, 73728), true, 24, 2000},
        {"3.80 extra high: 73728", OldLayout(3800, 4000, 0x1, 73728, 2, 73728), true, 8, 2000},
        {"3.80 normal: 9216", OldLayout(3800, 2000, 0, 9216, 2, 9216), true, 16, 2000},
        {"old header cut short", Prefix(OldLayout(3970, 2000, 0, 1, 1, 1), 31), false, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        ASSERT_EQ(info != nullptr, c.mfRecord);
        // A null here was expected, so the bits and duration of a refused row are not compared.
        if (!info) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
        // Presence is checked apart from the value, because the default of 0 would hide a missing
        // duration: no frames gives 0, a zero rate gives none.
        EXPECT_EQ(info->Has(kqvInfo_DurationMs), c.mMs != none);
        if (c.mMs != none) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        }
    }
}

TEST(MonkeysAudioParser, Probe) {
    Bytes file = NewLayout(3990, 44100, 2, 16, 44100, 1, 1);
    EXPECT_EQ(MonkeysAudioParser::Probe(qvByteCursor(file.data(), file.size()), 0), kqvProbe_Yes);
    // Three bytes cannot hold the four-byte signature, so the answer stays open.
    EXPECT_EQ(MonkeysAudioParser::Probe(qvByteCursor(file.data(), 3), 0), kqvProbe_Maybe);
    // The signature is right but the version is not, which is enough for a no.
    Bytes other = NewLayout(1000, 44100, 2, 16, 44100, 1, 1);
    EXPECT_EQ(MonkeysAudioParser::Probe(qvByteCursor(other.data(), other.size()), 0), kqvProbe_No);
    Bytes tag = ApeBuilder().Text("Title", "T").Build();
    EXPECT_EQ(MonkeysAudioParser::Probe(qvByteCursor(tag.data(), tag.size()), 0), kqvProbe_No);
}

}  // namespace
