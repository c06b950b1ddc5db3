/*
 * Checks the BMP parser on one real file and on headers built in memory. Bmp writes a file header
 * and an info header of a chosen size, ParseBMP runs a fresh parser over the bytes, and the tests
 * read the resulting record or expect none. The edges of interest are the shortest accepted input,
 * the sign of the height and the narrower fields of the 12-byte header.
 */
#include <gtest/gtest.h>

#include "frame/qvInfoKeys.h"
#include "image/BMPParser.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

// File header, then an info header of aHeaderSize bytes.
std::vector<uint8_t> Bmp(uint32_t aHeaderSize, int32_t aWidth, int32_t aHeight, uint32_t aBits) {
    ByteWriter out;
    // The file header takes 2 + 4 + 4 + 4 = 14 bytes; its last field gives the pixels' offset, 14
    // plus the info header's size.
    out.Text("BM").LE32(0).LE32(0).LE32(14 + aHeaderSize).LE32(aHeaderSize);
    if (aHeaderSize == 12) {
        out.LE16(static_cast<uint32_t>(aWidth))
            .LE16(static_cast<uint32_t>(aHeight))
            .LE16(1)
            .LE16(aBits);
    } else {
        out.LE32(static_cast<uint32_t>(aWidth))
            .LE32(static_cast<uint32_t>(aHeight))
            .LE16(1)
            .LE16(aBits);
        // Size, width, height, planes and depth fill 16 bytes, so a 40-byte header needs 24 more.
        // Any size below 16 other than 12 would wrap here.
        out.Fill(aHeaderSize - 16);
    }
    out.Fill(16, 0x77);  // pixels
    return out.Get();
}

std::unique_ptr<qvMediaInfo> ParseBMP(const std::vector<uint8_t>& aBytes) {
    BMPParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(BMPParser, RealFile) {
    // exiftool: 30x20, 24 bits.
    std::unique_ptr<qvMediaInfo> info = ParseBMP(ReadDataFile("image/image.bmp"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetInt(kqvInfo_Width, 0), 30);
    EXPECT_EQ(info->GetInt(kqvInfo_Height, 0), 20);
    EXPECT_EQ(info->GetInt(kqvInfo_ColorDepth, 0), 24);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "image/bmp");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
}

// Sizes above 16 bits and top-down pictures (negative height) in every
// header but the OS/2 1.x one, whose fields are 16 bits.
TEST(BMPParser, EveryPrefixOfTheRealFileIsSafe) {
    std::vector<uint8_t> bytes = ReadDataFile("image/image.bmp");
    for (size_t size = 0; size <= bytes.size(); ++size) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
        // The parser needs the 14-byte file header and the 16 bytes up to the bit depth: 30 in
        // total, with no pixel required.
        EXPECT_EQ(ParseBMP(prefix) != nullptr, size >= 30) << size;
    }
}

TEST(BMPParser, InfoHeaders) {
    struct Case {
        uint32_t mHeaderSize;
        int32_t mWidth, mHeight;
        uint32_t mBits;
        int mExpectedHeight;
    };
    // A negative height comes out as its absolute value, -90000 as 90000. Width 65535 in the
    // 12-byte header must be read unsigned, or it would turn into -1.
    const Case cases[] = {
        {40, 640, 480, 24, 480}, {40, 70000, -90000, 32, 90000},       {64, 100, -1, 8, 1},
        {108, 3, 2, 16, 2},      {124, 100000, 200, 32, 200},          {12, 300, 200, 8, 200},
        {12, 65535, 2, 1, 2},    {40, 5, -2147483647, 24, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mHeaderSize) + ": " + std::to_string(c.mWidth) + "x" +
                     std::to_string(c.mHeight));
        std::unique_ptr<qvMediaInfo> info =
            ParseBMP(Bmp(c.mHeaderSize, c.mWidth, c.mHeight, c.mBits));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetInt(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetInt(kqvInfo_Height, 0), c.mExpectedHeight);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.mBits);
    }
}

TEST(BMPParser, HeightOfMinus2To31IsLeftOut) {
    // 2^31 has no positive counterpart in 32 signed bits. Only the height is dropped; the record
    // and its width stay.
    std::unique_ptr<qvMediaInfo> info = ParseBMP(Bmp(40, 5, INT32_MIN, 24));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetInt(kqvInfo_Width, 0), 5);
    EXPECT_FALSE(info->Has(kqvInfo_Height));
}

TEST(BMPParser, Rejects) {
    std::vector<uint8_t> bytes = Bmp(40, 1, 1, 24);
    // One byte short of the 30 the parser needs.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 29);
    std::vector<uint8_t> wrong = bytes;
    wrong[1] = 'A';
    EXPECT_FALSE(ParseBMP(cut));
    EXPECT_FALSE(ParseBMP(wrong));
    EXPECT_FALSE(ParseBMP({}));
    BMPParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "image/bmp:*");
}

}  // namespace
