/*
 * Tests TIFFParser on files made in memory, on real files from the fixture table, and through its
 * static helpers. TiffBuilder lays out classic files and BigTiff() the 64-bit form; several tests
 * repeat their cases in both byte orders or with the stream's size reported and withheld.
 * ParseTIFF gives no record when the header is refused, and otherwise a record with whatever the
 * directories yielded, so damage behind the header shows as missing keys and not as a missing
 * record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/TIFFParser.h"
#include "image/qvIFD.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/ParseHelpers.h"

namespace {

std::unique_ptr<qvMediaInfo> ParseTIFF(const std::vector<uint8_t>& aBytes,
                                       bool afReportSize = true) {
    TIFFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// The real files in both byte orders and both header forms: every prefix
// from the header on gives a record.
TEST(TIFFParser, EveryPrefixOfTheRealFiles) {
    size_t files = 0;
    bool seen[2] = {false, false};
    for (const Fixture& fixture : FixturesOf("TIFF")) {
        SCOPED_TRACE(fixture.mPath);
        ++files;
        const std::vector<uint8_t>& bytes = fixture.mBytes;
        ASSERT_GT(bytes.size(), 16u);
        seen[std::memcmp(bytes.data(), kTIFF_BIGENDIAN, 2) == 0 ? 0 : 1] = true;
        EXPECT_TRUE(std::memcmp(bytes.data(), kTIFF_BIGENDIAN, 2) == 0 ||
                    std::memcmp(bytes.data(), kTIFF_LITTLEENDIAN, 2) == 0);
        // Version 43 marks BigTIFF. Its bytes are 00 2B in a big-endian file and 2B 00 in a
        // little-endian one, so both places are looked at. The header is then 16 bytes long
        // instead of 8.
        const bool fBig = bytes[2] == 43 || bytes[3] == 43;
        // Single steps up to 64 bytes hit both header lengths exactly; beyond that every fifth
        // length is tried.
        for (size_t size = 0; size < bytes.size(); size += size < 64 ? 1 : 5) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
            EXPECT_EQ(ParseTIFF(prefix) != nullptr, size >= (fBig ? 16u : 8u)) << size;
        }
    }
    // With an empty fixture table the loop would check nothing and the test would pass, so a
    // minimum of files and both byte orders are required.
    EXPECT_GE(files, 6u);
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(TIFFParser, ByteOrderMarks) {
    EXPECT_STREQ(kTIFF_BIGENDIAN, "MM");
    EXPECT_STREQ(kTIFF_LITTLEENDIAN, "II");
    EXPECT_TRUE(TIFFParser::SwapFor(true));
    EXPECT_FALSE(TIFFParser::SwapFor(false));
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(TIFFParser::SwapShort(true, bytes), 0x1234u);
    EXPECT_EQ(TIFFParser::SwapShort(false, bytes), 0x3412u);
    EXPECT_EQ(TIFFParser::SwapLong(true, bytes), 0x12345678u);
    EXPECT_EQ(TIFFParser::SwapLong(false, bytes), 0x78563412u);
}

TEST(TIFFParser, SizeAndDepthEntries) {
    struct Case {
        const char* mName;
        bool mfShort;
        uint32_t mBitsCount;
        uint32_t mBitsValue;
        int64_t mDepth;  // -1: not set
    };
    const Case cases[] = {
        {"short, one sample", true, 1, 16, 16}, {"long, one sample", false, 1, 1, 1},
        {"two samples", true, 2, 0, 8},         {"three samples", true, 3, 0, 24},
        {"four samples", true, 4, 0, 24},       {"zero depth", true, 1, 0, -1},
    };
    for (bool fBigEndian : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fBigEndian ? "MM " : "II ") + c.mName);
            TiffBuilder tiff(fBigEndian);
            size_t ifd = tiff.Directory();
            if (c.mfShort) {
                tiff.Short(ifd, kTIFFTAG_IMAGEWIDTH, 1234).Short(ifd, kTIFFTAG_IMAGELENGTH, 567);
            } else {
                // Both numbers are over 65535, so they come out right only if more than 16 bits of
                // the LONG are used.
                tiff.Long(ifd, kTIFFTAG_IMAGEWIDTH, 100000).Long(ifd, kTIFFTAG_IMAGELENGTH, 70000);
            }
            if (c.mBitsCount == 1) {
                tiff.Short(ifd, kTIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(c.mBitsValue));
            } else {
                // With several samples the field holds 0x7FFF instead of the sample depths, and
                // the expected depth follows from the count alone: 8 for two samples, 24 for three
                // and also for four.
                tiff.Raw(ifd, kTIFFTAG_BITSPERSAMPLE, TiffBuilder::kShort, c.mBitsCount, 0x7FFF);
            }
            tiff.Short(ifd, kTIFFTAG_PHOTOMETRICINTERPRETATION, 2);
            std::unique_ptr<qvMediaInfo> info = ParseTIFF(tiff.Build());
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mfShort ? 1234u : 100000u);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mfShort ? 567u : 70000u);
            EXPECT_EQ(info->Has(kqvInfo_ColorDepth), c.mDepth >= 0);
            if (c.mDepth >= 0) {
                EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.mDepth);
            }
        }
    }
}

TEST(TIFFParser, EntryValuesByType) {
    TIFFDirEntry entry;
    // The same field is read under each type. A SHORT lies in its first two bytes, which in a
    // big-endian file are the top half of the 32-bit number, so 0x12345678 has to be shifted down
    // to 0x1234; type 2 takes the top byte, 0x12. In little-endian files the first bytes are
    // already the low ones, and the field comes back unshifted. Types 1 and 5 give 0.
    entry.mDirOffset = 0x12345678;
    const std::tuple<uint16_t, bool, uint32_t> cases[] = {
        {4, true, 0x12345678}, {4, false, 0x12345678}, {3, true, 0x1234}, {3, false, 0x12345678},
        {2, true, 0x12},       {2, false, 0x12345678}, {1, true, 0},      {5, false, 0}};
    for (const auto& c : cases) {
        entry.mDirType = std::get<0>(c);
        EXPECT_EQ(TIFFParser::GetValue(std::get<1>(c), entry), std::get<2>(c))
            << entry.mDirType << " " << std::get<1>(c);
    }
}

// The first directory describes the picture; later ones (thumbnails, pages)
// only fill what it left out.
TEST(TIFFParser, FirstDirectoryWins) {
    TiffBuilder tiff(false);
    size_t first = tiff.Directory();
    size_t second = tiff.Directory();
    tiff.Short(first, kTIFFTAG_IMAGEWIDTH, 800).Short(first, kTIFFTAG_IMAGELENGTH, 600);
    tiff.Short(second, kTIFFTAG_IMAGEWIDTH, 80)
        .Short(second, kTIFFTAG_IMAGELENGTH, 60)
        .Short(second, kTIFFTAG_BITSPERSAMPLE, 8);
    std::unique_ptr<qvMediaInfo> info = ParseTIFF(tiff.Build());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 800u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 600u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 8u);
}

// Chains end at an offset already visited, beyond the file or after 64
// directories; the width sits in the last directory of the chain.
TEST(TIFFParser, DirectoryChainsEnd) {
    struct Case {
        const char* mName;
        size_t mDirectories;
        size_t mLinkFrom, mLinkTo;
        bool mfWidth;
    };
    // Each chain keeps the width in its last directory, so finding it proves that the whole chain
    // was read. Index 63 is the 64th directory and still counts; index 64 is one too many. In the
    // loops each directory is read before the link back is met, so the width is there. kNoLink
    // leaves the chain as it was built.
    const Case cases[] = {
        {"64 directories", 64, TiffBuilder::kNoLink, 0, true},
        {"65 directories", 65, TiffBuilder::kNoLink, 0, false},
        {"loop to the first", 3, 2, 0, true},
        {"loop to itself", 1, 0, 0, true},
    };
    for (bool fReportSize : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mName) + (fReportSize ? "" : ", size unknown"));
            TiffBuilder tiff(true);
            for (size_t d = 0; d < c.mDirectories; ++d) tiff.Short(tiff.Directory(), 0x0103, 1);
            tiff.Short(c.mDirectories - 1, kTIFFTAG_IMAGEWIDTH, 99);
            if (c.mLinkFrom != TiffBuilder::kNoLink) tiff.LinkTo(c.mLinkFrom, c.mLinkTo);
            std::unique_ptr<qvMediaInfo> info = ParseTIFF(tiff.Build(), fReportSize);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->Has(kqvInfo_Width), c.mfWidth);
        }
    }
}

// A directory that links to itself is read once, not up to the cap.
TEST(TIFFParser, SelfLinkedDirectoryIsReadOnce) {
    TiffBuilder tiff(false);
    size_t ifd = tiff.Directory();
    tiff.Short(ifd, kTIFFTAG_IMAGEWIDTH, 7).LinkTo(ifd, ifd);
    std::vector<uint8_t> bytes = tiff.Build();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    TIFFParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 7u);
    // The header, then the directory's block (count, entries, next link).
    EXPECT_EQ(stream.GetReadCount(), 2u);
}

TEST(TIFFParser, DamagedDirectories) {
    // A first directory beyond the file, a next link beyond it, an entry count
    // larger than the file: the record comes back with what was read.
    TiffBuilder beyond(false);
    beyond.Short(beyond.Directory(), kTIFFTAG_IMAGEWIDTH, 5);
    std::vector<uint8_t> farFirst = beyond.FirstOffset(0xFFFFFFF0u).Build();
    // The copy starts from a builder whose first offset was just set far beyond the file. Offset 0
    // brings the directory at byte 8 back into use, and the byte positions below rely on that.
    std::vector<uint8_t> farNext = TiffBuilder(beyond).FirstOffset(0).Build();
    // Header, count and one entry take 8 + 2 + 12 = 22 bytes, so the next link is at 22 to 25. In
    // a little-endian file byte 25 is its highest, which turns a link of 0 into 0x7F000000.
    farNext[8 + 2 + 12 + 3] = 0x7F;
    std::vector<uint8_t> hugeCount = TiffBuilder(beyond).FirstOffset(0).Build();
    // The count becomes 65535, and at 12 bytes an entry that asks for 786,420 bytes. The one real
    // entry is intact, yet nothing is taken from a directory that does not fit.
    hugeCount[8] = hugeCount[9] = 0xFF;
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfWidth;
    };
    const Case cases[] = {{"first beyond", farFirst, false},
                          {"next beyond", farNext, true},
                          {"huge count", hugeCount, false}};
    for (bool fReportSize : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mName);
            std::unique_ptr<qvMediaInfo> info = ParseTIFF(c.mBytes, fReportSize);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->Has(kqvInfo_Width), c.mfWidth);
        }
    }
}

// Orientation values of the first directory; a later directory's (a
// thumbnail's) is not the picture's.
TEST(TIFFParser, Orientation) {
    // Stored value, expected orientation, expected rotation; -1 means the key is not set. The
    // mirrored values 2, 4, 5 and 7 keep their orientation but have no rotation, and 0 and 9 lie
    // outside the range of 1 to 8. The default of 999 below tells an unset rotation from a real 0.
    const std::tuple<uint16_t, int64_t, int64_t> cases[] = {
        {1, 1, 0},  {3, 3, 180}, {6, 6, 90}, {8, 8, 270}, {2, 2, -1},
        {4, 4, -1}, {5, 5, -1},  {7, 7, -1}, {0, -1, -1}, {9, -1, -1},
    };
    for (bool fBigEndian : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::get<0>(c));
            TiffBuilder tiff(fBigEndian);
            tiff.Short(tiff.Directory(), qvTIFFTag_Orientation, std::get<0>(c));
            std::unique_ptr<qvMediaInfo> info = ParseTIFF(tiff.Build());
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 999),
                      std::get<1>(c) < 0 ? 999 : std::get<1>(c));
            EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 999),
                      std::get<2>(c) < 0 ? 999 : std::get<2>(c));
        }
    }
    TiffBuilder tiff(false);
    tiff.Short(tiff.Directory(), kTIFFTAG_IMAGEWIDTH, 10);
    // The second Directory() call puts the tag in a later directory. Unlike the colour depth,
    // orientation is not filled in from there, even though the first directory has none.
    tiff.Short(tiff.Directory(), qvTIFFTag_Orientation, 6);
    std::unique_ptr<qvMediaInfo> info = ParseTIFF(tiff.Build());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->Has(kqvInfo_Orientation));
    EXPECT_FALSE(info->Has(kqvInfo_Rotation));
}

// A BigTIFF file: 16-byte header, directories of a 64-bit count, 20-byte
// entries and a 64-bit next link.
struct BigTiffEntry {
    uint16_t mTag, mType;
    uint64_t mCount;
    uint64_t mValue;  // SHORT values sit in the field's first bytes
};

// The count is given apart from the entries so that it can be false. By default the directory
// follows the 16-byte header at once and a next link of 0 ends the chain.
std::vector<uint8_t> BigTiff(bool afBigEndian, const std::vector<BigTiffEntry>& aEntries,
                             uint64_t aCount, uint64_t aFirst = 16, uint64_t aNext = 0,
                             uint16_t aOffsetSize = 8) {
    ByteWriter out;
    auto put = [&](uint64_t aValue, int aBytes) {
        if (afBigEndian) {
            out.BE(aValue, aBytes);
        } else {
            out.LE(aValue, aBytes);
        }
    };
    out.Text(afBigEndian ? "MM" : "II");
    put(43, 2);
    put(aOffsetSize, 2);
    put(0, 2);
    put(aFirst, 8);
    put(aCount, 8);
    for (const BigTiffEntry& e : aEntries) {
        put(e.mTag, 2);
        put(e.mType, 2);
        put(e.mCount, 8);
        // Values start at the front of the 8-byte field in both byte orders. A big-endian 640
        // written over all 8 bytes would end up in the last two, so a SHORT is written as 2 bytes
        // and padded with 6.
        if (e.mType == TiffBuilder::kShort) {
            put(e.mValue, 2);
            put(0, 6);
        } else {
            put(e.mValue, e.mType == 16 ? 8 : 4);
            if (e.mType != 16) put(0, 4);
        }
    }
    put(aNext, 8);
    return out.Get();
}

TEST(TIFFParser, BigTIFFLayouts) {
    const std::vector<BigTiffEntry> entries = {
        {kTIFFTAG_IMAGEWIDTH, TiffBuilder::kShort, 1, 640},
        {kTIFFTAG_IMAGELENGTH, TiffBuilder::kLong, 1, 480},
        {kTIFFTAG_BITSPERSAMPLE, TiffBuilder::kShort, 1, 16},
        {qvTIFFTag_Orientation, TiffBuilder::kShort, 1, 8},
    };
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfRecord, mfValues;
    };
    for (bool fBigEndian : {true, false}) {
        std::vector<uint8_t> good = BigTiff(fBigEndian, entries, 4);
        std::vector<uint8_t> cut(good.begin(), good.end() - 8);  // no next link
        // The good file has 16 + 8 + 4 * 20 + 8 = 112 bytes. A count of 5 needs entries up to byte
        // 124, while without the next link the four entries still end exactly at the cut. The
        // largest values test for overflow: an offset of 2^64 - 1 plus the 8 bytes of the count
        // wraps to 7. An offset of 2^40 would turn into 0 if cut to 32 bits. Only a wrong offset
        // size or a header of 15 bytes costs the record itself.
        const Case cases[] = {
            {"good", good, true, true},
            {"no next link", cut, true, true},
            {"self link", BigTiff(fBigEndian, entries, 4, 16, 16), true, true},
            {"count 2^64 - 1", BigTiff(fBigEndian, entries, ~0ull), true, false},
            {"count one past the file", BigTiff(fBigEndian, entries, 5), true, false},
            {"first directory past the file", BigTiff(fBigEndian, entries, 4, 1ull << 40), true,
             false},
            {"first offset 2^64 - 1", BigTiff(fBigEndian, entries, 4, ~0ull), true, false},
            {"offset size 4", BigTiff(fBigEndian, entries, 4, 16, 0, 4), false, false},
            {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), false, false},
        };
        for (bool fReportSize : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(fBigEndian ? "MM " : "II ") + c.mName +
                             (fReportSize ? "" : ", size unknown"));
                std::unique_ptr<qvMediaInfo> info = ParseTIFF(c.mBytes, fReportSize);
                ASSERT_EQ(info != nullptr, c.mfRecord);
                if (!info) continue;
                EXPECT_EQ(info->Has(kqvInfo_Width), c.mfValues);
                if (!c.mfValues) continue;
                EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 640u);
                EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 480u);
                EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 16u);
                EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 0), 8u);
                EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 0), 270u);
            }
        }
        EXPECT_EQ(TIFFParser::Probe(qvByteCursor(good.data(), good.size()), good.size()),
                  kqvProbe_Yes);
        EXPECT_EQ(TIFFParser::Probe(qvByteCursor(good.data(), 15), 15), kqvProbe_No);
    }
}

TEST(TIFFParser, Rejects) {
    std::vector<uint8_t> good = TiffBuilder(true).Build();
    // Version 43 calls for the BigTIFF header, which this classic layout does not have. The other
    // two have byte order marks that do not match, MI, and a header one byte short of 8.
    std::vector<uint8_t> version = TiffBuilder(false).Magic(43).Build();
    std::vector<uint8_t> mixed = good;
    mixed[1] = 'I';
    std::vector<uint8_t> cut(good.begin(), good.begin() + 7);
    for (const std::vector<uint8_t>& bytes : {version, mixed, cut}) EXPECT_FALSE(ParseTIFF(bytes));
    // A valid header with no directories added is enough for a record, which then has at least its
    // MIME type.
    std::unique_ptr<qvMediaInfo> empty = ParseTIFF(good);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCString(kqvInfo_MimeType), "image/tif");
    TIFFParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "image/tif:*");
}

}  // namespace
