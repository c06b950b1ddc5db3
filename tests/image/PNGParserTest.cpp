/*
 * Tests PNGParser on PNG files put together chunk by chunk with PngBuilder, on cut or altered
 * copies of them, and on real files. ParsePNG serves tests that look only at the record; those
 * that also limit how much is read make their own memory stream, parse it and then check its read
 * counters. The expectations describe two ways to text: a walk over the chunks from the signature
 * on and, where that walk stops in the image data and the stream reports its size, a read of the
 * file's tail that goes back from IEND.
 */
#include <gtest/gtest.h>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/PNGParser.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/ParseHelpers.h"

namespace {

std::unique_ptr<qvMediaInfo> ParsePNG(const std::vector<uint8_t>& aBytes) {
    PNGParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

std::vector<uint8_t> Data(const std::string& aText) {
    return std::vector<uint8_t>(aText.begin(), aText.end());
}

TEST(PNGParser, EveryPrefixOfTheRealFilesIsSafe) {
    for (const char* name : {"image/palette.png", "image/rgba.png"}) {
        std::vector<uint8_t> bytes = ReadDataFile(name);
        // Starts with no bytes at all and stops one short of the full file. The PNG signature
        // takes 8 bytes: shorter prefixes give no record, and from 8 on there is one even if IHDR
        // is cut.
        for (size_t size = 0; size < bytes.size(); ++size) {
            // The copy ends at the cut, so a read past it leaves the buffer, where a sanitizer can
            // report it, instead of landing in the rest of the file.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
            std::unique_ptr<qvMediaInfo> info = ParsePNG(prefix);
            EXPECT_EQ(info != nullptr, size >= 8) << size;
        }
    }
}

TEST(PNGParser, DepthByColourType) {
    struct Case {
        // Colour type comes first here, while Header() takes the bit depth before it. The expected
        // depth counts three samples for types 2, 4 and 6 and one for 0 and 3: type 6 at 16 bits
        // gives 3 * 16 = 48. PNG does not define types 1, 5 and 7, and they leave the key unset.
        uint32_t mColourType, mBitDepth;
        int64_t mDepth;  // -1: not set
    };
    const Case cases[] = {{0, 16, 16}, {2, 8, 24}, {3, 4, 4},  {4, 8, 24},
                          {6, 16, 48}, {1, 8, -1}, {5, 8, -1}, {7, 8, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mColourType);
        std::unique_ptr<qvMediaInfo> info =
            ParsePNG(PngBuilder().Header(7, 5, c.mBitDepth, c.mColourType).End().Get());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 7u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 5u);
        EXPECT_EQ(info->Has(kqvInfo_ColorDepth), c.mDepth >= 0);
        if (c.mDepth >= 0) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), c.mDepth);
        }
    }
}

TEST(PNGParser, ChunkSizesThatAreRead) {
    ByteWriter ihdr;
    ihdr.BE32(33).BE32(44).U8(8).U8(2).Fill(4096 - 10);
    std::vector<uint8_t> longTitle = Data("Title");
    longTitle.push_back(0);
    // The keyword and its zero byte take 6 bytes, so 4097 in all leave 4091 of text. The copy cut
    // to 4096 keeps 4090, the length compared at the end of the test.
    longTitle.resize(4097, 'x');
    std::vector<uint8_t> fullTitle = longTitle;
    fullTitle.resize(4096);
    struct Case {
        const char* mName;
        PngBuilder mPng;
        bool mfSize;
        bool mfTitle;
    };
    // The 9-byte IHDR holds a whole width and height but ends before the colour type, and then not
    // even the size is taken. None of these files has an IEND; a record comes back all the same.
    const Case cases[] = {
        {"IHDR of 4096 bytes", PngBuilder().Chunk("IHDR", ihdr.Get()), true, false},
        {"IHDR of 9 bytes", PngBuilder().Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8}), false, false},
        {"tEXt of 4096 bytes", PngBuilder().Chunk("tEXt", fullTitle), false, true},
        {"tEXt of 4097 bytes", PngBuilder().Chunk("tEXt", longTitle), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<qvMediaInfo> info = ParsePNG(c.mPng.Get());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Has(kqvInfo_Width), c.mfSize);
        EXPECT_EQ(info->Has(kqvInfo_Title), c.mfTitle);
        if (c.mfSize) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);
        }
        if (c.mfTitle) {
            EXPECT_EQ(info->GetCString(kqvInfo_Title), std::string(4090, 'x'));
        }
    }
}

TEST(PNGParser, TextKeywords) {
    struct Case {
        const char* mKeyword;
        // Text goes in as Latin-1 and comes out as UTF-8: the byte E9 becomes C3 A9. In the
        // literals the t ends the escape before it; a letter from a to f there would become part
        // of the escape.
        std::string mText;
        const char* mKey;
        const char* mValue;  // nullptr: the key is not set
    };
    // Dates lose their leading zeros, and missing parts leave their semicolons: 2012 gives
    // 2012;;;. Each date keyword has its own format, so an ISO date under Creation Time sets
    // nothing. Midnight there counts as no time: 00:00:00 gives 2012;7;14; while 09:08:07 adds
    // 9:8:7. Keywords match by case, so author is ignored.
    const Case cases[] = {
        {"Title", "A \xE9t\xE9", kqvInfo_Title, "A \xC3\xA9t\xC3\xA9"},
        {"Author", "Jane", kqvInfo_Creator, "Jane"},
        {"author", "Jane", kqvInfo_Creator, nullptr},
        {"Comment", "Jane", kqvInfo_Creator, nullptr},
        {"date:create", "2012-07-14T18:03:55Z", kqvInfo_MediaReleasedDateTime, "2012;7;14;18:3:55"},
        {"date:create", "2012-07-14", kqvInfo_MediaReleasedDateTime, "2012;7;14;"},
        {"date:create", "2012", kqvInfo_MediaReleasedDateTime, "2012;;;"},
        {"date:create", "0000-01-01", kqvInfo_MediaReleasedDateTime, nullptr},
        {"date:create", "yesterday", kqvInfo_MediaReleasedDateTime, nullptr},
        {"Creation Time", "Sat, 14 Jul 2012 00:00:00 GMT", kqvInfo_MediaReleasedDateTime,
         "2012;7;14;"},
        {"Creation Time", "Sat, 14 Jul 2012 09:08:07 GMT", kqvInfo_MediaReleasedDateTime,
         "2012;7;14;9:8:7"},
        {"Creation Time", "2012-07-14", kqvInfo_MediaReleasedDateTime, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mKeyword) + " " + c.mText);
        std::unique_ptr<qvMediaInfo> info =
            ParsePNG(PngBuilder().Header(1, 1, 8, 0).Text(c.mKeyword, c.mText).End().Get());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Has(c.mKey), c.mValue != nullptr);
        if (c.mValue) {
            EXPECT_EQ(info->GetCString(c.mKey), c.mValue);
        }
    }
}

// A tEXt chunk without its separator is all keyword and has no text.
TEST(PNGParser, TextWithoutSeparatorIsEmpty) {
    // The first chunk stores a title, so an empty result can only come from the second: if that
    // one were skipped, the title would still be first.
    std::vector<uint8_t> bytes =
        PngBuilder().Text("Title", "first").Chunk("tEXt", Data("Title")).Get();
    std::unique_ptr<qvMediaInfo> info = ParsePNG(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "");
}

// An empty tEXt as the first chunk read was searched through a null buffer
// (found by fuzzing; shows under the sanitizers).
TEST(PNGParser, EmptyTextChunkIsPassedOver) {
    std::vector<uint8_t> bytes = PngBuilder().Chunk("tEXt", {}).Header(5, 6, 8, 0).End().Get();
    std::unique_ptr<qvMediaInfo> info = ParsePNG(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 5u);
    EXPECT_FALSE(info->Has(kqvInfo_Title));
}

TEST(PNGParser, CompressedAndInternationalTextIsNotRead) {
    std::vector<uint8_t> itxt = Data("Title");
    // The five zero bytes end the keyword, give the compression flag and method, and end the empty
    // language tag and translated keyword. The T is uncompressed text, and it is still left alone.
    itxt.insert(itxt.end(), {0, 0, 0, 0, 0});
    itxt.push_back('T');
    std::vector<uint8_t> ztxt = Data("Author");
    ztxt.insert(ztxt.end(), {0, 0, 0x78, 0x9C});
    std::unique_ptr<qvMediaInfo> info =
        ParsePNG(PngBuilder().Chunk("iTXt", itxt).Chunk("zTXt", ztxt).End().Get());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->Has(kqvInfo_Title));
    EXPECT_FALSE(info->Has(kqvInfo_Creator));
}

// A chunk length above 2^31 - 1 is no chunk: the walk ends there.
TEST(PNGParser, ChunkLengthOver2To31EndsTheWalk) {
    // The first length over the limit and the largest the field can hold. In 32-bit sums
    // 0xFFFFFFFF plus the 4 CRC bytes would wrap to 3, and the walk would stay inside the file and
    // could go on to the title.
    for (uint32_t length : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes = PngBuilder()
                                         .Header(3, 4, 8, 3)
                                         .Chunk("IDAT", length, {1, 2, 3})
                                         .Text("Title", "after")
                                         .Get();
        for (bool fReportSize : {true, false}) {
            qvMemoryMediaStream stream(bytes.data(), bytes.size(), fReportSize);
            PNGParser parser(nullptr);
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 3u);
            EXPECT_FALSE(info->Has(kqvInfo_Title));
            // A single read also means that the tail is not searched after such a chunk, even when
            // the size is known.
            EXPECT_EQ(stream.GetReadCount(), 1u);
        }
    }
}

TEST(PNGParser, PixelDataIsNotRead) {
    // Reading through 1 MiB of pixel data would show in both counters, so the author behind it has
    // to be reached by position.
    std::vector<uint8_t> bytes = PngBuilder()
                                     .Header(1000, 1000, 8, 2)
                                     .Chunk("IDAT", std::vector<uint8_t>(1 << 20, 0x5A))
                                     .Text("Author", "late")
                                     .End()
                                     .Get();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    PNGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "late");
    // The block at the start and the block after the pixel data.
    EXPECT_EQ(stream.GetReadCount(), 2u);
    EXPECT_LE(stream.GetBytesRead(), 2 * qvBlockCache::kDefaultBlockSize);
}

TEST(PNGParser, SignatureAndProfileRule) {
    std::vector<uint8_t> bytes = PngBuilder().Get();
    bytes[1] = 'p';
    EXPECT_FALSE(ParsePNG(bytes));
    EXPECT_FALSE(ParsePNG({0x89, 0x50, 0x4E}));
    // After the signature the result is never none.
    std::unique_ptr<qvMediaInfo> bare = ParsePNG(PngBuilder().Get());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=PNG_LRG");
    // The profile takes no account of the size, however large.
    std::unique_ptr<qvMediaInfo> huge = ParsePNG(PngBuilder().Header(100000, 90000, 8, 2).Get());
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=PNG_LRG");

    PNGParser parser(nullptr);
    EXPECT_EQ(parser.GetType(), "PNG");
    EXPECT_FALSE(parser.MayHavePicture());
    EXPECT_EQ(parser.GetDLNAInfo(), "image/png:DLNA.ORG_PN=PNG_LRG");
    // A record with another format's MIME type is refused and must come back without the DLNA and
    // class name keys.
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "image/gif");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
    EXPECT_FALSE(other.Has(kqvInfo_DLNA));
    EXPECT_FALSE(other.Has(kqvInfo_ClassName));
}

}  // namespace

// Nothing after IEND belongs to the picture: the walk ends there.
TEST(PNGParser, WalkEndsAtIEND) {
    std::vector<uint8_t> bytes =
        PngBuilder().Header(3, 4, 8, 2).Text("Author", "before").End().Text("Title", "after").Get();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    PNGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "before");
    EXPECT_FALSE(info->Has(kqvInfo_Title));
}

namespace {

// ImageMagick's dates after ten 32 KiB IDAT chunks: past the walk's budget,
// found in the tail (exiftool: date:create 2012-07-14T18:03:55+00:00).
TEST(PNGParser, DatesAfterTheImageDataOfARealFile) {
    std::vector<uint8_t> bytes = ReadDataFile("image/im_dates_after_idat.png");
    // Ten chunks of 32 KiB make 327,680 bytes. A much shorter fixture would no longer put the
    // dates out of the walk's reach, so it fails here.
    ASSERT_GT(bytes.size(), 300000u);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    PNGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 330u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 340u);
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;7;14;18:3:55");
    // The first block, then one small tail read: not the image data.
    EXPECT_EQ(stream.GetReadCount(), 2u);
    EXPECT_LE(stream.GetBytesRead(), qvBlockCache::kDefaultBlockSize + 5u * 1024u);
}

// Pixel data in chunks a block apart, more of them than the walk follows,
// then the tail's chunks.
PngBuilder LongImageData(size_t aChunks = 12) {
    // Twelve chunks of 5000 + 12 bytes make 60,144 bytes. The builder comes back without an IEND,
    // so callers can still add chunks.
    PngBuilder png;
    png.Header(640, 480, 8, 2);
    for (size_t i = 0; i < aChunks; ++i) png.Chunk("IDAT", std::vector<uint8_t>(5000, 0x5A));
    return png;
}

TEST(PNGParser, TextAfterTheImageData) {
    std::vector<uint8_t> good =
        LongImageData().Text("Title", "late").Text("Author", "A").End().Get();
    // The tail's chain is checked chunk by chunk back from IEND.
    std::vector<uint8_t> badCrc = good;
    badCrc[badCrc.size() - 12 - 13 - 1] ^= 1;  // the Author chunk's CRC
    // IEND is 12 bytes long: length, type and CRC, no data. Without it the text chunks are whole,
    // yet neither is found, as the tail has nothing to go back from. Bytes behind IEND do no harm:
    // it need not end the file.
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);
    std::vector<uint8_t> junk = good;
    junk.insert(junk.end(), {'j', 'u', 'n', 'k'});
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfReportSize;
        const char* mTitle;   // nullptr: none
        const char* mAuthor;  // nullptr: none
    };
    // With the size withheld there is no end to count back from, so the same bytes give no text.
    // In the split case the title chunk takes 1018 bytes and 65,044 bytes follow it, so the point
    // 64 KiB before the end falls inside it: the title is lost, the author kept. The zTXt string
    // needs its length of 8, or it would end at its first zero byte. A title over 4096 bytes is
    // dropped without ending the search.
    const Case cases[] = {
        {"title and author", good, true, "late", "A"},
        {"size unknown: no tail", good, false, nullptr, nullptr},
        {"last CRC wrong", badCrc, true, nullptr, nullptr},
        {"no IEND", noEnd, true, nullptr, nullptr},
        {"bytes after IEND", junk, true, "late", "A"},
        {"text split across the tail's start",
         LongImageData(20)
             .Text("Title", std::string(1000, 't'))
             .Chunk("IDAT", std::vector<uint8_t>(65000, 1))
             .Text("Author", "A")
             .End()
             .Get(),
         true, nullptr, "A"},
        {"compressed text is not read",
         LongImageData().Chunk("zTXt", Data(std::string("Title\0\0x", 8))).End().Get(), true,
         nullptr, nullptr},
        {"more text than the first tail holds",
         [] {
             PngBuilder png = LongImageData();
             png.Text("Title", "late");
             // Each of these chunks takes 12 + 8 + 200 = 220 bytes and all 40 take 8800, more than
             // a tail of 5 KiB. The title lies in front of them, so one small tail read cannot
             // reach it.
             for (int i = 0; i < 40; ++i) png.Text("Comment", std::string(200, 'c'));
             return png.Text("Author", "A").End().Get();
         }(),
         true, "late", "A"},
        {"a text chunk over 4096 bytes",
         LongImageData().Text("Title", std::string(5000, 't')).Text("Author", "A").End().Get(),
         true, nullptr, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream stream(c.mBytes.data(), c.mBytes.size(), c.mfReportSize);
        PNGParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 640u);
        EXPECT_EQ(info->GetCString(kqvInfo_Title), c.mTitle ? c.mTitle : "");
        EXPECT_EQ(info->GetCString(kqvInfo_Creator), c.mAuthor ? c.mAuthor : "");
        // The first block, the first tail and its widening at most.
        EXPECT_LE(stream.GetReadCount(), 3u);
    }
}

// A walk that reached IEND reads no tail; one that stopped after image data
// reads it once, and text the walk decoded is not decoded again from the
// tail (the later of two keeps its value either way).
TEST(PNGParser, TailOnlyWhereTheWalkStopped) {
    std::vector<uint8_t> small = PngBuilder()
                                     .Header(640, 480, 8, 2)
                                     .Chunk("IDAT", std::vector<uint8_t>(1000, 0x5A))
                                     .Text("Title", "once")
                                     .End()
                                     .Get();
    qvMemoryMediaStream smallStream(small.data(), small.size());
    std::unique_ptr<qvMediaInfo> info(PNGParser(nullptr).Parse(smallStream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Title), "once");
    EXPECT_EQ(smallStream.GetReadCount(), 1u);

    std::vector<uint8_t> bytes = LongImageData(3).Text("Title", "once").End().Get();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    PNGParser parser(nullptr);
    info.reset(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Title), "once");
    // The first block, then the tail; not the image data between them.
    EXPECT_EQ(stream.GetReadCount(), 2u);
    EXPECT_LE(stream.GetBytesRead(), qvBlockCache::kDefaultBlockSize + 5u * 1024u);

    // The tail is checked backwards from IEND; storing texts in that order would leave first as
    // the title. The later one in the file has to win.
    std::vector<uint8_t> order =
        LongImageData().Text("Title", "first").Text("Title", "second").End().Get();
    info = ParsePNG(order);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Title), "second");
}

}  // namespace
