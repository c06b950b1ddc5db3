/*
 * Checks the GIF parser on a real file and on bare 13-byte headers. Gif builds such a header from
 * version, size and packed byte, and ParseGIF runs a fresh parser over it. The tests then cover
 * the accepted versions, the colour depth taken from the packed byte and the size limit of the
 * DLNA profile.
 */
#include <gtest/gtest.h>

#include "frame/qvInfoKeys.h"
#include "image/GIFParser.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Signature 3, version 3, width 2, height 2 and three single bytes make 13, the shortest input the
// parser accepts. No image data follows.
std::vector<uint8_t> Gif(const char* aVersion, uint32_t aWidth, uint32_t aHeight, uint8_t aPacked) {
    return ByteWriter()
        .Text("GIF")
        .Text(aVersion)
        .LE16(aWidth)
        .LE16(aHeight)
        .U8(aPacked)
        .U8(0)
        .U8(0)
        .Get();
}

std::unique_ptr<qvMediaInfo> ParseGIF(const std::vector<uint8_t>& aBytes) {
    GIFParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(GIFParser, RealFile) {
    // exiftool: 100x50; ImageMagick writes a colour resolution of 8 bits.
    std::unique_ptr<qvMediaInfo> info = ParseGIF(ReadDataFile("image/image.gif"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 50u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 8u);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "image/gif");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=GIF_LRG");
}

TEST(GIFParser, EveryPrefixOfTheRealFileIsSafe) {
    std::vector<uint8_t> bytes = ReadDataFile("image/image.gif");
    for (size_t size = 0; size <= bytes.size(); ++size) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
        // 12 bytes are refused and 13 accepted, so nothing beyond the fixed header is needed for a
        // result.
        EXPECT_EQ(ParseGIF(prefix) != nullptr, size >= 13) << size;
    }
}

TEST(GIFParser, VersionsAndShortFiles) {
    EXPECT_TRUE(ParseGIF(Gif("87a", 1, 1, 0)));
    EXPECT_TRUE(ParseGIF(Gif("89a", 1, 1, 0)));
    // Both the digits and the letter of the version count: "88a" and "89b" each differ from a
    // valid one in a single character.
    EXPECT_FALSE(ParseGIF(Gif("88a", 1, 1, 0)));
    EXPECT_FALSE(ParseGIF(Gif("89b", 1, 1, 0)));
    std::vector<uint8_t> cut = Gif("89a", 1, 1, 0);
    cut.resize(12);
    EXPECT_FALSE(ParseGIF(cut));
    EXPECT_FALSE(ParseGIF({'G', 'I', 'F'}));
}

TEST(GIFParser, ColourResolution) {
    // Bits 4-6 of the packed byte hold the colour resolution minus one; the
    // other bits (table flag, sort flag, table size) do not count.
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0x00, 1}, {0x70, 8}, {0x8F, 1}, {0xA5, 3}, {0xFF, 8}};
    // 0xA5 is 1010 0101 in binary: bits 4-6 are 010, which is 2, so the depth is 3. 0x8F has them
    // clear and gives 1 despite its other set bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::unique_ptr<qvMediaInfo> info = ParseGIF(Gif("89a", 1, 1, c.first));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.second);
    }
}

TEST(GIFParser, ProfileBySize) {
    struct Case {
        uint32_t mWidth, mHeight;
        bool mfProfile;
    };
    // The limit holds for each side and includes 1600x1200. 65535x1 has far fewer pixels but is
    // still too wide.
    const Case cases[] = {
        {1600, 1200, true}, {1601, 1200, false}, {1600, 1201, false}, {65535, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mWidth) + "x" + std::to_string(c.mHeight));
        std::unique_ptr<qvMediaInfo> info = ParseGIF(Gif("89a", c.mWidth, c.mHeight, 0));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        // The class name does not depend on the profile: oversized pictures carry it too.
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
        EXPECT_EQ(info->Has(kqvInfo_DLNA), c.mfProfile);
    }
    GIFParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "image/gif:DLNA.ORG_PN=GIF_LRG");
    // A record of a foreign MIME type must be turned down and left as it was, without even a class
    // name.
    qvMediaInfo png;
    png.Set(kqvInfo_MimeType, "image/png");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&png));
    EXPECT_FALSE(png.Has(kqvInfo_ClassName));
}

}  // namespace
