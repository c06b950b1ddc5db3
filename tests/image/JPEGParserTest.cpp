/*
 * Checks the JPEG parser's walk over marker segments and the EXIF block inside one of them, with
 * real files and with files put together byte by byte. Most tests lay out a TIFF block with
 * TiffBuilder, wrap it in segments with JpegBuilder, parse the bytes and look at the keys and
 * picture location in the record. Some patch the finished bytes first, at positions that follow
 * from the TIFF layout: 8 header bytes, a 2-byte entry count, 12 bytes per entry, then a 4-byte
 * link. The tests separate three outcomes: no record, a record lacking some values, and a full
 * one.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/JPEGParser.h"
#include "image/qvIFD.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

namespace {

constexpr uint16_t kSOF0 = 0xFFC0;
constexpr uint16_t kAPP0 = 0xFFE0;
constexpr uint16_t kAPP1 = 0xFFE1;
// Ten bytes between an SOI and an EOI marker. They are no decodable picture, which is enough here
// because the tests check where the thumbnail lies and not what it shows.
const std::vector<uint8_t> kThumbnail = {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 0xFF, 0xD9};

// The parser is gone when this returns, so the record must stand on its own. The result is null
// when the bytes are refused.
std::unique_ptr<qvMediaInfo> ParseJPEG(const std::vector<uint8_t>& aBytes) {
    JPEGParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

// A picture of 800x600 after an APP1 segment holding aTiff.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& aTiff) {
    // Frame takes the height before the width, the order in which a JPEG frame header stores them.
    return JpegBuilder().Exif(aTiff).Frame(kSOF0, 8, 600, 800).Scan().Get();
}

// IFD0 with the artist and a pointer to the EXIF directory holding the date of
// capture; IFD1 describing a JPEG thumbnail.
TiffBuilder ExifTiff(bool afBigEndian) {
    TiffBuilder tiff(afBigEndian);
    size_t ifd0 = tiff.Directory();
    size_t ifd1 = tiff.Directory();
    size_t exif = tiff.Directory(false);
    // Blob returns an index and not a position; BlobPointer and BlobOffset turn it into the offset
    // within the TIFF block.
    size_t thumb = tiff.Blob(kThumbnail);
    tiff.Short(ifd0, qvTIFFTag_Orientation, 1)
        .Ascii(ifd0, qvTIFFTag_Artist, "Jane Doe")
        .DirectoryPointer(ifd0, qvTIFFTag_ExifOffset, exif);
    tiff.Ascii(exif, qvTIFFTag_DateTimeOriginal, "2012:07:14 18:03:55");
    tiff.Short(ifd1, qvTIFFTag_ImageCompression, 6)
        .BlobPointer(ifd1, qvTIFFTag_ThumbnailOffset, thumb)
        .Long(ifd1, qvTIFFTag_ThumbnailSize, static_cast<uint32_t>(kThumbnail.size()));
    return tiff;
}

TEST(JPEGParser, RealFileWithExif) {
    std::vector<uint8_t> bytes = ReadDataFile("image/exif.jpg");
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 320u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 240u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "image/jpeg");
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=JPEG_SM");
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "Jane Doe");
    // The colons of the date and the space after it become semicolons, while the time keeps its
    // colons.
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;07;14;18:03:55");
    // exiftool: ThumbnailOffset 322, ThumbnailLength 702.
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    ASSERT_EQ(info->mPictureOffset, 322u);
    ASSERT_EQ(info->mPictureSize, 702u);
    size_t end = info->mPictureOffset + info->mPictureSize;
    // This must hold before the bytes are indexed: 322 + 702 puts the end at 1024.
    ASSERT_LE(end, bytes.size());
    // Finding SOI and EOI at the two ends shows that the offset counts from the start of the file
    // and not from the TIFF header inside the segment.
    EXPECT_EQ(bytes[info->mPictureOffset], 0xFF);
    EXPECT_EQ(bytes[info->mPictureOffset + 1], 0xD8);
    EXPECT_EQ(bytes[end - 2], 0xFF);
    EXPECT_EQ(bytes[end - 1], 0xD9);
}

// exiftool -Orientation#=6 and #=5 on the file above: the thumbnail moves with
// the longer block and stays located (exiftool: ThumbnailOffset 334).
TEST(JPEGParser, RealFilesWithOrientation) {
    // The third value is the rotation in degrees, with -1 for none: orientation 5 mirrors the
    // picture, which no rotation alone can express.
    const std::tuple<const char*, uint32_t, int64_t> cases[] = {{"image/orient6.jpg", 6, 90},
                                                                {"image/mirror5.jpg", 5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::get<0>(c));
        std::vector<uint8_t> bytes = ReadDataFile(std::get<0>(c));
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 320u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 0), std::get<1>(c));
        // The default is 999 and not 0, because 0 is a real rotation (orientation 1) and could not
        // be told from a missing key.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 999),
                  std::get<2>(c) < 0 ? 999 : std::get<2>(c));
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;07;14;18:03:55");
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        // This is 12 more than in exif.jpg, the size of the one directory entry that was added.
        ASSERT_EQ(info->mPictureOffset, 334u);
        ASSERT_EQ(info->mPictureSize, 702u);
        EXPECT_EQ(bytes[334], 0xFF);
        EXPECT_EQ(bytes[335], 0xD8);
    }
    // Without the tag, neither key.
    std::unique_ptr<qvMediaInfo> plain = ParseJPEG(ReadDataFile("image/exif.jpg"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Has(kqvInfo_Orientation));
    EXPECT_FALSE(plain->Has(kqvInfo_Rotation));
}

// The main picture's orientation is IFD0's; the thumbnail's directory and
// the EXIF sub-directory do not give it.
TEST(JPEGParser, OrientationOfTheFirstDirectoryOnly) {
    struct Case {
        const char* mName;
        int mDirectory;  // 0 IFD0, 1 IFD1, 2 the EXIF sub-directory
        uint16_t mValue;
        int64_t mOrientation, mRotation;  // -1: not set
    };
    // Values 1 to 8 are stored as they are, and the mirrored ones among them (2 and 7 here) get no
    // rotation. 0 and 9 lie outside the range and set neither key.
    const Case cases[] = {
        {"normal", 0, 1, 1, 0},     {"rotate 180", 0, 3, 3, 180},
        {"rotate 90", 0, 6, 6, 90}, {"rotate 270", 0, 8, 8, 270},
        {"mirrored", 0, 2, 2, -1},  {"transposed", 0, 7, 7, -1},
        {"zero", 0, 0, -1, -1},     {"nine", 0, 9, -1, -1},
        {"in IFD1", 1, 6, -1, -1},  {"in the EXIF directory", 2, 6, -1, -1},
    };
    for (bool fBigEndian : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fBigEndian ? "MM " : "II ") + c.mName);
            TiffBuilder tiff(fBigEndian);
            size_t ifd0 = tiff.Directory();
            size_t ifd1 = tiff.Directory();
            size_t exif = tiff.Directory(false);
            tiff.DirectoryPointer(ifd0, qvTIFFTag_ExifOffset, exif);
            // The date is there to prove that the EXIF directory was read. Without it, the last
            // case would also pass if the parser never followed the pointer.
            tiff.Ascii(exif, qvTIFFTag_DateTimeOriginal, "2012:07:14 18:03:55");
            tiff.Short(ifd1, qvTIFFTag_ImageCompression, 6);
            size_t target = c.mDirectory == 0 ? ifd0 : c.mDirectory == 1 ? ifd1 : exif;
            tiff.Short(target, qvTIFFTag_Orientation, c.mValue);
            std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;07;14;18:03:55");
            EXPECT_EQ(info->GetUInt32(kqvInfo_Orientation, 999),
                      c.mOrientation < 0 ? 999 : c.mOrientation);
            EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 999), c.mRotation < 0 ? 999 : c.mRotation);
        }
    }
}

TEST(JPEGParser, ProgressiveFileReadsOnlyItsHeaders) {
    std::vector<uint8_t> bytes = ReadDataFile("image/progressive.jpg");
    // The stream is built here instead of through ParseJPEG because its read counters are needed
    // after the parse.
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    JPEGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 800u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 600u);
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=JPEG_MED");
    EXPECT_FALSE(info->HasPicture());
    // The headers lie in the first block; nothing of the scan beyond it is read.
    EXPECT_EQ(stream.GetReadCount(), 1u);
    EXPECT_LE(stream.GetBytesRead(), qvBlockCache::kDefaultBlockSize);
}

TEST(JPEGParser, FrameMarkers) {
    struct Case {
        uint16_t mMarker;
        bool mfFrame;
    };
    // C5, C6, C7, CD and CF must not be taken for the picture's frame. Their segments are stepped
    // over by length, and the baseline frame behind them gives the size.
    const Case cases[] = {{0xFFC0, true},  {0xFFC1, true},  {0xFFC2, true},  {0xFFC3, true},
                          {0xFFC9, true},  {0xFFCA, true},  {0xFFCB, true},  {0xFFC5, false},
                          {0xFFC6, false}, {0xFFC7, false}, {0xFFCD, false}, {0xFFCF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMarker);
        // A segment of the marker under test with 10x20, then a baseline 30x40 frame.
        std::vector<uint8_t> bytes =
            JpegBuilder().Frame(c.mMarker, 8, 20, 10).Frame(kSOF0, 8, 40, 30).Scan().Get();
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(bytes);
        ASSERT_TRUE(info);
        // The two frames share no dimension, so the width and height tell which one was used:
        // 10x20 for the marker under test, 30x40 for the fallback.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mfFrame ? 10u : 30u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mfFrame ? 20u : 40u);
    }
}

TEST(JPEGParser, ProfilesBySize) {
    struct Case {
        uint32_t mWidth, mHeight;
        const char* mProfile;
    };
    // A profile needs both sides within its limit, so 640x481 leaves JPEG_SM through its height
    // alone. The limits are inclusive, and above 4096 on either side there is no profile at all.
    const Case cases[] = {
        {640, 480, "DLNA.ORG_PN=JPEG_SM"},
        {641, 480, "DLNA.ORG_PN=JPEG_MED"},
        {640, 481, "DLNA.ORG_PN=JPEG_MED"},
        {1024, 768, "DLNA.ORG_PN=JPEG_MED"},
        {1025, 768, "DLNA.ORG_PN=JPEG_LRG"},
        {4096, 4096, "DLNA.ORG_PN=JPEG_LRG"},
        {4097, 100, ""},
        {100, 4097, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mWidth) + "x" + std::to_string(c.mHeight));
        // No scan follows the frame: a file that ends right after its frame header still yields
        // its size.
        std::unique_ptr<qvMediaInfo> info =
            ParseJPEG(JpegBuilder().Frame(kSOF0, 8, c.mHeight, c.mWidth).Get());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile);
    }
}

TEST(JPEGParser, DepthIsThreeTimesThePrecision) {
    // Precision 12 goes with marker FFC1, since a baseline frame allows 8 bits only. Three
    // components of 12 bits make the 36 expected below.
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(JpegBuilder().Frame(0xFFC1, 12, 8, 8).Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 36u);
}

TEST(JPEGParser, ScanBeforeAnyFrameGivesNoSize) {
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(JpegBuilder().Scan().Get());
    // Reaching the scan ends the walk without failing it, so there is a record with its class but
    // no size.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
    EXPECT_FALSE(info->Has(kqvInfo_Width));
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    JPEGParser parser(nullptr);
    // Without a width and height no profile can be chosen, and the call reports that by returning
    // false. The record still belongs to info.
    EXPECT_FALSE(parser.AdjustDLNAInfo(info.get()));
}

TEST(JPEGParser, RejectsWhatIsNoJPEG) {
    std::vector<uint8_t> frameCut = JpegBuilder().Frame(kSOF0, 8, 10, 10).Get();
    // The eight bytes left are the SOI, the marker, the length and two bytes of content, so the
    // frame's dimensions are missing.
    frameCut.resize(8);  // inside the frame header
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0xFF},
        {0xFF, 0xD9, 0xFF, 0xC0},
        {0xFF, 0xD8},                    // no segment header
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00},  // cut segment header
        frameCut,
        // An APP0 segment running past the end of the file.
        JpegBuilder().Segment(kAPP0, 1000, {1, 2, 3}).Get(),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ParseJPEG(inputs[i]));
    }
}

// A length below 2 cannot cover itself; a stray word stands where a marker
// belongs: the walk keeps what it has.
TEST(JPEGParser, BadLengthsAndStrayWordsEndTheWalk) {
    // Segment with three arguments writes the given length as it stands, right or wrong. The stray
    // word 0x1234 is followed by a believable length of 16, so it is the missing FF that has to
    // stop the walk. The good frame behind each fault must not be reached, hence no width, yet the
    // record itself is kept.
    const std::vector<std::vector<uint8_t>> inputs = {
        JpegBuilder().Segment(kAPP1, 0, {}).Frame(kSOF0, 8, 10, 10).Get(),
        JpegBuilder().Segment(kAPP1, 1, {'E', 'x', 'i', 'f', 0, 0}).Frame(kSOF0, 8, 10, 10).Get(),
        JpegBuilder().Segment(0xFFFE, 1, {}).Frame(kSOF0, 8, 10, 10).Get(),
        JpegBuilder().Bytes({0x12, 0x34, 0x00, 0x10}).Frame(kSOF0, 8, 10, 10).Get(),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(inputs[i]);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.imageItem");
        EXPECT_FALSE(info->Has(kqvInfo_Width));
    }
}

TEST(JPEGParser, EmptySegmentsAreStepped) {
    JpegBuilder jpeg;
    // An empty segment has length 2, covering just the length field, which is the smallest valid
    // value. The markers run through APP0 to APP15, so some are APP1 segments too short to hold
    // the EXIF identifier.
    for (int i = 0; i < 100; ++i) jpeg.Segment(0xFFE0 + (i % 16), {});
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(jpeg.Frame(kSOF0, 8, 10, 12).Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 12u);
}

TEST(JPEGParser, JPSAndMPODifferOnlyInMimeType) {
    std::vector<uint8_t> bytes = WithExif(ExifTiff(true).Build());
    JPEGParser jpeg(nullptr);
    JPSParser jps(nullptr);
    MPOParser mpo(nullptr);
    struct Case {
        JPEGParserGeneric* mParser;
        const char* mType;
        const char* mMime;
    };
    const Case cases[] = {
        {&jpeg, "JPEG", "image/jpeg"}, {&jps, "JPS", "image/jps"}, {&mpo, "MPO", "image/mpo"}};
    // The plain JPEG parser's record is the yardstick: creator and thumbnail position must come
    // out the same from all three parsers.
    std::unique_ptr<qvMediaInfo> reference = ParseBytes(jpeg, bytes);
    ASSERT_TRUE(reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        EXPECT_EQ(c.mParser->GetType(), c.mType);
        EXPECT_TRUE(c.mParser->MayHavePicture());
        std::unique_ptr<qvMediaInfo> info = ParseBytes(*c.mParser, bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=JPEG_MED");
        EXPECT_EQ(info->GetCString(kqvInfo_Creator), reference->GetCString(kqvInfo_Creator));
        EXPECT_EQ(info->mPictureOffset, reference->mPictureOffset);
        std::string mime = c.mMime;
        // The list pairs the parser's own MIME type with each profile, smallest first and
        // separated by commas.
        EXPECT_EQ(c.mParser->GetDLNAInfo(), mime + ":DLNA.ORG_PN=JPEG_SM," + mime +
                                                ":DLNA.ORG_PN=JPEG_MED," + mime +
                                                ":DLNA.ORG_PN=JPEG_LRG");
        // Each parser's profile rule accepts only records of its own MIME type.
        std::unique_ptr<qvMediaInfo> other(info->Duplicate());
        // The profile copied from info has to go first, or the Has check below could not show that
        // the refused call left the record without one.
        other->Remove(kqvInfo_DLNA);
        // This picks a type foreign to the parser: JPS is handed an MPO record, while JPEG and MPO
        // are handed a JPS one.
        other->Set(kqvInfo_MimeType,
                   std::string(c.mMime) == "image/jps" ? "image/mpo" : "image/jps");
        EXPECT_FALSE(c.mParser->AdjustDLNAInfo(other.get()));
        EXPECT_FALSE(other->Has(kqvInfo_DLNA));
    }
    JPEGParserGeneric generic(kqvMediaType_JPEG, nullptr);
    EXPECT_EQ(generic.GetDLNAInfo(), jpeg.GetDLNAInfo());
}

TEST(JPEGParser, ExifInBothByteOrders) {
    for (bool fBigEndian : {true, false}) {
        SCOPED_TRACE(fBigEndian ? "MM" : "II");
        TiffBuilder tiff = ExifTiff(fBigEndian);
        JpegBuilder jpeg;
        // This is the file position of the TIFF header: the bytes so far, 4 for marker and length,
        // and 6 for the identifier "Exif" with two zeros. It is taken before Exif appends the
        // segment, as Size would then include it.
        size_t tiffStart = jpeg.Size() + 4 + 6;
        std::vector<uint8_t> bytes = jpeg.Exif(tiff.Build()).Frame(kSOF0, 8, 600, 800).Get();
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_Creator), "Jane Doe");
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;07;14;18:03:55");
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        // Offsets in the TIFF block count from its header, so the parser has to add the header's
        // own position in the file.
        EXPECT_EQ(info->mPictureOffset, tiffStart + tiff.BlobOffset(0));
        EXPECT_EQ(info->mPictureSize, kThumbnail.size());
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 800u);
    }
}

TEST(JPEGParser, ExifDateFields) {
    struct Case {
        const char* mText;
        const char* mDate;
    };
    // Missing fields stay empty but the three separators are written all the same: "2012" becomes
    // "2012;;;" and a date without time ends in a semicolon.
    const Case cases[] = {{"2012:07:14 18:03:55", "2012;07;14;18:03:55"},
                          {"2012:07:14", "2012;07;14;"},
                          {"2012", "2012;;;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        TiffBuilder tiff(false);
        size_t ifd0 = tiff.Directory();
        // Here the date stands in IFD0 itself and not in the EXIF sub-directory, and is accepted
        // there as well.
        tiff.Ascii(ifd0, qvTIFFTag_DateTimeOriginal, c.mText);
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), c.mDate);
    }
}

TEST(JPEGParser, ArtistIsMadeValidUTF8) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    // E9 opens a three-byte UTF-8 sequence, but the space after it cannot continue one. That
    // single byte becomes U+FFFD (EF BF BD), and the space and the X survive.
    tiff.Ascii(ifd0, qvTIFFTag_Artist, "Caf\xE9 X");
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "Caf\xEF\xBF\xBD X");
}

TEST(JPEGParser, ThumbnailTagsOfTheFirstDirectoryAreIgnored) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    size_t thumb = tiff.Blob(kThumbnail);
    // These are the tags that describe a thumbnail in IFD1. In IFD0 they must leave no trace, so
    // the offset and MIME type are checked as well as HasPicture.
    tiff.Short(ifd0, qvTIFFTag_ImageCompression, 6)
        .BlobPointer(ifd0, qvTIFFTag_ThumbnailOffset, thumb)
        .Long(ifd0, qvTIFFTag_ThumbnailSize, static_cast<uint32_t>(kThumbnail.size()));
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->HasPicture());
    EXPECT_EQ(info->mPictureOffset, 0u);
    EXPECT_EQ(info->mPictureMimeType, "");
}

// The thumbnail is kept only when it has bytes and ends inside its segment.
TEST(JPEGParser, ThumbnailMustLieInsideTheSegment) {
    struct Case {
        const char* mName;
        uint32_t mSize;   // with the thumbnail's offset kept
        uint32_t mDelta;  // added to the thumbnail's offset
        bool mfKept;
    };
    const uint32_t size = static_cast<uint32_t>(kThumbnail.size());
    // The size is 10 and the blob ends the segment. "shorter" moves the start by 2 and takes 8
    // bytes, ending exactly at the edge, while 11 bytes from the start end one too far. In "wraps"
    // the sum leaves 32 bits: 0xFFFFFFF0 + 0x20 is 0x100000010.
    const Case cases[] = {{"exact", size, 0, true},
                          {"shorter", size - 2, 2, true},
                          {"empty", 0, 0, false},
                          {"one past the end", size + 1, 0, false},
                          {"starts past the end", 4, size + 1, false},
                          {"wraps", 0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TiffBuilder tiff(false);
        // A first directory has to exist, because thumbnail tags count from the second one on.
        tiff.Short(tiff.Directory(), 0x0100, 1);
        size_t ifd1 = tiff.Directory();
        size_t thumb = tiff.Blob(kThumbnail);  // the last bytes of the segment
        tiff.Short(ifd1, qvTIFFTag_ImageCompression, 6)
            .BlobPointer(ifd1, qvTIFFTag_ThumbnailOffset, thumb, c.mDelta)
            .Long(ifd1, qvTIFFTag_ThumbnailSize, c.mSize);
        JpegBuilder jpeg;
        size_t tiffStart = jpeg.Size() + 4 + 6;
        // Bytes after the segment would hold a thumbnail that ran past it.
        std::vector<uint8_t> bytes = jpeg.Exif(tiff.Build())
                                         .Segment(kAPP0, std::vector<uint8_t>(64, 0))
                                         .Frame(kSOF0, 8, 9, 9)
                                         .Get();
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->HasPicture(), c.mfKept);
        if (c.mfKept) {
            EXPECT_EQ(info->mPictureOffset, tiffStart + tiff.BlobOffset(thumb) + c.mDelta);
            EXPECT_EQ(info->mPictureSize, c.mSize);
        }
        // A refused thumbnail must not disturb the walk: the frame two segments later still gives
        // the size.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 9u);
    }
}

// A damaged EXIF block costs only its own values: the picture keeps its size,
// depth and profile.
TEST(JPEGParser, DamagedExifBlockIsSkippedWithAWarning) {
    struct Case {
        const char* mName;
        std::vector<uint8_t> mTiff;
        // Text that must be logged. Where it names a precise cause, the general "damaged EXIF
        // block" warning has to appear as well.
        const char* mLog;
    };
    std::vector<uint8_t> badOrder = ExifTiff(true).Build();
    badOrder[0] = badOrder[1] = 'X';
    TiffBuilder tooMany(true);
    // The two bytes of text fit in the entry's 4-byte value field, so the entry itself is valid
    // and the count patched below is the one fault.
    tooMany.Raw(tooMany.Directory(), qvTIFFTag_Artist, TiffBuilder::kAscii, 2, 0x41000000);
    std::vector<uint8_t> tooManyBytes = tooMany.Build();
    // The block is big-endian and its count fills bytes 8 and 9, so this sets the low byte.
    tooManyBytes[9] = 200;  // entry count 200 in a segment of one entry
    TiffBuilder farData(true);
    // Sixteen bytes do not fit in the entry, so the value is an offset, and it points far outside
    // the block.
    farData.Raw(farData.Directory(), qvTIFFTag_Artist, TiffBuilder::kAscii, 16, 0x7FFF0000);
    TiffBuilder justPast(false);
    size_t dir = justPast.Directory();
    justPast.Raw(dir, 0x9003 + 1, TiffBuilder::kAscii, 20, 0);  // patched below
    std::vector<uint8_t> justPastBytes = justPast.Build();
    // Data of 20 bytes starting 19 bytes before the end of the block.
    uint32_t at = static_cast<uint32_t>(justPastBytes.size()) - 19;
    // The value field follows the 8-byte header, the 2-byte count and the entry's first 8 bytes
    // (tag, type and count), so it starts at byte 18. It is written low byte first to match the
    // little-endian block. The 20 bytes then end at size - 19 + 20, one past the end.
    for (int i = 0; i < 4; ++i) justPastBytes[8 + 2 + 8 + i] = static_cast<uint8_t>(at >> (8 * i));
    const Case cases[] = {
        {"byte order", badOrder, "damaged EXIF block"},
        {"magic", ExifTiff(false).Magic(43).Build(), "damaged EXIF block"},
        {"first directory not at 8", ExifTiff(true).FirstOffset(10).Build(), "damaged EXIF block"},
        {"entry count", tooManyBytes, "Inconsistent number of Directory Entries 200 (max was 1)"},
        {"data offset", farData.Build(), "DirEntry data offset too big"},
        {"data one byte past", justPastBytes, "DirEntry data offset too big"},
        {"cut header", {'M', 'M', 0}, "damaged EXIF block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log(3);
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(c.mTiff));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 800u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=JPEG_MED");
        EXPECT_FALSE(info->Has(kqvInfo_Creator));
        EXPECT_FALSE(info->HasPicture());
        EXPECT_TRUE(log.Contains(c.mLog));
        EXPECT_TRUE(log.Contains("damaged EXIF block"));
    }
}

TEST(JPEGParser, DamageAfterACompleteDirectoryKeepsItsValues) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    size_t ifd1 = tiff.Directory();
    tiff.Ascii(ifd0, qvTIFFTag_Artist, "Jane Doe");
    // The second directory's artist points outside the block. By then IFD0 has been read in full,
    // and its values are not taken back.
    tiff.Raw(ifd1, qvTIFFTag_Artist, TiffBuilder::kAscii, 16, 0x7FFF0000);
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "Jane Doe");
}

TEST(JPEGParser, OtherAPP1SegmentsAreNoDamage) {
    LogCapture log(3);
    std::vector<uint8_t> xmp =
        JpegBuilder()
            .Segment(kAPP1, ByteWriter().Text("http://ns.adobe.com/xap/1.0/").U8(0).Get())
            .Segment(kAPP1, {'E', 'x'})
            .Frame(kSOF0, 8, 20, 30)
            .Get();
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(xmp);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 30u);
    // APP1 also carries XMP, and "Ex" is too short for the EXIF identifier. Neither is EXIF data,
    // so neither may raise the warning for a damaged block.
    EXPECT_TRUE(log.Records().empty());
}

// Entries too big to be ours, or of unknown format, are passed over; sizes are
// counted in 64 bits, so a count of 2^30 LONGs is not 0 bytes.
TEST(JPEGParser, EntriesPassedOver) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    // The first and the padding entry point far outside the block, so they must be dismissed
    // before their offsets are checked, or the block would count as damaged. 0x40000000 LONGs take
    // 2^32 bytes, which is 0 in 32 bits and would seem to fit in the entry. Formats 0 and 13 lie
    // just outside the TIFF types 1 to 12. The value 0x41424300 reads "ABC", so an entry wrongly
    // accepted would show up as the creator.
    tiff.Raw(ifd0, 0x8769 + 1, TiffBuilder::kUndefined, 40000, 0x7FFFFFFF)
        .Raw(ifd0, qvTIFFTag_Artist, TiffBuilder::kLong, 0x40000000, 0x41424300)
        .Raw(ifd0, qvTIFFTag_Artist, 0, 4, 0x41424300)
        .Raw(ifd0, qvTIFFTag_Artist, 13, 4, 0x41424300)
        .Raw(ifd0, qvTIFFTag_Padding, TiffBuilder::kUndefined, 100, 0x7FFFFFFF)
        .Ascii(ifd0, qvTIFFTag_DateTimeOriginal, "2001:02:03 04:05:06");
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->Has(kqvInfo_Creator));
    // The date is the one good entry and was added last, so none of the others may end the
    // directory early.
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2001;02;03;04:05:06");
}

// Chains that loop or run on end; the thumbnail sits in the last directory read.
TEST(JPEGParser, DirectoryChainsEnd) {
    struct Case {
        const char* mName;
        size_t mDirectories;
        size_t mLinkFrom, mLinkTo;  // kNoLink: the plain chain
        bool mfThumbnail;
    };
    // Eight directories are read and a ninth is not, so its thumbnail is lost. A chain linked back
    // to its start still yields the thumbnail of its last directory. A single directory linked to
    // itself yields none: coming round again must not turn IFD0 into a thumbnail directory.
    const Case cases[] = {
        {"eight directories", 8, TiffBuilder::kNoLink, 0, true},
        {"nine directories", 9, TiffBuilder::kNoLink, 0, false},
        {"last links to first", 3, 2, 0, true},
        {"first links to itself", 1, 0, 0, false},
        {"second links to itself", 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TiffBuilder tiff(false);
        // Directory numbers its results from 0 in order of creation, which lets the table and last
        // name directories by plain index.
        for (size_t d = 0; d < c.mDirectories; ++d) tiff.Short(tiff.Directory(), 0x0100, 1);
        size_t last = c.mDirectories - 1;
        size_t thumb = tiff.Blob(kThumbnail);
        // No compression tag is set here; an offset and a size are enough for the thumbnail to be
        // taken.
        tiff.BlobPointer(last, qvTIFFTag_ThumbnailOffset, thumb)
            .Long(last, qvTIFFTag_ThumbnailSize, static_cast<uint32_t>(kThumbnail.size()));
        if (c.mLinkFrom != TiffBuilder::kNoLink) tiff.LinkTo(c.mLinkFrom, c.mLinkTo);
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->HasPicture(), c.mfThumbnail);
    }
}

TEST(JPEGParser, ChainLinkOutsideTheSegmentEndsTheChain) {
    TiffBuilder tiff(true);
    size_t ifd0 = tiff.Directory();
    tiff.Ascii(ifd0, qvTIFFTag_Artist, "Jane Doe");
    std::vector<uint8_t> bytes = tiff.Build();
    // The link follows the header, the count and the single entry, at byte 22. The last of its
    // four big-endian bytes turns the closing 0 into 240, beyond the end of this small block.
    bytes[8 + 2 + 12 + 3] = 0xF0;  // next link far outside
    LogCapture log(3);
    std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(bytes));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_Creator), "Jane Doe");
    // A bad link ends the chain quietly, unlike a bad entry, which is logged as damage.
    EXPECT_TRUE(log.Records().empty());
}

// The EXIF sub-directory is followed once per block, whatever points at it.
TEST(JPEGParser, ExifPointerLoopsEnd) {
    for (bool fToItself : {true, false}) {
        SCOPED_TRACE(fToItself ? "sub-directory points at itself" : "points back at IFD0");
        TiffBuilder tiff(true);
        size_t ifd0 = tiff.Directory();
        size_t exif = tiff.Directory(false);
        tiff.DirectoryPointer(ifd0, qvTIFFTag_ExifOffset, exif);
        // The date must come through whether the second pointer leads to the sub-directory itself
        // or back to IFD0, and the parse has to come to an end in both cases.
        tiff.Ascii(exif, qvTIFFTag_DateTimeOriginal, "2012:07:14 18:03:55")
            .DirectoryPointer(exif, qvTIFFTag_ExifOffset, fToItself ? exif : ifd0);
        std::unique_ptr<qvMediaInfo> info = ParseJPEG(WithExif(tiff.Build()));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;07;14;18:03:55");
    }
}

TEST(JPEGParser, LyingCountsReadLittle) {
    TiffBuilder tiff(false);
    tiff.Short(tiff.Directory(), 0x0100, 1);
    std::vector<uint8_t> bytes = tiff.Build();
    // Both bytes are FF, so the count is 65535 in either byte order.
    bytes[8] = bytes[9] = 0xFF;  // 65535 entries
    std::vector<uint8_t> jpeg = WithExif(bytes);
    // At 12 bytes each, 65535 entries would take 786420 bytes. The padding makes that many
    // available, so a parser that believed the count would show it in the read counters.
    jpeg.resize(jpeg.size() + 1000000, 0);
    qvMemoryMediaStream stream(jpeg.data(), jpeg.size());
    JPEGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    // The entry count has to be held against the segment's size before anything is fetched for it;
    // one block then serves the whole parse.
    EXPECT_EQ(stream.GetReadCount(), 1u);
    EXPECT_LE(stream.GetBytesRead(), qvBlockCache::kDefaultBlockSize);
}

}  // namespace
