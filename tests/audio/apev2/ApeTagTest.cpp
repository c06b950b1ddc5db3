/*
 * Builds APEv2 tags behind filler audio, reads them back from the end of the file and checks the
 * fields, the cover's location and how many stream reads it took. ReadTail drives qvApeTag_Read
 * directly through a block cache; the last test goes through MP3Parser instead, to see how APE
 * fields combine with ID3 ones. The tag reader fills the same qvID3Tags structure that ID3 uses,
 * so one writer turns it into a record. Damaged tags separate two outcomes: no tag found, and a
 * tag found with the items before the damage kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/apev2/qvApeTag.h"
#include "audio/id3/qvID3Record.h"
#include "audio/mpega/MP3Parser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ApeBuilder.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The reader tells an image by its first bytes, so the FF D8 FF start is what makes this count as
// a JPEG; the rest is filler up to the end marker.
const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};

// The first argument is a copy, so callers can reuse the same audio or tag in several rows.
Bytes Cat(Bytes aA, const Bytes& aB) {
    aA.insert(aA.end(), aB.begin(), aB.end());
    return aA;
}

struct Read {
    bool mfFound = false;
    qvID3Tags mTags;
    qvuint64 mReads = 0;
};

// The count is taken after the tag read, so it covers what the cache fetched from the stream on
// the reader's behalf.
Read ReadTail(const Bytes& aFile) {
    qvMemoryMediaStream stream(aFile.data(), aFile.size());
    qvBlockCache cache{qvStreamWindow(stream), kqvApeTag_TailBlockSize};
    Read out;
    out.mfFound = qvApeTag_Read(cache, aFile.size(), out.mTags);
    out.mReads = stream.GetReadCount();
    return out;
}

TEST(ApeTag, ItemsAndWhereTheTagStands) {
    Bytes audio(3000, 0x55);
    // The artist needs its explicit length of 12, since the literal would otherwise end at the
    // NUL. Several values in one item are split by NUL and the first is kept. "07/12" must give 7:
    // the leading zero and the total are dropped.
    Bytes tag = ApeBuilder()
                    .Text("TITLE", "Ape Title")  // keys compare without case
                    .Text("Artist", std::string("First\0Second", 12))
                    .Text("Album", "Ape Album")
                    .Text("Genre", "Folk")
                    .Text("Year", "1999")
                    .Text("Track", "07/12")
                    .Text("Disc", "2/2")
                    .Text("Comment", "not kept")
                    .Build();
    // Its text differs from the APE values, so a reader that took fields from this block would
    // fail the checks below.
    Bytes id3v1 = Id3v1Block("v1", "v1", "v1", 1);
    struct Case {
        const char* mName;
        Bytes mFile;
    };
    // All rows must give the same fields, so one set of expectations serves them, whether the
    // number was stored as "07/12" or "7".
    const Case cases[] = {
        {"at the end", Cat(audio, tag)},
        {"before an ID3v1 block", Cat(Cat(audio, tag), id3v1)},
        {"with a header", Cat(audio, ApeBuilder(2000, true)
                                         .Text("Title", "Ape Title")
                                         .Text("Artist", "First")
                                         .Text("Album", "Ape Album")
                                         .Text("Genre", "Folk")
                                         .Text("Year", "1999")
                                         .Text("Track", "7")
                                         .Text("Disc", "2")
                                         .Build())},
        // Version 1 has no item types: a value flagged binary is text there.
        {"version 1, flags not read",
         Cat(audio, ApeBuilder(1000)
                        .Item("Title", {'A', 'p', 'e', ' ', 'T', 'i', 't', 'l', 'e'}, 2)
                        .Text("Artist", "First")
                        .Text("Album", "Ape Album")
                        .Text("Genre", "Folk")
                        .Text("Year", "1999")
                        .Text("Track", "7")
                        .Text("Disc", "2")
                        .Build())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Read r = ReadTail(c.mFile);
        ASSERT_TRUE(r.mfFound);
        EXPECT_EQ(r.mTags.mTitle, "Ape Title");
        EXPECT_EQ(r.mTags.mCreator, "First");
        EXPECT_EQ(r.mTags.mAlbum, "Ape Album");
        EXPECT_EQ(r.mTags.mGenre, "Folk");
        EXPECT_EQ(r.mTags.mDate, "1999;;;");
        EXPECT_EQ(r.mTags.mTrackNumber, 7u);
        EXPECT_EQ(r.mTags.mDiscNumber, 2u);
        // The footer, the items and an ID3v1 block in one read of the tail.
        EXPECT_EQ(r.mReads, 1u);
    }
}

// The album artist and compilation items, and every cover item in the
// picture list with its type; only the front cover is the record's picture.
TEST(ApeTag, AlbumArtistCompilationAndEveryCover) {
    // The back cover is put before the front one on purpose: taking the first picture in the list
    // as the record's would then be wrong. Each cover item starts with a file name ended by a NUL,
    // here "b", and the image follows it.
    Bytes file = Cat(Bytes(3000, 0), ApeBuilder()
                                         .Text("Artist", "Track Artist")
                                         .Text("Album Artist", "Album Artist")
                                         .Text("Compilation", "1")
                                         .Item("Cover Art (Back)", Cat({'b', 0}, kJpeg), 2)
                                         .Cover(kJpeg)
                                         .Build());
    Read r = ReadTail(file);
    ASSERT_TRUE(r.mfFound);
    EXPECT_EQ(r.mTags.mAlbumArtist, "Album Artist");
    EXPECT_TRUE(r.mTags.mfCompilation);
    ASSERT_EQ(r.mTags.mPictures.size(), 2u);
    EXPECT_EQ(r.mTags.mPictures[0].mType, 4u);
    EXPECT_EQ(r.mTags.mPictures[1].mType, 3u);
    // Type 3 is the front cover and 4 the back, so the offset must match the second entry.
    EXPECT_EQ(r.mTags.mPictureOffset, r.mTags.mPictures[1].mOffset);
    qvMediaInfo info;
    qvID3Tags_Write(r.mTags, info, true);
    EXPECT_EQ(info.GetCString(kqvInfo_AlbumArtist), "Album Artist");
    EXPECT_EQ(info.GetUInt32(kqvInfo_Compilation, 0), 1u);
    EXPECT_EQ(info.GetPictures().size(), 2u);
}

TEST(ApeTag, CoverLocation) {
    Bytes audio(5000, 0);
    Bytes png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    struct Case {
        const char* mName;
        Bytes mTag;
        const char* mMime;  // nullptr: no picture
        size_t mSize;
    };
    // Only the first three bytes matter for recognising the type; the length of 20000 pushes the
    // start of the item far from the footer.
    Bytes bigCover(20000, 0x11);
    bigCover[0] = 0xFF, bigCover[1] = 0xD8, bigCover[2] = 0xFF;
    // In the rows without a picture one condition fails at a time: unknown first bytes, no NUL to
    // show where the image starts, item flags of 0 instead of 2 for binary, or a back cover, which
    // does not become the record's picture.
    const Case cases[] = {
        {"JPEG", ApeBuilder().Cover(kJpeg).Build(), "image/jpeg", kJpeg.size()},
        {"PNG", ApeBuilder().Cover(png, "cover.png").Build(), "image/png", png.size()},
        {"not an image", ApeBuilder().Cover(Bytes(10, 7)).Build(), nullptr, 0},
        {"no file name end", ApeBuilder().Item("Cover Art (Front)", Bytes(10, 'x'), 2).Build(),
         nullptr, 0},
        {"stored as text", ApeBuilder().Item("Cover Art (Front)", Cat({'c', 0}, kJpeg), 0).Build(),
         nullptr, 0},
        {"back cover only", ApeBuilder().Item("Cover Art (Back)", Cat({'c', 0}, kJpeg), 2).Build(),
         nullptr, 0},
        {"larger than the tail block, text after it",
         ApeBuilder().Cover(bigCover).Text("Title", "After").Build(), "image/jpeg",
         bigCover.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Bytes file = Cat(audio, c.mTag);
        Read r = ReadTail(file);
        // A cover that is turned down does not make the tag itself invalid.
        ASSERT_TRUE(r.mfFound);
        EXPECT_EQ(r.mTags.mfHasPicture, c.mMime != nullptr);
        if (!c.mMime) continue;
        EXPECT_EQ(r.mTags.mPictureMimeType, c.mMime);
        ASSERT_EQ(r.mTags.mPictureSize, c.mSize);
        ASSERT_LE(r.mTags.mPictureOffset + c.mSize, file.size());
        // Index 6 is the letter after "image/", so 'j' selects JPEG. The second image byte is then
        // 0xD8 for JPEG or 'P' for PNG, which shows that the offset skips the file name and its
        // NUL.
        EXPECT_EQ(file[r.mTags.mPictureOffset + 1], c.mMime[6] == 'j' ? 0xD8 : 'P');
        EXPECT_LE(r.mReads, 3u);
    }
}

TEST(ApeTag, DamagedTags) {
    Bytes audio(2000, 0);
    struct Case {
        const char* mName;
        Bytes mTag;
        bool mfFound;
        const char* mTitle;
    };
    Bytes loop(40, 0);
    // A footer is 32 bytes and the tag size includes it, so 31 is the largest size that cannot be
    // right. Faults in the footer mean no tag; faults in an item end the walk but keep earlier
    // items. Flags 2 and 4 mark binary and locator values, which are not taken as a title even
    // though the tag is found.
    const Case cases[] = {
        {"size past the file", ApeBuilder().Text("Title", "T").TagSize(0x7FFFFFFF).Build(), false,
         ""},
        {"size below the footer", ApeBuilder().Text("Title", "T").TagSize(31).Build(), false, ""},
        {"unknown version",
         [] {
             Bytes b = ApeBuilder().Text("Title", "T").Build();
             // The version starts 8 bytes into the 32-byte footer, so its low byte is 24 from the
             // end. 2000 is 0x07D0 and becomes 0x0799, or 1945.
             b[b.size() - 24] = 0x99;
             return b;
         }(),
         false, ""},
        {"a header where the footer stands",
         [] {
             Bytes b = ApeBuilder().Text("Title", "T").Build();
             // This is the top byte of the little-endian flags at footer offset 20. 0x20 there
             // sets bit 29, which says that the block is a header.
             b[b.size() - 9] = 0x20;
             return b;
         }(),
         false, ""},
        {"item runs past the tag, the one before it kept",
         ApeBuilder().Text("Title", "Kept").Item("Artist", {'x'}, 0, 5000).Build(), true, "Kept"},
        {"key without an end",
         ApeBuilder().Text("Title", "Kept").Raw(Bytes(300, 'k')).Count(2).Build(), true, "Kept"},
        {"more items counted than there are",
         ApeBuilder().Text("Title", "Kept").Count(100000).Build(), true, "Kept"},
        // The walk looks at 64 items: a title after 63 others is read, one
        // after 64 is not.
        {"title the 64th item",
         [] {
             ApeBuilder b;
             // Empty items use up places too: these fill 1 to 63, which leaves the last one looked
             // at for the title.
             for (int i = 0; i < 63; ++i) b.Item("Pad", {});
             return b.Text("Title", "Last read").Build();
         }(),
         true, "Last read"},
        {"title the 65th item",
         [] {
             ApeBuilder b;
             for (int i = 0; i < 64; ++i) b.Item("Pad", {});
             return b.Text("Title", "Past the cap").Build();
         }(),
         true, ""},
        {"binary title", ApeBuilder().Item("Title", {'B'}, 2).Build(), true, ""},
        {"locator title", ApeBuilder().Item("Title", {'L'}, 4).Build(), true, ""},
        {"track zero and not a number",
         ApeBuilder().Text("Track", "0").Text("Disc", "x").Text("Title", "T").Build(), true, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Read r = ReadTail(Cat(audio, c.mTag));
        EXPECT_EQ(r.mfFound, c.mfFound);
        EXPECT_EQ(r.mTags.mTitle, c.mTitle);
        // Holds for each row, as the one row with number items has "0" and "x", and neither counts
        // as a number given.
        EXPECT_FALSE(r.mTags.mfHasTrackNumber);
        EXPECT_FALSE(r.mTags.mfHasDiscNumber);
    }
    // Shorter than a footer, or no tag at all.
    EXPECT_FALSE(ReadTail(Bytes(10, 0)).mfFound);
    // Stepping back over an ID3v1 block must still find an APE footer before it.
    EXPECT_FALSE(ReadTail(Cat(audio, Id3v1Block("t", "a", "b", 1))).mfFound);
}

// Written by mutagen: an ID3v2 tag wins where both give a field; an ID3v1
// block's fields give way to the APE tag's.
TEST(ApeTag, OnMp3Files) {
    for (const char* name : {"mp3/ape_id3v1.mp3", "mp3/ape_id3v2.mp3"}) {
        SCOPED_TRACE(name);
        Bytes bytes = ReadDataFile(name);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        MP3Parser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        // In the ID3v2 file the artist comes from the APE tag; the run at the end, which cannot
        // reach the tail, gets none.
        EXPECT_EQ(info->mCreator, "Ape Artist");
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "MP3");
        if (std::string(name) == "mp3/ape_id3v1.mp3") {
            // An ID3v1 title holds 30 bytes, so these 42 characters can only have come from the
            // APE tag.
            EXPECT_EQ(info->mTitle, "Ape Title That Runs Past Thirty Characters");
            EXPECT_EQ(info->mAlbum, "Ape Album");
            EXPECT_EQ(info->mGenre, "Ape Genre");
            EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2004;;;");
            EXPECT_EQ(info->GetTrackNumber(), 6u);
            Bytes cover = ReadDataFile(std::string(name) + ".cover.jpg");
            ASSERT_EQ(info->mPictureSize, cover.size());
            EXPECT_TRUE(
                std::equal(cover.begin(), cover.end(), bytes.begin() + info->mPictureOffset));
        } else {
            EXPECT_EQ(info->mTitle, "Id3v2 Title");
            EXPECT_EQ(info->GetDiscNumber(), 2u);
        }
    }
    // An unknown size: no tail to read.
    Bytes bytes = ReadDataFile("mp3/ape_id3v2.mp3");
    MP3Parser parser(nullptr);
    // The record must still be made from the front of the file; what is lost is what the APE tag
    // alone supplies.
    auto info = ParseBytes(parser, bytes, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mCreator, "");
}

}  // namespace
