/*
 * Builds AIFF and AIFF-C files in memory, or loads one from the test data, runs them through
 * AIFFParser and compares the resulting record with known values. Comm and Ssnd make chunk
 * payloads, IffBuilder wraps them in a form, and Parse hands the bytes to a new parser, so no
 * state passes from one case to the next. Table-driven tests name the running row with
 * SCOPED_TRACE. The chunk size and form size given to the builder can differ from what is really
 * written, which is how truncated and overlong files are made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/aiff/AIFFParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/IffBuilder.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Without a compression type the payload is 2 + 4 + 2 + 10 = 18 bytes, the plain AIFF form. With
// one, the type is followed by two zero bytes: an empty counted string and its pad.
Bytes Comm(uint16_t aChannels, uint32_t aFrames, uint16_t aBits, const Bytes& aRate,
           const std::string& aCompression = "") {
    ByteWriter w;
    w.BE16(aChannels).BE32(aFrames).BE16(aBits).Bytes(aRate);
    if (!aCompression.empty()) w.Text(aCompression).U8(0).U8(0);
    return w.Get();
}

// Eight zero bytes, the offset and block size fields, come before the sound data, so the payload
// is aBytes + 8 long.
Bytes Ssnd(size_t aBytes) {
    ByteWriter w;
    w.BE32(0).BE32(0).Fill(aBytes);
    return w.Get();
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afReportSize = true) {
    AIFFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

TEST(AIFFParser, Id3ChunkGivesTagsAndCover) {
    Bytes bytes = ReadDataFile("aiff/ff_id3.aiff");
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "Aiff Title");
    EXPECT_EQ(info->mCreator, "Aiff Artist");
    EXPECT_EQ(info->mAlbum, "Aiff Album");
    EXPECT_EQ(info->mGenre, "Jazz");
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2019;;;");
    EXPECT_EQ(info->GetTrackNumber(), 4u);
    Bytes cover = ReadDataFile("aiff/ff_id3.aiff.cover.jpg");
    ASSERT_EQ(info->mPictureSize, cover.size());
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    // The picture is given as a range of the file. Its size and end are asserted first because
    // std::equal would otherwise read outside one of the vectors.
    ASSERT_LE(info->mPictureOffset + info->mPictureSize, bytes.size());
    EXPECT_TRUE(std::equal(cover.begin(), cover.end(), bytes.begin() + info->mPictureOffset));
}

TEST(AIFFParser, ExtendedRateExtremes) {
    struct Case {
        const char* mName;
        Bytes mBytes;
        uint32_t mRate;
    };
    // The first two bytes hold sign and exponent, biased by 16383, and the other eight the
    // mantissa with an explicit integer bit. 0x3FFE is 2^-1, so mantissa 0x80... gives 0.5, which
    // rounds to 1. 0x401E with FFFFFFFF.8 is 4294967295.5, which rounds to 2^32, no longer fits
    // and gives 0. The unnormalised row has 0x5622 = 22050 with an exponent one higher than usual,
    // so it still means 44100.
    const Case cases[] = {
        {"44100", Extended80(44100), 44100},
        {"1", Extended80(1), 1},
        {"largest 32-bit", Extended80(0xFFFFFFFFu), 0xFFFFFFFFu},
        {"zero", Bytes(10, 0), 0},
        {"0.5 rounds up", {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"0.25", {0x3F, 0xFD, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"2^32", {0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"2^32 - 0.5 rounds past 32 bits", {0x40, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}, 0},
        {"44100.5 rounds up", {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}, 44101},
        {"negative", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0},
        {"infinity", {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"not a number", {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"largest exponent", {0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"denormal", {0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"unnormalised 44100", {0x40, 0x0F, 0x56, 0x22, 0, 0, 0, 0, 0, 0}, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        uint8 raw[10];
        std::copy(c.mBytes.begin(), c.mBytes.end(), raw);
        EXPECT_EQ(qvAIFF_ExtendedToRate(raw), c.mRate);
        // In a file: the rate stands, and a zero rate gives no duration.
        auto info = Parse(IffBuilder("AIFF").Chunk("COMM", Comm(2, 88200, 16, c.mBytes)).Build());
        ASSERT_TRUE(info);
        // The fallback 7 is no row's rate, so a missing key fails even in the rows that expect a
        // stored 0.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 7), c.mRate);
        // At the largest rate 88200 frames last about 20 microseconds, and the duration must still
        // be present.
        EXPECT_EQ(info->Has(kqvInfo_Duration), c.mRate != 0);
    }
}

TEST(AIFFParser, BuiltLayouts) {
    Bytes rate = Extended80(44100);
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        const char* mCodec;
        uint32_t mMs;  // 0: no "dm"
    };
    Bytes big = IffBuilder("AIFF").Chunk("COMM", Comm(1, 44100 * 3, 16, rate)).Build();
    // Durations are frames / rate: 4410 / 44100 is 100 ms, 441 is 10 ms. With a frame count of 0
    // the sound bytes decide: 176400 bytes at 4 per frame are 44100 frames, or 1000 ms. In the cut
    // file 30 bytes at 3 per frame are 10 frames, so 10 ms, not the 100 ms the chunk size would
    // give. A form size of 20 ends inside SSND, which with the form type needs 28.
    const Case cases[] = {
        {"no COMM", IffBuilder("AIFF").Chunk("SSND", Ssnd(16)).Build(), false, "", 0},
        {"COMM too short", IffBuilder("AIFF").Chunk("COMM", Bytes(17, 0)).Build(), false, "", 0},
        {"COMM claims past the file", IffBuilder("AIFF").Chunk("COMM", Bytes(8, 0), 18).Build(),
         false, "", 0},
        {"COMM after SSND",
         IffBuilder("AIFF").Chunk("SSND", Ssnd(100)).Chunk("COMM", Comm(1, 4410, 16, rate)).Build(),
         true, "NONE", 100},
        {"SSND size past the file, COMM after it never reached",
         IffBuilder("AIFF")
             .Chunk("SSND", Ssnd(8), 0xFFFFFFF0)
             .Chunk("COMM", Comm(1, 1, 16, rate))
             .Build(),
         false, "", 0},
        {"FORM size ends before COMM",
         IffBuilder("AIFF")
             .Chunk("SSND", Ssnd(8))
             .Chunk("COMM", Comm(1, 1, 16, rate))
             .FormSize(20)
             .Build(),
         false, "", 0},
        {"AIFF-C with an 18-byte COMM is uncompressed",
         IffBuilder("AIFC").Chunk("COMM", Comm(1, 441, 16, rate)).Build(), true, "NONE", 10},
        {"AIFF-C compression named",
         IffBuilder("AIFC").Chunk("COMM", Comm(1, 441, 16, rate, "ima4")).Build(), true, "ima4",
         10},
        {"unprintable compression type",
         IffBuilder("AIFC")
             .Chunk("COMM", Comm(1, 441, 16, rate, std::string("\x01\x02\x03\x04")))
             .Build(),
         true, "????", 10},
        {"AIFF ignores a compression field",
         IffBuilder("AIFF").Chunk("COMM", Comm(1, 441, 16, rate, "ulaw")).Build(), true, "NONE",
         10},
        {"frames 0: counted from SSND",
         IffBuilder("AIFF")
             .Chunk("COMM", Comm(2, 0, 16, rate))
             .Chunk("SSND", Ssnd(44100 * 4))
             .Build(),
         true, "NONE", 1000},
        // SSND claims 100 frames of 3 bytes at 1 kHz, the file holds 10.
        {"frames 0 and SSND cut short by the file",
         IffBuilder("AIFF")
             .Chunk("COMM", Comm(1, 0, 24, Extended80(1000)))
             .Chunk("SSND", Ssnd(30), 8 + 300)
             .Build(),
         true, "NONE", 10},
        {"three seconds", big, true, "NONE", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        // An assertion here ends the whole test, so rows after the first mismatch are not run.
        ASSERT_EQ(info != nullptr, c.mfRecord);
        if (!info) continue;
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
    }
}

TEST(AIFFParser, TextChunksAndId3Precedence) {
    Bytes rate = Extended80(8000);
    Bytes id3 = Id3Builder(3).Text("TIT2", "Tag Title").Text("TALB", "Tag Album").Build();
    auto info = Parse(IffBuilder("AIFF")
                          .Chunk("NAME", {'N', 'a', 'm', 'e'})
                          .Chunk("AUTH", {'A', 'u', 't', 'h', 'o', 'r', 0, 'x'})
                          .Chunk("COMM", Comm(1, 8000, 16, rate))
                          .Chunk("ID3 ", id3)
                          .Build());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "Tag Title");  // the tag wins
    EXPECT_EQ(info->mCreator, "Author");   // the tag has none: AUTH, cut at its NUL
    EXPECT_EQ(info->mAlbum, "Tag Album");

    // A NAME chunk that runs past the FORM chunk's end: only what the form holds.
    Bytes formed = IffBuilder("AIFF")
                       .Chunk("COMM", Comm(1, 8000, 16, rate))
                       .Chunk("NAME", {'I', 'n', 's', 'i', 'd', 'e'})
                       .Build();
    IffBuilder cut("AIFF");
    cut.Chunk("COMM", Comm(1, 8000, 16, rate)).Chunk("NAME", {'I', 'n', 's', 'i', 'd', 'e'});
    // The form size leaves out its own 8-byte header. Taking 3 more off puts the form's end in the
    // middle of the six-byte name, while all six bytes stay in the file.
    cut.FormSize(static_cast<uint32_t>(formed.size() - 8 - 3));
    info = Parse(cut.Build());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "Ins");

    // A tag whose picture would run past its chunk locates none.
    Bytes apic{0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0, 0xFF, 0xD8, 0xFF};
    Bytes tag = Id3Builder(3).Frame("APIC", apic).Build();
    // The chunk claims two bytes less than the tag it holds. The picture's three bytes are all in
    // the file, but the last two lie outside the chunk, so the chunk's end must be the limit.
    Bytes file = IffBuilder("AIFF")
                     .Chunk("COMM", Comm(1, 8000, 16, rate))
                     .Chunk("ID3 ", tag, static_cast<int64_t>(tag.size()) - 2)
                     .Build();
    info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->HasPicture());
}

TEST(AIFFParser, ProbeAndEveryPrefix) {
    Bytes bytes = ReadDataFile("aiff/ff_id3.aiff");
    EXPECT_EQ(AIFFParser::Probe(qvByteCursor(bytes.data(), 12), bytes.size()), kqvProbe_Yes);
    // Six bytes end before the form type. With size 0 more bytes may follow, so the answer stays
    // open; with size 6 it is known that none will.
    EXPECT_EQ(AIFFParser::Probe(qvByteCursor(bytes.data(), 6), 0), kqvProbe_Maybe);
    EXPECT_EQ(AIFFParser::Probe(qvByteCursor(bytes.data(), 6), 6), kqvProbe_No);
    Bytes wave{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_EQ(AIFFParser::Probe(qvByteCursor(wave.data(), wave.size()), 12), kqvProbe_No);
    Bytes form{'F', 'O', 'R', 'M', 0, 0, 0, 0, '8', 'S', 'V', 'X'};
    EXPECT_EQ(AIFFParser::Probe(qvByteCursor(form.data(), form.size()), 12), kqvProbe_No);
    // Steps of one byte up to 200 put a cut at each position near the start, where the first
    // headers stand; after that, steps of 97 keep the run short.
    for (size_t size = 0; size <= bytes.size(); size += size < 200 ? 1 : 97) {
        Bytes prefix(bytes.begin(), bytes.begin() + size);
        for (bool reportSize : {true, false}) {
            auto info = Parse(prefix, reportSize);
            if (info) {
                EXPECT_LE(info->GetUInt32(kqvInfo_DurationMs, 0), 600u);
                // This must hold for the runs without a reported size too, where the parser cannot
                // compare a picture's end with the stream's length beforehand.
                EXPECT_LE(info->mPictureOffset + info->mPictureSize, size);
            }
        }
    }
}

}  // namespace
