/*
 * Assembles Core Audio Format files from chunk helpers, parses them and checks rate, duration,
 * sample width and text fields. Desc, Pcm and Info return complete chunks with type and size,
 * while Data returns a bare payload for Chunk to wrap; File puts the 8-byte file header before
 * them in the order given. Durations come from a packet table when there is one, otherwise from
 * the amount of PCM data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/caf/CAFParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bit pattern without converting the value, so BE64 can write it as the big-endian
// double the format stores.
uint64_t DoubleBits(double aValue) {
    uint64_t bits = 0;
    std::memcpy(&bits, &aValue, sizeof bits);
    return bits;
}

// An aSize of -2 means the payload's true size; other values are written as they are, so -1
// becomes the all-ones "to the end of the file" mark.
Bytes Chunk(const std::string& aType, const Bytes& aPayload, int64_t aSize = -2) {
    ByteWriter w;
    w.Text(aType).BE64(aSize == -2 ? aPayload.size() : static_cast<uint64_t>(aSize));
    w.Bytes(aPayload);
    return w.Get();
}

// The payload is 8 + 4 + 5 * 4 = 32 bytes, so the 31-byte chunk tested below is one short.
Bytes Desc(uint64_t aRateBits, const std::string& aFormat, uint32_t aFlags,
           uint32_t aBytesPerPacket, uint32_t aFramesPerPacket, uint32_t aChannels,
           uint32_t aBits) {
    ByteWriter w;
    w.BE64(aRateBits).Text(aFormat).BE32(aFlags).BE32(aBytesPerPacket).BE32(aFramesPerPacket);
    w.BE32(aChannels).BE32(aBits);
    return Chunk("desc", w.Get());
}

Bytes Pcm(double aRate, uint32_t aChannels = 2) {
    return Desc(DoubleBits(aRate), "lpcm", 0, 2 * aChannels, 1, aChannels, 16);
}

// The four zero bytes are the edit count, which is part of the chunk's size but not of the audio.
Bytes Data(size_t aBytes) {
    ByteWriter w;
    w.BE32(0).Fill(aBytes);
    return w.Get();
}

Bytes File(std::vector<Bytes> aChunks) {
    ByteWriter w;
    w.Text("caff").BE16(1).BE16(0);
    for (const Bytes& chunk : aChunks) w.Bytes(chunk);
    return w.Get();
}

// aCount counts key and value pairs, not strings, and is not checked against aStrings, so a test
// can claim more than it writes.
Bytes Info(const std::vector<std::string>& aStrings, uint32_t aCount) {
    ByteWriter w;
    w.BE32(aCount);
    for (const std::string& s : aStrings) w.Text(s).U8(0);
    return Chunk("info", w.Get());
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afReportSize = true) {
    CAFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

TEST(CAFParser, RateFromTheDouble) {
    struct Case {
        const char* mName;
        uint64_t mBits;
        uint32_t mRate;
    };
    // 4294967295.5 is exact in a double and would round to 2^32, one too many for 32 bits, so it
    // gives 0 and does not wrap or clamp. The denormal is positive but rounds to 0.
    const Case cases[] = {
        {"44100", DoubleBits(44100.0), 44100},
        {"rounded", DoubleBits(44099.5), 44100},
        {"largest", DoubleBits(4294967295.0), 0xFFFFFFFFu},
        {"past 32 bits", DoubleBits(4294967295.5), 0},
        {"zero", 0, 0},
        {"negative", DoubleBits(-44100.0), 0},
        {"infinity", 0x7FF0000000000000ull, 0},
        {"not a number", 0x7FF8000000000000ull, 0},
        {"smallest denormal", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(qvCAF_DoubleToRate(c.mBits), c.mRate);
        auto info = Parse(File({Desc(c.mBits, "lpcm", 0, 4, 1, 2, 16), Chunk("data", Data(4000))}));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 7), c.mRate);
        EXPECT_EQ(info->Has(kqvInfo_Duration), c.mRate != 0);
    }
}

TEST(CAFParser, BuiltLayouts) {
    Bytes pakt;
    {
        ByteWriter w;
        // Ten packets, 132300 valid frames, 2112 priming frames, no remainder, and a one-byte
        // entry for each packet. Only valid frames count: 132300 / 44100 is 3000 ms, while adding
        // the priming would give about 3048.
        w.BE64(10).BE64(44100 * 3).BE32(2112).BE32(0).Fill(10, 1);
        pakt = Chunk("pakt", w.Get());
    }
    Bytes alac = Desc(DoubleBits(44100), "alac", 0, 0, 4096, 2, 0);
    ByteWriter config;
    // The 24-byte ALAC configuration, with the sample width, 24, in its sixth byte.
    config.BE32(4096).U8(0).U8(24).U8(40).U8(10).U8(14).U8(2).Fill(14);
    ByteWriter wrapped;
    // The older cookie form: a 12-byte "frma" atom, then an "alac" atom of 8 + 4 + 24 = 36 bytes
    // around the same configuration.
    wrapped.BE32(12).Text("frma").Text("alac").BE32(36).Text("alac").BE32(0).Bytes(config.Get());
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        uint32_t mMs;  // 0: none
        uint32_t mBits;
    };
    // PCM here has 4 bytes per frame, so 88200 bytes are 22050 frames, or 500 ms, and the 44100
    // bytes really there under a 2^40 claim are 250 ms. With a packet table the 400 data bytes,
    // about 2 ms, are ignored. Format flags of 3 mean 24-bit ALAC; with flags of 0 the width has
    // to come from the cookie.
    const Case cases[] = {
        {"one second of PCM", File({Pcm(44100), Chunk("data", Data(44100 * 4))}), true, 1000, 16},
        {"data to the end of the file", File({Pcm(44100), Chunk("data", Data(44100 * 2), -1)}),
         true, 500, 16},
        {"packet table over data size", File({Pcm(44100), Chunk("data", Data(400)), pakt}), true,
         3000, 16},
        {"data size past the file: what is there counts",
         File({Pcm(44100), Chunk("data", Data(44100), 1ull << 40)}), true, 250, 16},
        {"ALAC width in the flags", File({Desc(DoubleBits(44100), "alac", 3, 0, 4096, 2, 0), pakt}),
         true, 3000, 24},
        {"ALAC width in a bare cookie", File({alac, Chunk("kuki", config.Get()), pakt}), true, 3000,
         24},
        {"ALAC width in a wrapped cookie", File({alac, Chunk("kuki", wrapped.Get()), pakt}), true,
         3000, 24},
        {"ALAC cookie cut short", File({alac, Chunk("kuki", Bytes(10, 0)), pakt}), true, 3000, 0},
        {"compressed without a packet table",
         File({Desc(DoubleBits(44100), "aac ", 0, 0, 1024, 2, 0), Chunk("data", Data(999))}), true,
         0, 0},
        {"no desc", File({Chunk("data", Data(100))}), false, 0, 0},
        {"desc too short", File({Chunk("desc", Bytes(31, 0))}), false, 0, 0},
        {"negative size before desc", File({Chunk("free", {}, -5), Pcm(44100)}), false, 0, 0},
        {"size of -1 on another chunk", File({Chunk("free", {}, -1), Pcm(44100)}), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        ASSERT_EQ(info != nullptr, c.mfRecord);
        if (!info) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
    }
    // Data to the end of a stream of unknown size: no duration.
    auto info = Parse(File({Pcm(44100), Chunk("data", Data(44100 * 2), -1)}), false);
    ASSERT_TRUE(info);
    // Without a stream length, a data size of -1 gives no byte count to divide.
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
}

TEST(CAFParser, InfoStrings) {
    struct Case {
        const char* mName;
        Bytes mInfo;
        const char* mTitle;
        const char* mDate;
    };
    const Case cases[] = {
        {"pairs", Info({"title", "T", "year", "2001", "track number", "2/9"}, 3), "T", "2001;;;"},
        {"recorded date when no year", Info({"recorded date", "2002-03-04", "title", "T"}, 2), "T",
         "2002-03-04;;;"},
        {"count larger than the pairs", Info({"title", "T"}, 1000000), "T", ""},
        {"value without its NUL",
         [] {
             Bytes b = Info({"title", "T", "artist"}, 2);
             b.insert(b.end(), {'x', 'y'});
             // Byte 11 is the lowest byte of the chunk's 64-bit size. It goes from 19 to 21 to
             // take in the two added bytes, so the value ends with the chunk and has no NUL.
             b[11] += 2;
             return b;
         }(),
         "T", ""},
        {"unknown keys", Info({"comments", "c", "Title", "not this case"}, 2), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(File({Pcm(8000), c.mInfo, Chunk("data", Data(16))}));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), c.mDate);
    }
}

TEST(CAFParser, Probe) {
    Bytes file = File({Pcm(8000)});
    EXPECT_EQ(CAFParser::Probe(qvByteCursor(file.data(), file.size()), 0), kqvProbe_Yes);
    EXPECT_EQ(CAFParser::Probe(qvByteCursor(file.data(), 3), 0), kqvProbe_Maybe);
    file[5] = 2;  // version 2
    EXPECT_EQ(CAFParser::Probe(qvByteCursor(file.data(), file.size()), 0), kqvProbe_No);
    // Parse must refuse the version itself, as it is called here without a probe first.
    EXPECT_EQ(Parse(file), nullptr);
}

}  // namespace
