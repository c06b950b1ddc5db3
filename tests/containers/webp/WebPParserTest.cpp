/*
 * Checks what WebPParser reports for WebP files: size, colour depth, animation, orientation and
 * date. Small builders make the payload of one chunk each, RiffBuilder wraps them into a file, and
 * ParseWebP returns the record to compare. Real files cut at each length, chunks with false sizes
 * and very long chunk chains show that damage costs single values but not the record, and that the
 * reading stays bounded.
 */
#include <gtest/gtest.h>

#include "containers/webp/WebPParser.h"
#include "frame/qvInfoKeys.h"
#include "image/qvIFD.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RiffBuilder.h"

namespace {

std::unique_ptr<qvMediaInfo> ParseWebP(const std::vector<uint8_t>& aBytes,
                                       bool afReportSize = true) {
    WebPParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

std::vector<uint8_t> VP8X(uint8_t aFlags, uint32_t aWidth, uint32_t aHeight) {
    ByteWriter w;
    // Each side is stored as size minus one in 24 bits, so 1 << 24 is the largest and becomes
    // 0xFFFFFF. A side of 0 cannot be expressed.
    w.U8(aFlags).Fill(3).LE24(aWidth - 1).LE24(aHeight - 1);
    return w.Get();
}

// A key frame's header (and a few bytes of data).
std::vector<uint8_t> VP8(uint32_t aWidth, uint32_t aHeight, bool afKey = true) {
    ByteWriter w;
    // A clear lowest bit in the first byte means a key frame, so 0x10 is one and 0x11 is not. The
    // start code follows the three tag bytes.
    w.U8(afKey ? 0x10 : 0x11).U8(0x07).U8(0x00).Bytes({0x9D, 0x01, 0x2A});
    // The sides are stored as they are, without the minus one of VP8X and VP8L, so 0 can be
    // written. The low 14 bits are the size and the top 2 a scale: 0xC000 | 320 must read as 320.
    w.LE16(aWidth).LE16(aHeight).Fill(6, 0x5A);
    return w.Get();
}

std::vector<uint8_t> VP8L(uint32_t aWidth, uint32_t aHeight, bool afAlpha, uint32_t aVersion = 0) {
    // Width - 1 and height - 1 take 14 bits each, then come the alpha bit and 3 version bits. For
    // 7 x 9 with alpha this gives 6 | 8 << 14 | 1 << 28 = 0x10020006. A side above 16384 would
    // spill into the next field.
    uint32_t bits =
        (aWidth - 1) | ((aHeight - 1) << 14) | (afAlpha ? 1u << 28 : 0) | (aVersion << 29);
    ByteWriter w;
    w.U8(0x2F).LE32(bits).Fill(4, 0x33);
    return w.Get();
}

std::vector<uint8_t> ExifTiff(uint16_t aOrientation) {
    TiffBuilder tiff(false);
    size_t ifd0 = tiff.Directory();
    // The date goes into a second directory, so a reader finds it only by following the pointer in
    // the first.
    size_t exif = tiff.Directory(false);
    tiff.Short(ifd0, qvTIFFTag_Orientation, aOrientation)
        .DirectoryPointer(ifd0, qvTIFFTag_ExifOffset, exif);
    tiff.Ascii(exif, qvTIFFTag_DateTimeOriginal, "2012:07:14 18:03:55");
    return tiff.Build();
}

// Every prefix of the real files: a record from the first 12 bytes on.
TEST(WebPParser, EveryPrefixOfTheRealFiles) {
    size_t files = 0;
    for (const Fixture& fixture : FixturesOf("WEBP")) {
        SCOPED_TRACE(fixture.mPath);
        ++files;
        const std::vector<uint8_t>& bytes = fixture.mBytes;
        for (size_t size = 0; size < bytes.size(); ++size) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
            EXPECT_EQ(ParseWebP(prefix) != nullptr, size >= 12) << size;
        }
    }
    // With an empty fixture table the loop would check nothing and still pass; this count prevents
    // that.
    EXPECT_GE(files, 8u);
    WebPParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "image/webp:*");
}

TEST(WebPParser, HeaderChunks) {
    std::vector<uint8_t> exif = ExifTiff(3);
    // The length 6 is needed: made from the literal alone, the string would stop at the first zero
    // byte and hold four characters.
    std::vector<uint8_t> prefixed = ByteWriter().Text(std::string("Exif\0\0", 6)).Bytes(exif).Get();
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        int64_t mWidth, mHeight;  // -1: not set
        uint32_t mDepth;          // 0: not set
        bool mfAnimated;
        uint32_t mOrientation;
    };
    // The name VP8 or VP8L alone gives a depth of 24, even where the chunk's header is refused and
    // no size is set; in the version 1 case the alpha bit is then ignored too. In the VP8X flags
    // 0x10 is alpha, 0x02 animation and 0x08 EXIF, and an EXIF chunk without its flag is not read.
    // A picture chunk claiming 0xFFFFFFFF bytes ends the walk, so the EXIF behind it is not found.
    const Case cases[] = {
        {"VP8", RiffBuilder("WEBP").Chunk("VP8 ", VP8(320, 200)).Build(), 320, 200, 24, false, 0},
        {"VP8 scale bits",
         RiffBuilder("WEBP").Chunk("VP8 ", VP8(0xC000 | 320, 0x4000 | 200)).Build(), 320, 200, 24,
         false, 0},
        {"VP8 not a key frame", RiffBuilder("WEBP").Chunk("VP8 ", VP8(320, 200, false)).Build(), -1,
         -1, 24, false, 0},
        {"VP8 zero width", RiffBuilder("WEBP").Chunk("VP8 ", VP8(0, 200)).Build(), -1, -1, 24,
         false, 0},
        {"VP8 without start code",
         RiffBuilder("WEBP").Chunk("VP8 ", std::vector<uint8_t>(16, 0x10)).Build(), -1, -1, 24,
         false, 0},
        {"VP8 short", RiffBuilder("WEBP").Chunk("VP8 ", {0x10, 0x07, 0x00, 0x9D}).Build(), -1, -1,
         24, false, 0},
        {"VP8L", RiffBuilder("WEBP").Chunk("VP8L", VP8L(16384, 1, false)).Build(), 16384, 1, 24,
         false, 0},
        {"VP8L alpha", RiffBuilder("WEBP").Chunk("VP8L", VP8L(7, 9, true)).Build(), 7, 9, 32, false,
         0},
        {"VP8L version 1", RiffBuilder("WEBP").Chunk("VP8L", VP8L(7, 9, true, 1)).Build(), -1, -1,
         24, false, 0},
        {"VP8L bad signature",
         RiffBuilder("WEBP").Chunk("VP8L", std::vector<uint8_t>(9, 0x2E)).Build(), -1, -1, 24,
         false, 0},
        {"VP8X canvas over the frame",
         RiffBuilder("WEBP").Chunk("VP8X", VP8X(0x10, 1 << 24, 3)).Chunk("VP8 ", VP8(8, 8)).Build(),
         1 << 24, 3, 32, false, 0},
        {"VP8X animation",
         RiffBuilder("WEBP")
             .Chunk("VP8X", VP8X(0x02, 50, 40))
             .Chunk("ANIM", std::vector<uint8_t>(6, 0))
             .Chunk("ANMF", std::vector<uint8_t>(40, 0))
             .Build(),
         50, 40, 24, true, 0},
        {"EXIF after the picture",
         RiffBuilder("WEBP")
             .Chunk("VP8X", VP8X(0x08, 50, 40))
             .Chunk("VP8 ", VP8(50, 40))
             .Chunk("XMP ", std::vector<uint8_t>(33, 'x'))
             .Chunk("EXIF", exif)
             .Build(),
         50, 40, 24, false, 3},
        {"EXIF with the APP1 signature",
         RiffBuilder("WEBP").Chunk("VP8X", VP8X(0x08, 5, 4)).Chunk("EXIF", prefixed).Build(), 5, 4,
         24, false, 3},
        {"EXIF not announced",
         RiffBuilder("WEBP")
             .Chunk("VP8X", VP8X(0x00, 50, 40))
             .Chunk("VP8 ", VP8(50, 40))
             .Chunk("EXIF", exif)
             .Build(),
         50, 40, 24, false, 0},
        {"EXIF past the file",
         RiffBuilder("WEBP")
             .Chunk("VP8X", VP8X(0x08, 50, 40))
             .LyingChunk("EXIF", 100000, exif.size())
             .Build(),
         50, 40, 24, false, 0},
        {"picture past the file",
         RiffBuilder("WEBP")
             .Chunk("VP8X", VP8X(0x08, 50, 40))
             .LyingChunk("VP8 ", 0xFFFFFFFF, 10)
             .Chunk("EXIF", exif)
             .Build(),
         50, 40, 24, false, 0},
        {"no chunk", RiffBuilder("WEBP").Build(), -1, -1, 0, false, 0},
        {"VP8X alone, short", RiffBuilder("WEBP").Chunk("VP8X", {0x10, 0, 0}).Build(), -1, -1, 0,
         false, 0},
    };
    // Both passes expect the same values, so false chunk sizes must be caught without knowing the
    // stream's length too.
    for (bool fReportSize : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + (fReportSize ? "" : ", size unknown"));
            std::unique_ptr<qvMediaInfo> info = ParseWebP(c.mBytes, fReportSize);
            ASSERT_TRUE(info);
            // No case has a side of 999, so this default stands for a missing key and differs from
            // a stored 0.
            EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 999), c.mWidth < 0 ? 999 : c.mWidth);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 999), c.mHeight < 0 ? 999 : c.mHeight);
            EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.mDepth);
            EXPECT_EQ(info->Has(kqvInfo_Animated), c.mfAnimated);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 0), c.mOrientation);
            // Date and orientation come from the same EXIF chunk, so they appear together or not
            // at all.
            EXPECT_EQ(info->Has(kqvInfo_MediaReleasedDateTime), c.mOrientation != 0);
        }
    }
}

// Frames between the header and the EXIF chunk cost a block each: the walk
// gives up after its budget, and a chain of empty chunks after its count.
TEST(WebPParser, WalkBudget) {
    // With its header each frame takes 5008 bytes. Behind 4 frames the EXIF chunk is still
    // reached, behind 40 it is not, but running out of budget still yields a record.
    for (size_t frames : {4u, 40u}) {
        RiffBuilder riff("WEBP");
        riff.Chunk("VP8X", VP8X(0x0A, 50, 40));
        for (size_t i = 0; i < frames; ++i) riff.Chunk("ANMF", std::vector<uint8_t>(5000, 0));
        riff.Chunk("EXIF", ExifTiff(6));
        std::vector<uint8_t> bytes = riff.Build();
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        WebPParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Has(kqvInfo_Orientation), frames == 4) << frames;
        EXPECT_LE(stream.GetReadCount(), 20u);
    }
    RiffBuilder riff("WEBP");
    riff.Chunk("VP8X", VP8X(0x08, 50, 40));
    // An empty chunk is 8 bytes of header, so the chain is 800000 bytes long. The limit of 12288
    // bytes below has room for 1536 headers at most, so the walk must stop early.
    for (int i = 0; i < 100000; ++i) riff.Chunk("JUNK", {});
    std::vector<uint8_t> bytes = riff.Build();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    WebPParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_LE(stream.GetBytesRead(), 3u * 4096u);
}

TEST(WebPParser, Rejects) {
    std::vector<uint8_t> good = RiffBuilder("WEBP").Chunk("VP8 ", VP8(8, 8)).Build();
    std::vector<uint8_t> avi = RiffBuilder("AVI ").Chunk("VP8 ", VP8(8, 8)).Build();
    std::vector<uint8_t> rifx = good;
    // This turns RIFF into RIFX, the big-endian variant, which both Parse and Probe must refuse.
    rifx[3] = 'X';
    for (const std::vector<uint8_t>& bytes : {avi, rifx}) {
        EXPECT_FALSE(ParseWebP(bytes));
        EXPECT_EQ(WebPParser::Probe(qvByteCursor(bytes.data(), bytes.size()), bytes.size()),
                  kqvProbe_No);
    }
    EXPECT_EQ(WebPParser::Probe(qvByteCursor(good.data(), good.size()), good.size()), kqvProbe_Yes);
}

}  // namespace
