/*
 * Runs the TIFF parser over two real files and over files from TiffBuilder, in big-endian and
 * little-endian order. The header alone decides between null and a record; after that the parser
 * follows the chain of directories, and damage there only limits what gets filled in. Many cases
 * run twice, with and without a stream that reports its size, because bad offsets then have to be
 * noticed in different ways. The static helpers for byte order and entry values are also called
 * directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/TIFFParser.h"
#include "image/qvIFD.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/ParseHelpers.h"

namespace {

// With afReportSize false the stream does not tell its length, so an offset beyond the end cannot
// be ruled out beforehand.
std::unique_ptr<qvMediaInfo> ParseTIFF(const std::vector<uint8_t>& aBytes,
                                       bool afReportSize = true) {
    TIFFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

TEST(TIFFParser, RealFilesInBothByteOrders) {
    // exiftool: 60x45, BitsPerSample 8 8 8 (three samples count as 24).
    for (const char* name : {"image/big.tif", "image/little.tif"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadDataFile(name);
        // Must come before the comparison of the mark, which reads two bytes from the buffer.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(std::memcmp(bytes.data(),
                              std::strstr(name, "big") ? kTIFF_BIGENDIAN : kTIFF_LITTLEENDIAN, 2),
                  0);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        TIFFParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 60u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 45u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "image/tif");
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
        // The header, then one block from the first directory on.
        EXPECT_EQ(stream.GetReadCount(), 2u);
        EXPECT_LE(stream.GetBytesRead(), 8u + qvBlockCache::kDefaultBlockSize);
        // Steps of 7 try 0 and 7, the longest length short of the 8-byte header, then 14 as the
        // first that must give a record. The larger step also keeps the number of parses down.
        for (size_t size = 0; size < bytes.size(); size += 7) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
            EXPECT_EQ(ParseTIFF(prefix) != nullptr, size >= 8) << size;
        }
    }
}

TEST(TIFFParser, ByteOrderMarks) {
    EXPECT_STREQ(kTIFF_BIGENDIAN, "MM");
    EXPECT_STREQ(kTIFF_LITTLEENDIAN, "II");
    // In all three helpers true stands for big-endian data. The bytes 12 34 then read as 0x1234,
    // with the first byte highest, and as 0x3412 with false.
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
        // Used only when the count is 1; the zeros in the rows with more samples are fillers.
        uint32_t mBitsValue;
        int64_t mDepth;  // -1: not set
    };
    // With several samples the expected depth follows from their number alone: 8 for two, 24 for
    // three and also for four. A single sample gives its own value, except that 0 leaves the depth
    // unset.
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
                // Both numbers need more than 16 bits, so a value cut to a short would show:
                // 100000 would become 34464.
                tiff.Long(ifd, kTIFFTAG_IMAGEWIDTH, 100000).Long(ifd, kTIFFTAG_IMAGELENGTH, 70000);
            }
            if (c.mBitsCount == 1) {
                tiff.Short(ifd, kTIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(c.mBitsValue));
            } else {
                // The value field holds 0x7FFF, which must not turn up as a depth.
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
    // Four different bytes, so the result tells which of them were taken.
    entry.mDirOffset = 0x12345678;
    // In a big-endian file a short value sits at the front of the four-byte field, so type 3
    // yields the upper half, 0x1234, and type 2 the top byte, 0x12. With false the same types give
    // back the whole word unmasked. Types 1 and 5 are expected to yield 0.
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
    // The second directory repeats the size with other numbers and alone carries the depth. A
    // depth of 8 proves that it was read, and a width of 800 that it replaced nothing.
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
    // Directories count from 0, so in a chain of 64 the width sits in number 63, the last one
    // read, and in a chain of 65 in number 64, which is not reached. In the loops the width comes
    // before the link back, so it has to survive the stop.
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
            // Directory() adds one to the end of the chain and returns its index; the entry merely
            // keeps the directory from being empty.
            for (size_t d = 0; d < c.mDirectories; ++d) tiff.Short(tiff.Directory(), 0x0103, 1);
            tiff.Short(c.mDirectories - 1, kTIFFTAG_IMAGEWIDTH, 99);
            // kNoLink leaves the chain as built, ending after its last directory.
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
    // The width would come out the same after 64 rounds, so it cannot prove a single pass; the
    // read count below is there for that.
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
    // The copies are taken after the far offset was set, so FirstOffset(0) has to bring them back
    // to the directory at byte 8, where the patches below expect it.
    std::vector<uint8_t> farNext = TiffBuilder(beyond).FirstOffset(0).Build();
    // Header 8, count 2 and one entry of 12 bytes put the next link at byte 22. Its last byte is
    // the highest in little-endian order, so the link becomes at least 0x7F000000, far past the
    // end.
    farNext[8 + 2 + 12 + 3] = 0x7F;
    std::vector<uint8_t> hugeCount = TiffBuilder(beyond).FirstOffset(0).Build();
    // These two bytes are the entry count, now 65535, which would need 786420 bytes. The one real
    // entry is intact, yet no width is expected from such a directory.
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

TEST(TIFFParser, Rejects) {
    // A header without any directory is enough for a record, so each refusal below comes from the
    // one thing changed: the magic number, the second letter of the mark, or the length of 7.
    std::vector<uint8_t> good = TiffBuilder(true).Build();
    std::vector<uint8_t> version = TiffBuilder(false).Magic(43).Build();
    std::vector<uint8_t> mixed = good;
    mixed[1] = 'I';
    std::vector<uint8_t> cut(good.begin(), good.begin() + 7);
    for (const std::vector<uint8_t>& bytes : {version, mixed, cut}) EXPECT_FALSE(ParseTIFF(bytes));
    // The unchanged bytes must still be accepted, with the MIME type set although no directory was
    // read.
    std::unique_ptr<qvMediaInfo> empty = ParseTIFF(good);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCString(kqvInfo_MimeType), "image/tif");
    TIFFParser parser(nullptr);
    // The star stands where a profile would be, in line with the real files, whose records carry
    // no DLNA key.
    EXPECT_EQ(parser.GetDLNAInfo(), "image/tif:*");
}

}  // namespace
