/*
 * Builds ASF files in memory, or reads fixture files, and checks what WMParser makes of them:
 * tags, cover position, stream properties, protection and DLNA profile. Most tests pass a list of
 * objects to A::File, sometimes with a total size or a false header size, and hand the bytes to
 * ParseAsf, which runs a new parser on each call. Tests that count reads build the stream
 * themselves, so that they can ask it afterwards how much was read. Others call Probe,
 * AdjustDLNAInfo or the string helpers directly. Many cases place a length or a GUID at the edge
 * of the buffer, so the offsets and sizes in them are exact and depend on the layout of the
 * objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "containers/asf/WMParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AsfBuilder.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

namespace {

typedef AsfBuilder A;
typedef std::vector<uint8_t> Bytes;

// The parser lives for this one call, so nothing carries over between two parses in a test. A null
// result means that the file was refused. With afReportSize false the stream does not tell its
// size.
std::unique_ptr<qvMediaInfo> ParseAsf(const Bytes& aBytes, qvPropertyList* aProperties = nullptr,
                                      bool afReportSize = true) {
    WMParser parser(aProperties);
    return ParseBytes(parser, aBytes, afReportSize);
}

// A WMA2 stream 1 at 44.1 kHz stereo with its extended stream properties.
std::vector<Bytes> Wma2Objects(uint32_t aRate = 128000, uint32_t aMax = 0) {
    // File properties of 0 and 0 give no duration. The wave format counts bytes per second and the
    // extended properties bits, so the default 128000 is written as 16000 in the first and as
    // 128000 in the second.
    return {A::FileProperties(0, 0), A::AudioStream(1, 0x161, 2, 44100, aRate / 8, 16),
            A::HeaderExtension({A::ExtendedStream(1, aRate, aMax, 0)})};
}

// The list is taken by value, so the caller's objects stay as they were. The new object becomes
// the last one in the header.
std::vector<Bytes> With(std::vector<Bytes> aObjects, const Bytes& aMore) {
    aObjects.push_back(aMore);
    return aObjects;
}

// The header object starts with a 16-byte GUID, followed by its size as 64 bits, low byte first;
// the loop therefore runs from byte 23 down to byte 16. The file must hold at least 24 bytes.
uint64_t HeaderSizeOf(const Bytes& aFile) {
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = (size << 8) | aFile[16 + i];
    return size;
}

// The ASF files of the fixture table's rows, below tests/data.
std::vector<std::string> AsfFixtures() {
    // Taken from the shared table, so a new ASF row there is also covered by the prefix and
    // registry tests below. Those two read each path again from the data folder.
    std::vector<std::string> paths;
    for (const fixture::Family& family : fixture::Records()) {
        if (std::string(family.mParser) != "ASF") continue;
        for (const fixture::Row& row : family.mRows) paths.push_back(row.mPath);
    }
    return paths;
}

// WM/TrackNumber is kept as written, whereas WM/Track counts from 0 and gets one added, as the
// next test shows.
TEST(WMParserTest, FfmpegTags) {
    auto info = ParseAsf(ReadDataFile("asf/ffmpeg_wmav1_22k_mono.wma"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAlbum, "Test Album");
    EXPECT_EQ(info->mGenre, "Test Genre");
    EXPECT_EQ(info->GetTrackNumber(), 4);                                   // WM/TrackNumber "4"
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;;;");  // "date"
    EXPECT_FALSE(info->HasPicture());
}

// Compares the bytes the record points to with the image file that was embedded, so an offset that
// is wrong by one byte fails.
TEST(WMParserTest, MutagenCoverFramesTheImageBytes) {
    Bytes file = ReadDataFile("asf/mutagen_cover.wma");
    Bytes cover = ReadDataFile("asf/cover.jpg");
    auto info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    // The front cover; the back cover after it is not taken.
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    ASSERT_EQ(info->mPictureSize, cover.size());
    // Must hold before the comparison below, which reads that many bytes from the file's buffer at
    // that offset.
    ASSERT_LE(info->mPictureOffset + info->mPictureSize, file.size());
    EXPECT_TRUE(std::equal(cover.begin(), cover.end(), file.begin() + info->mPictureOffset));
    EXPECT_EQ(info->mAlbum, "Mutagen Album");
    EXPECT_EQ(info->GetDiscNumber(), 2);                                    // "2/3"
    EXPECT_EQ(info->GetTrackNumber(), 7);                                   // WM/Track DWORD 6
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2019;;;");  // WM/Year
}

// Cuts each fixture at every length and parses the piece. The parser has to answer by length
// alone: a record from the first sufficient length on, null before it.
TEST(WMParserTest, EveryPrefixOfEveryFixture) {
    const std::vector<std::string> paths = AsfFixtures();
    // Guards against an empty or shrunken list, with which the loop would pass without testing
    // much.
    ASSERT_GE(paths.size(), 8u);
    for (const std::string& path : paths) {
        const char* name = path.c_str();
        Bytes file = ReadDataFile(path);
        // Recognised once the header and the data object's header are there.
        const uint64_t needed = HeaderSizeOf(file) + 24;
        for (size_t length = 0; length < file.size(); ++length) {
            Bytes prefix(file.begin(), file.begin() + length);
            auto info = ParseAsf(prefix);
            // Two lower bounds apply together: the header plus the 24 bytes of GUID and size that
            // open the data object, and 128 bytes in total. A header of 90 bytes would need 114 by
            // the first rule but still be refused below 128.
            ASSERT_EQ(info != nullptr, length >= needed && length >= 128) << name << " " << length;
            if (info && info->HasPicture()) {
                // In a cut file the picture's length field may promise more than is left, yet a
                // recorded picture has to end within the prefix.
                EXPECT_LE(info->mPictureOffset + info->mPictureSize, length) << name << length;
            }
        }
    }
}

// The request's path has no extension that could help, so the type has to be found from the
// content. The extension lookup is then checked separately.
TEST(WMParserTest, RegistryTakesOurs) {
    for (const std::string& path : AsfFixtures()) {
        SCOPED_TRACE(path);
        Bytes file = ReadDataFile(path);
        qvMemoryMediaStream stream(file.data(), file.size());
        qvParseRequest request;
        request.mPath = "no-extension";
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // The result carries a plain pointer; it is taken over here so that the record is freed
        // even when an assertion leaves the test.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(result.mType, "ASF");
        // Passes the last three characters of the path, so a fixture needs a three-letter
        // extension to pass here.
        EXPECT_EQ(qvParserRegistry_TypeForExtension(path.c_str() + path.size() - 3),
                  std::string("ASF"));
    }
}

// Junk whose bytes 16 to 23 read as a huge header size: without the header
// object at the start nothing tells the parser to read past its head block.
TEST(WMParserTest, SizeFieldOfAFileThatIsNotASFIsNotBelieved) {
    // Bytes 16 to 23 then read as 0x5555555555555555. The junk is 2 MiB long, so a parser that
    // followed that size would have plenty to read and the byte count below would show it.
    Bytes junk(2u << 20, 0x55);
    qvMemoryMediaStream stream(junk.data(), junk.size());
    WMParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    EXPECT_EQ(info, nullptr);
    EXPECT_LE(stream.GetBytesRead(), WMParser::kHeadReadSize);
}

// Probe gets the first bytes of a file and the file's total size, and must agree with what a parse
// of the whole file would say. The cursor and the size are varied independently to reach each
// answer.
TEST(WMParserTest, ProbeAnswers) {
    Bytes file = A::File(Wma2Objects());
    // The cursor takes 4096 bytes, so the builder's default file must be at least that long.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(file.data(), 4096), file.size()), kqvProbe_Yes);
    Bytes other(4096, 0x55);
    // The parse would hold 16 KiB, more than this head: the deep head decides.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(other.data(), other.size()), 1 << 20), kqvProbe_Beyond);
    // Without the header object at 0 its size field is not believed.
    Bytes deep(20000, 0x55);
    // The same junk with 20000 bytes in view: that is more than the 16 KiB a parse would look at,
    // so the answer is now a firm no.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(deep.data(), deep.size()), 1 << 20), kqvProbe_No);
    // With a size of 0 the head cannot be taken for the whole file, nor can more data be promised,
    // so the answer stays open.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(other.data(), other.size()), 0), kqvProbe_Maybe);
    // Files the parser refuses: too short, or whole in the head without the GUID.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(file.data(), 100), 100), kqvProbe_No);
    // Cursor and size are both 3000: the head is the whole file, and no later byte could bring the
    // GUID.
    EXPECT_EQ(WMParser::Probe(qvByteCursor(other.data(), 3000), 3000), kqvProbe_No);
    // The header GUID further in is still searched for.
    Bytes late = other;
    Bytes guid = A::Guid(A::kHeader);
    std::copy(guid.begin(), guid.end(), late.begin() + 100);
    // The filler would otherwise read as an enormous header size, and the parse at the end of this
    // test would refuse the file for claiming more than its 3000 bytes.
    std::fill(late.begin() + 16, late.begin() + 24, 0);  // the header size read from offset 16
    EXPECT_EQ(WMParser::Probe(qvByteCursor(late.data(), 3000), 3000), kqvProbe_Maybe);
    // Confirms that the Maybe was right: a parse of the same 3000 bytes does give a record.
    EXPECT_NE(ParseAsf(Bytes(late.begin(), late.begin() + 3000)), nullptr);
}

// The header and the data object header in one read of 16 KiB, whatever the
// file's size.
TEST(WMParserTest, OneReadForAnOrdinaryHeader) {
    // The sizes lie well below 16 KiB, one byte below it, exactly on it and far above it. One read
    // must do for each, and it must fetch the smaller of the file size and 16384 bytes.
    for (size_t size : {600u, 16383u, 16384u, 100000u}) {
        SCOPED_TRACE(size);
        // A header with its play duration: no data packet is read.
        std::vector<Bytes> objects = Wma2Objects();
        // Durations count units of 100 ns, so this is 5 seconds.
        objects[0] = A::FileProperties(50000000, 0);
        Bytes file = A::File(objects, size);
        qvMemoryMediaStream stream(file.data(), file.size());
        WMParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "WMA2");
        EXPECT_EQ(stream.GetReadCount(), 1u);
        EXPECT_EQ(stream.GetBytesRead(), std::min<size_t>(size, 16384));
    }
}

// A clip shorter than 16 KiB is read whole and recognised; one whose header
// claims more than the file holds is not.
TEST(WMParserTest, ShortFiles) {
    Bytes file = A::File(Wma2Objects(), 2000);
    auto info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    // The third argument is the header size written into the file: 5000 in a file of 2000 bytes.
    Bytes lying = A::File(Wma2Objects(), 2000, 5000);
    // Has to exist before the parse, since it collects what is logged during its lifetime.
    LogCapture log;
    EXPECT_EQ(ParseAsf(lying), nullptr);
    EXPECT_TRUE(log.Contains("WMParser::Parse() - Cannot read stream\n"));
    // One byte less than the 128 a file needs at least.
    EXPECT_EQ(ParseAsf(Bytes(file.begin(), file.begin() + 127)), nullptr);
}

Bytes Jpeg(size_t aSize) {
    Bytes data(aSize, 0x5A);
    data[0] = 0xFF;
    data[1] = 0xD8;
    return data;
}

// A header past 64 KiB (a 70 KB cover in the metadata library object,
// which an attribute's 16-bit value length cannot hold, and a 60 KB one in
// the extended content description): the header object's full size is read,
// so the attributes after the picture and the objects after them are found.
// The low 16 bits of the size would read 16 KiB only.
TEST(WMParserTest, HeaderLargerThan64KiBIsReadWhole) {
    // The GUID of the object that holds the 70000-byte cover. That cover is larger than the other
    // one, so the size check further down tells which of the two was recorded.
    const char* kMetadataLibrary = "44231C94-9498-49D1-A141-1D134E457054";
    Bytes cover = Jpeg(60000);
    std::vector<Bytes> objects = {
        A::FileProperties(50000000, 0),
        A::AudioStream(1, 0x161, 2, 44100, 16000, 16),
        A::Object(kMetadataLibrary, A::PictureValue(3, u"image/jpeg", u"", Jpeg(70000))),
        A::ExtendedContent(
            {{u"WM/Picture", A::kByteArray, A::PictureValue(3, u"image/jpeg", u"", cover)},
             A::Text(u"WM/Genre", u"Jazz")}),
        A::ContentDescription(u"After", u"Me"),
        A::Encryption(std::string("DRM\0", 4))};
    // Padding puts the header's size at 2 * 64 KiB + 1000.
    uint64_t unpadded = HeaderSizeOf(A::File(objects));
    // The 24 is the padding object's own GUID and size. The target is 132072 bytes and the covers
    // take 130000 of them, which leaves 2072 for all other objects; with larger covers the
    // unsigned subtraction would wrap to a huge length.
    objects.push_back(A::Object(A::kPadding, Bytes(2 * 65536 + 1000 - unpadded - 24)));
    Bytes file = A::File(objects, 200000);
    // Shows that the padding sum came out right; the byte counts at the end depend on it.
    ASSERT_EQ(HeaderSizeOf(file), 2 * 65536 + 1000u);
    qvMemoryMediaStream stream(file.data(), file.size());
    WMParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    // Title, genre and protection come from objects or attributes that lie behind the covers, so
    // they are found only if the whole header was read.
    EXPECT_EQ(info->mTitle, "After");
    EXPECT_EQ(info->mGenre, "Jazz");
    EXPECT_EQ(info->GetCString(kqvInfo_Protection), "WMDRM");
    // The size of the cover in the extended content description, not of the one in the metadata
    // library.
    ASSERT_EQ(info->mPictureSize, cover.size());
    EXPECT_EQ(file[info->mPictureOffset], 0xFF);
    EXPECT_EQ(file[info->mPictureOffset + 1], 0xD8);
    // WM/Genre has 8 characters and a terminator, 9 units of 2 bytes, which makes 18 or 0x12.
    // Finding it right behind the image shows that offset and size are both exact.
    EXPECT_EQ(file[info->mPictureOffset + cover.size()], 0x12);  // the next name's length
    // The first 16 KiB, then the rest of the header in one more call.
    EXPECT_EQ(stream.GetReadCount(), 2u);
    // The read stops a fixed tail after the header and the data object's first 24 bytes, although
    // the file goes on to 200000 bytes.
    EXPECT_EQ(stream.GetBytesRead(), HeaderSizeOf(file) + 24 + WMParser::kSearchTail);
}

// Past 1 MiB the header is read in part: what lies in the first MiB is kept,
// a picture may end past the buffer, objects beyond it are missed.
TEST(WMParserTest, HeaderReadIsCappedAtOneMiB) {
    // 64975 bytes of image, which together with the picture value's own fields still fit a 16-bit
    // value length.
    Bytes cover = Jpeg(65000 - 25);
    std::vector<Bytes> objects = {A::FileProperties(0, 0),
                                  A::AudioStream(1, 0x161, 2, 44100, 16000, 16)};
    // Padding objects up to just under 1 MiB, then the pictures.
    objects.push_back(A::Object(A::kPadding, Bytes(1024 * 1024 - 40000)));
    objects.push_back(A::ExtendedContent(
        {{u"WM/Picture", A::kByteArray, A::PictureValue(3, u"image/jpeg", u"", cover)}}));
    objects.push_back(A::ContentDescription(u"Beyond", u""));
    Bytes file = A::File(objects, 1200000);
    qvMemoryMediaStream stream(file.data(), file.size());
    WMParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    // The content description follows the picture and so lies behind the part that was read.
    EXPECT_EQ(info->mTitle, "");
    ASSERT_EQ(info->mPictureSize, cover.size());
    // The picture is checked against the file and not against the buffer, so a cover that runs
    // over the limit keeps its full size.
    EXPECT_GT(info->mPictureOffset + info->mPictureSize, WMParser::kMaxHeaderRead);
    EXPECT_EQ(file[info->mPictureOffset], 0xFF);
    EXPECT_EQ(stream.GetBytesRead(), WMParser::kMaxHeaderRead);
    // A header that claims more than the file holds is refused.
    Bytes lying = A::File(Wma2Objects(), 40000, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(ParseAsf(lying), nullptr);
}

// The play duration counts 100 ns units and includes the preroll, which counts milliseconds. The
// first row is 123456.789 s less 3 s, or 123453.789 s, cut to 123453. A duration equal to the
// preroll, or 1 ms shorter as in the third row, leaves the key unset instead of storing 0 or a
// wrapped difference.
TEST(WMParserTest, FileProperties) {
    struct Case {
        uint64_t mDuration, mPreroll;
        int64_t mSeconds;  // -1: no "du"
    } cases[] = {{1234567890000ull, 3000, 123453},
                 {30000000, 3000, -1},
                 {29990000, 3000, -1},
                 {40000000, 0, 4},
                 {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDuration);
        // The header holds this one object and no stream, which is why the MIME type below is the
        // audio one.
        auto info = ParseAsf(A::File({A::FileProperties(c.mDuration, c.mPreroll)}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Has(kqvInfo_Duration), c.mSeconds >= 0);
        if (c.mSeconds >= 0) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mSeconds);
        }
        // No stream: an audio record without a profile.
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/x-ms-wma");
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));  // no profile: no bare prefix either
    }
}

// Titles are stored as UTF-16 and come out as UTF-8: the one unit of U+00EF becomes the two bytes
// C3 AF.
TEST(WMParserTest, ContentDescription) {
    auto info = ParseAsf(A::File({A::ContentDescription(u"T\u00eftle", u"Auth")}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "T\xc3\xaftle");
    EXPECT_EQ(info->mCreator, "Auth");
    // A character outside the Basic Multilingual Plane is one code point,
    // not two replacement characters.
    info = ParseAsf(A::File({A::ContentDescription(u"\U0001F3B5!", u"")}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "\xF0\x9F\x8E\xB5!");
    // Lengths past the buffer give empty strings, not a read outside it.
    Bytes strings = A::Utf16(u"Title");
    // The title claims 60000 bytes in a file of 3000. The author's 12 bytes are counted from the
    // title's end, so they fall outside as well and both fields stay empty.
    Bytes file = A::File({A::ContentDescriptionRaw(60000, 12, strings)}, 3000);
    info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "");
    EXPECT_EQ(info->mCreator, "");
}

// Covers the codec tag, the two sources of the bit rate and the audio profile. From 193000 bits
// per second on, WMA2 moves from WMABASE to WMAFULL, and a maximum rate of 193000 is enough for
// that, as the third row shows. WMA3 gets WMAPRO here at 128000.
TEST(WMParserTest, AudioStreamAndRates) {
    struct Case {
        uint16_t mTag;
        bool mfExtended;
        uint32_t mBytesPerSecond, mRate, mMax;
        const char* mCodec;
        uint32_t mExpectedRate;
        const char* mProfile;
    } cases[] = {
        {0x161, true, 16000, 128000, 0, "WMA2", 128000, "WMABASE"},
        {0x161, true, 16000, 193000, 0, "WMA2", 193000, "WMAFULL"},
        {0x161, true, 16000, 128000, 193000, "WMA2", 128000, "WMAFULL"},
        {0x160, true, 4000, 32000, 0, "WMA1", 32000, "WMABASE"},
        {0x162, true, 16000, 128000, 0, "WMA3", 128000, "WMAPRO"},
        // WMA Lossless, WMA Voice, MP3 in ASF: no WMA profile.
        {0x163, true, 100000, 800000, 0, "UNKNOWN", 800000, ""},
        {0x00A, true, 2000, 16000, 0, "UNKNOWN", 16000, ""},
        {0x055, true, 16000, 128000, 0, "UNKNOWN", 128000, ""},
        // Without extended stream properties the wave format's rate counts.
        {0x161, false, 24125, 0, 0, "WMA2", 193000, "WMAFULL"},
        {0x161, false, 16000, 0, 0, "WMA2", 128000, "WMABASE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mCodec << " " << c.mRate << " " << c.mfExtended);
        // The wave format's rate is in bytes per second: without extended properties, 24125 * 8
        // gives the 193000 expected in the table.
        std::vector<Bytes> objects = {A::AudioStream(1, c.mTag, 2, 44100, c.mBytesPerSecond, 16)};
        if (c.mfExtended)
            objects.push_back(A::HeaderExtension({A::ExtendedStream(1, c.mRate, c.mMax, 0)}));
        auto info = ParseAsf(A::File(objects));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mExpectedRate);
        // The fallback of 99 appears in no row, so the key has to be present even when the maximum
        // is 0 or there are no extended properties.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 99), c.mMax);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
        // Tags without a profile must leave the key unset, which the fallback "none" makes
        // visible.
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA, "none"),
                  *c.mProfile ? std::string("DLNA.ORG_PN=") + c.mProfile : "none");
    }
}

// The rate is 10000000 units of 100 ns divided by the time per frame, without the fraction: 333667
// gives 29 and not 29.97, and 666667 gives 14.
TEST(WMParserTest, VideoStreamAndFrameRate) {
    struct Case {
        uint64_t mTimePerFrame;
        float mFrameRate;
    } cases[] = {{333667, 29.0f}, {666667, 14.0f}, {400000, 25.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTimePerFrame);
        // The video stream has number 2 but stands first, while its extended properties stand
        // second. The rates expected below come out right only if the two are matched by stream
        // number and not by position.
        auto info = ParseAsf(A::File(
            {A::VideoStream(2, 320, 240, 24, "WMV3"), A::AudioStream(1, 0x161, 2, 44100, 8000, 16),
             A::HeaderExtension({A::ExtendedStream(1, 64000, 0, 0),
                                 A::ExtendedStream(2, 300000, 310000, c.mTimePerFrame)})}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 320u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 240u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "WMV3");
        EXPECT_EQ(info->GetUInt32(kqvInfo_HasVideoTrack, 0), 1u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitRate, 0), 300000u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoMaxBitRate, 0), 310000u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 64000u);
        // A time per frame of 0 must give a stored rate of 0, without a division by it; the
        // fallback of -1 would reveal a missing key.
        EXPECT_FLOAT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, -1), c.mFrameRate);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/x-ms-wmv");
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
    }
    // A WMV without audio: the bare prefix.
    auto info = ParseAsf(A::File({A::VideoStream(1, 320, 240, 24, "WMV3")}));
    ASSERT_NE(info, nullptr);
    // With no audio codec there is no profile to choose, so the key is absent. The class name
    // depends on the MIME type alone and is set all the same.
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
}

// The profile decision on records as the parser writes them.
TEST(WMParserTest, ProfileTable) {
    // The larger of the audio rate and its maximum decides between BASE and FULL. For video, 96000
    // bits per second at 176x144 is the last SPLL step. SPML reaches to 384000, at up to 352x288
    // with 15 frames or 240x176 with 30. MED follows below 10000000 and HIGH from there on. Most
    // rows sit on a limit or just past it.
    struct Case {
        const char* mCodec;
        uint32_t mAudioRate, mAudioMax;
        bool mfVideo;
        uint32_t mVideoRate, mWidth, mHeight;
        float mFrameRate;
        const char* mProfile;
    } cases[] = {
        {"WMA2", 128000, 0, false, 0, 0, 0, 0, "WMABASE"},
        {"WMA2", 192999, 192999, false, 0, 0, 0, 0, "WMABASE"},
        {"WMA2", 193000, 0, false, 0, 0, 0, 0, "WMAFULL"},
        {"WMA1", 0, 193000, false, 0, 0, 0, 0, "WMAFULL"},
        {"WMA3", 64000, 0, false, 0, 0, 0, 0, "WMAPRO"},
        {"UNKNOWN", 64000, 0, false, 0, 0, 0, 0, ""},
        {"WMA2", 64000, 0, true, 96000, 176, 144, 15.0f, "WMVSPLL_BASE"},
        {"WMA2", 64000, 0, true, 96001, 176, 144, 15.0f, "WMVSPML_BASE"},
        {"WMA2", 64000, 0, true, 96000, 177, 144, 15.0f, "WMVSPML_BASE"},
        {"WMA2", 64000, 0, true, 300000, 320, 240, 15.0f, "WMVSPML_BASE"},
        {"WMA2", 64000, 0, true, 384000, 352, 288, 15.0f, "WMVSPML_BASE"},
        {"WMA2", 64000, 0, true, 384000, 240, 176, 30.0f, "WMVSPML_BASE"},
        {"WMA2", 64000, 0, true, 384000, 240, 176, 30.5f, "WMVMED_BASE"},
        {"WMA2", 64000, 0, true, 300000, 352, 288, 25.0f, "WMVMED_BASE"},
        {"WMA2", 64000, 0, true, 384001, 176, 144, 15.0f, "WMVMED_BASE"},
        {"WMA2", 64000, 0, true, 9999999, 1920, 1080, 30.0f, "WMVMED_BASE"},
        // Past the medium rate, audio that fits WMABASE fits WMAFULL too.
        {"WMA2", 64000, 0, true, 10000000, 1920, 1080, 30.0f, "WMVHIGH_FULL"},
        {"WMA2", 256000, 0, true, 9999999, 1280, 720, 30.0f, "WMVMED_FULL"},
        {"WMA2", 256000, 0, true, 10000000, 1280, 720, 30.0f, "WMVHIGH_FULL"},
        {"WMA3", 256000, 0, true, 9999999, 1280, 720, 30.0f, "WMVMED_PRO"},
        {"WMA3", 256000, 0, true, 10000000, 1280, 720, 30.0f, "WMVHIGH_PRO"},
        {"UNKNOWN", 64000, 0, true, 300000, 320, 240, 15.0f, ""},
        {nullptr, 0, 0, true, 300000, 320, 240, 15.0f, ""},
    };
    // Each row runs 16 times, over four levels, two WMDRMN values and with or without protection.
    // The expected profile does not use the level or WMDRMN, so neither may change the result.
    for (uint32_t level = 0; level < 4; ++level) {
        for (uint32_t drmnd : {0u, 1u}) {
            // Declared before the parser that gets its address, so it is destroyed after it.
            qvPropertyList properties;
            properties.SetUInt32(kProperty_Parser_SpecsLevel, level);
            properties.SetUInt32("WMDRMN", drmnd);
            WMParser parser(&properties);
            for (const Case& c : cases) {
                for (bool afProtected : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "level " << level << " WMDRMN " << drmnd << " "
                                 << (c.mCodec ? c.mCodec : "-") << " " << c.mAudioRate << " "
                                 << c.mVideoRate << " " << c.mWidth << "x" << c.mHeight << " "
                                 << c.mFrameRate << (afProtected ? " protected" : ""));
                    qvMediaInfo info;
                    info.Set(kqvInfo_MimeType, c.mfVideo ? "video/x-ms-wmv" : "audio/x-ms-wma");
                    // A null codec leaves out all audio keys, as in a video without an audio
                    // stream; storing zeros would be a different case.
                    if (c.mCodec) {
                        info.Set(kqvInfo_AudioCodec, c.mCodec);
                        info.Set(kqvInfo_AudioChannelCount, uint32(2));
                        info.Set(kqvInfo_AudioSamplingRate, uint32(44100));
                        info.Set(kqvInfo_AudioBitsPerSample, uint32(16));
                        info.Set(kqvInfo_AudioBitRate, c.mAudioRate);
                        info.Set(kqvInfo_AudioMaxBitRate, c.mAudioMax);
                    }
                    if (c.mfVideo) {
                        info.Set(kqvInfo_VideoCodec, "WMV3");
                        info.Set(kqvInfo_VideoBitRate, c.mVideoRate);
                        info.Set(kqvInfo_Width, c.mWidth);
                        info.Set(kqvInfo_Height, c.mHeight);
                        info.Set(kqvInfo_VideoFrameRate, c.mFrameRate);
                    }
                    // Protection does not change which profile is chosen, but puts WMDRM_ in front
                    // of its name.
                    if (afProtected) info.Set(kqvInfo_Protection, "WMDRM");
                    ASSERT_TRUE(parser.AdjustDLNAInfo(&info));
                    EXPECT_EQ(info.GetCString(kqvInfo_DLNA, "none"),
                              *c.mProfile ? std::string(afProtected ? "DLNA.ORG_PN=WMDRM_"
                                                                    : "DLNA.ORG_PN=") +
                                                c.mProfile
                                          : "none");
                    // Set for rows without a profile too.
                    EXPECT_EQ(info.GetCString(kqvInfo_ClassName),
                              c.mfVideo ? "item.videoItem" : "item.audioItem");
                }
            }
        }
    }
    // Records of another MIME type, or with none, are turned down with false. For the first of
    // them the test also checks that no DLNA key was added.
    WMParser parser(nullptr);
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "video/x-matroska");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
    EXPECT_FALSE(other.Has(kqvInfo_DLNA));
    qvMediaInfo none;
    EXPECT_FALSE(parser.AdjustDLNAInfo(&none));
}

// The whole string is compared, so the order of the entries counts. It names the ten profiles that
// the table above can yield. There is no WMVHIGH_BASE, because that table gives WMVHIGH_FULL for
// such audio.
TEST(WMParserTest, ProtocolInfoList) {
    const std::string plain =
        "audio/x-ms-wma:DLNA.ORG_PN=WMAPRO,audio/x-ms-wma:DLNA.ORG_PN=WMABASE,"
        "audio/x-ms-wma:DLNA.ORG_PN=WMAFULL,video/x-ms-wmv:DLNA.ORG_PN=WMVSPLL_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVSPML_BASE,video/x-ms-wmv:DLNA.ORG_PN=WMVMED_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVMED_FULL,video/x-ms-wmv:DLNA.ORG_PN=WMVMED_PRO,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMVHIGH_FULL,video/x-ms-wmv:DLNA.ORG_PN=WMVHIGH_PRO";
    const std::string drm =
        "audio/x-ms-wma:DLNA.ORG_PN=WMDRM_WMAPRO,audio/x-ms-wma:DLNA.ORG_PN=WMDRM_WMABASE,"
        "audio/x-ms-wma:DLNA.ORG_PN=WMDRM_WMAFULL,video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVSPLL_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVSPML_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVMED_BASE,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVMED_FULL,video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVMED_PRO,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVHIGH_FULL,"
        "video/x-ms-wmv:DLNA.ORG_PN=WMDRM_WMVHIGH_PRO";
    // No property list at all and a list without the property are different cases: the first turns
    // WMDRM support on, the second, tested below, leaves it off.
    WMParser byDefault(nullptr);
    EXPECT_TRUE(byDefault.SupportsWMDRMND());
    // The protected entries follow the plain ones after a comma; they do not replace them.
    EXPECT_EQ(byDefault.GetDLNAInfo(), plain + "," + drm);
    qvPropertyList off;
    off.SetUInt32("WMDRMN", 0);
    EXPECT_EQ(WMParser(&off).GetDLNAInfo(), plain);
    qvPropertyList on;
    on.SetUInt32("WMDRMN", 1);
    EXPECT_EQ(WMParser(&on).GetDLNAInfo(), plain + "," + drm);
    // A list without the property reads it as 0.
    qvPropertyList empty;
    EXPECT_FALSE(WMParser(&empty).SupportsWMDRMND());
    EXPECT_EQ(WMParser(&off).GetType(), "ASF");
}

// The author's object is added before the attributes, and only if there is an author, so that a
// test can set both sources of the creator against each other.
std::unique_ptr<qvMediaInfo> WithAttributes(const std::vector<A::Attribute>& aAttributes,
                                            const std::u16string& aAuthor = u"") {
    std::vector<Bytes> objects = Wma2Objects();
    if (!aAuthor.empty()) objects.push_back(A::ContentDescription(u"", aAuthor));
    objects.push_back(A::ExtendedContent(aAttributes));
    return ParseAsf(A::File(objects));
}

// WM/Track counts from 0: "4" gives 5, and "four" reads as 0 and gives 1. WM/TrackNumber is taken
// as it is but kept to 16 bits, so 70000 becomes 4464. A disc number above its total is dropped,
// as in "4/3", while a total that is no number is ignored, as in "2/x". A year has to be text and
// nothing but a year; 2499 passes and 2600 does not.
TEST(WMParserTest, TrackDiscAndYear) {
    struct Case {
        std::vector<A::Attribute> mAttributes;
        int mTrack, mDisc;
        const char* mDate;
    } cases[] = {
        {{A::Text(u"WM/Track", u"4")}, 5, 0, ""},
        {{A::Text(u"WM/TrackNumber", u"4")}, 4, 0, ""},
        {{A::Text(u"WM/Track", u"four")}, 1, 0, ""},
        {{A::DWord(u"WM/Track", 4)}, 5, 0, ""},
        {{A::DWord(u"WM/TrackNumber", 70000)}, 70000 & 0xFFFF, 0, ""},
        {{A::Text(u"WM/TrackNumber", u"3"), A::Text(u"WM/Track", u"8")}, 9, 0, ""},
        {{A::Text(u"WM/PartOfSet", u"2/3")}, 0, 2, ""},
        {{A::Text(u"WM/PartOfSet", u"4/3")}, 0, 0, ""},
        {{A::Text(u"WM/PartOfSet", u"3/3")}, 0, 3, ""},
        {{A::Text(u"WM/PartOfSet", u"5")}, 0, 5, ""},
        {{A::Text(u"WM/PartOfSet", u"x")}, 0, 0, ""},
        {{A::Text(u"WM/PartOfSet", u"2/x")}, 0, 2, ""},
        {{A::Text(u"WM/Year", u"2012")}, 0, 0, "2012;;;"},
        {{A::Text(u"date", u"1999")}, 0, 0, "1999;;;"},
        {{A::Text(u"WM/Year", u"2499")}, 0, 0, "2499;;;"},
        {{A::Text(u"WM/Year", u"2600")}, 0, 0, ""},
        {{A::Text(u"WM/Year", u"2012-05-01")}, 0, 0, ""},
        {{A::DWord(u"WM/Year", 2012)}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mTrack << " " << c.mDisc << " " << c.mDate);
        auto info = WithAttributes(c.mAttributes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetTrackNumber(), c.mTrack);
        EXPECT_EQ(info->GetDiscNumber(), c.mDisc);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), c.mDate);
    }
}

// The album artist fills the creator when the content description names no author. The second half
// feeds known names with value types the parser does not take for them.
TEST(WMParserTest, TextAttributesAndTypes) {
    auto info = WithAttributes({A::Text(u"WM/AlbumTitle", u"Album"), A::Text(u"WM/Genre", u"Pop"),
                                A::Text(u"WM/AlbumArtist", u"Band")});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAlbum, "Album");
    EXPECT_EQ(info->mGenre, "Pop");
    EXPECT_EQ(info->mCreator, "Band");
    // The author of the content description comes first.
    info = WithAttributes({A::Text(u"WM/AlbumArtist", u"Band")}, u"Author");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mCreator, "Author");
    // Other types, and names compared exactly: logged, not used.
    Bytes qword = {4, 0, 0, 0, 0, 0, 0, 0}, word = {4, 0}, boolean = {1, 0, 0, 0};
    LogCapture log;
    info = WithAttributes({{u"WM/TrackNumber", A::kQWord, qword},
                           {u"WM/TrackNumber", A::kWord, word},
                           {u"WM/Genre", A::kBool, boolean},
                           {u"WM/Genre", A::kByteArray, A::Utf16(u"Rock")},
                           A::Text(u"wm/genre", u"Rock"),
                           A::Text(u"IsVBR", u"1"),
                           {u"WM/Picture", A::kString, A::Utf16(u"no")}});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetTrackNumber(), 0);
    // A genre as byte array and one under a lower-case name both hold "Rock", yet neither is used.
    EXPECT_EQ(info->mGenre, "");
    EXPECT_FALSE(info->HasPicture());
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'WM/TrackNumber', type 4\n"));
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'WM/TrackNumber', type 5\n"));
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'WM/Genre', type 2\n"));
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'WM/Genre', type 1\n"));
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'wm/genre', type 0\n"));
    // A picture has to be a byte array; as a string it is logged like an unknown tag.
    EXPECT_TRUE(log.Contains("Unhandled ASF tag 'WM/Picture', type 0\n"));
    // This name is passed over without a log line, although its value is not used either.
    EXPECT_FALSE(log.Contains("'IsVBR'"));
}

TEST(WMParserTest, AttributeWalkStopsAtTheBuffer) {
    // A count beyond the attributes present, a value length beyond the
    // buffer: the attributes before are kept.
    Bytes ecd = A::ExtendedContent({A::Text(u"WM/Genre", u"Pop")}, 60000);
    Bytes huge = A::AttributeBytes(A::Text(u"WM/AlbumTitle", u"Lost"));
    // An attribute is a 2-byte name length, the name, a 2-byte type and a 2-byte value length.
    // WM/AlbumTitle takes 13 characters and a terminator, 28 bytes, so the value length starts at
    // offset 32. Both bytes at 0xFF claim 65535.
    huge[2 + 28 + 2] = 0xFF;  // value length low byte
    huge[2 + 28 + 3] = 0xFF;
    // Added after the object was built, so it directly follows the genre, where a walk that trusts
    // the count looks for the next attribute.
    ecd.insert(ecd.end(), huge.begin(), huge.end());
    auto info = ParseAsf(A::File(With(Wma2Objects(), ecd), 3000));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mGenre, "Pop");
    EXPECT_EQ(info->mAlbum, "");
    // The damaged attributes do not keep the other objects from being read.
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "WMA2");
}

// One picture value and its expected outcome. mLog is a piece of text that has to appear in the
// log, whether or not the picture is recorded.
struct PictureCase {
    const char* mName;
    Bytes mValue;
    bool mfRecorded;
    const char* mLog;
    bool mfOffsetKnown;  // both texts end inside the value: the details are logged
};

// A value holds the type in 1 byte, the data length in 4, the MIME type and the description as
// zero-terminated UTF-16, then the image. Types 0, 3 and 18 are recorded and type 4 is not. The
// broken values each fail at a different field.
TEST(WMParserTest, PictureBoundaries) {
    Bytes data = Jpeg(40);
    Bytes good = A::PictureValue(3, u"image/jpeg", u"Front", data);
    Bytes dataOneOver = good;
    // The low byte of the data length, raised from 40 to 41.
    dataOneOver[1] = 41;  // the data would end one byte past the value
    // After the 5 bytes of type and length come the units for "img" and then 1, 2, 3, 4, so no
    // 16-bit zero ends the MIME type inside the value.
    Bytes noMimeEnd = {3, 4, 0, 0, 0, 'i', 0, 'm', 0, 'g', 0, 1, 2, 3, 4};
    // Here the MIME type "a" has its terminator, but the description "de" runs into 9, 9 and the
    // end of the value.
    Bytes noDescriptionEnd = {3, 2, 0, 0, 0, 'a', 0, 0, 0, 'd', 0, 'e', 0, 9, 9};
    Bytes emptyTexts = A::PictureValue(0, u"", u"", data);
    Bytes tooLongData = good;
    // The top byte of the length, which becomes 0x80000028. As a signed 32-bit number that is
    // negative, so a signed comparison could take it for small.
    tooLongData[4] = 0x80;  // D + 7 > N
    PictureCase cases[] = {
        {"front cover", good, true, "image type 3 MIME image/jpeg", true},
        {"other", A::PictureValue(0, u"image/png", u"", data), true, "image type 0 MIME image/png",
         true},
        {"logotype", A::PictureValue(18, u"image/png", u"", data), true, "image type 18", true},
        {"back cover", A::PictureValue(4, u"image/png", u"", data), false, "image type 4", true},
        {"empty texts", emptyTexts, true, "image type 0 MIME , offset", true},
        {"data one byte over", dataOneOver, false, "cover image too big", true},
        {"data length past the value", tooLongData, false, "cover image too big", false},
        {"no MIME terminator", noMimeEnd, false, "PICTURE aBeginSize=", false},
        {"no description terminator", noDescriptionEnd, false, "PICTURE aBeginSize=", false},
        {"value shorter than its header", Bytes{3, 0, 0}, false, "PICTURE aBeginSize=", false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The genre comes right behind the picture. It shows in each case that the walk went on at
        // the next attribute, and its name length marks the byte after the image.
        Bytes file = A::File(
            With(Wma2Objects(), A::ExtendedContent({{u"WM/Picture", A::kByteArray, c.mValue},
                                                    A::Text(u"WM/Genre", u"After")})));
        LogCapture log;
        auto info = ParseAsf(file);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(log.Contains(c.mLog));
        // The details are logged once the image's position is known, so they also appear for a
        // back cover and for data one byte too long. An oversized length is rejected before that
        // point.
        EXPECT_EQ(log.Contains("image type "), c.mfOffsetKnown);
        EXPECT_EQ(log.Contains("cover image too big"),
                  std::string(c.mLog) == "cover image too big");
        EXPECT_EQ(info->mGenre, "After");
        EXPECT_EQ(info->HasPicture(), c.mfRecorded);
        if (!c.mfRecorded) continue;
        ASSERT_EQ(info->mPictureSize, data.size());
        EXPECT_EQ(file[info->mPictureOffset], 0xFF);
        EXPECT_EQ(file[info->mPictureOffset + 1], 0xD8);
        // The last byte of the image and the byte after it differ, so a size wrong by one is
        // noticed in either direction.
        EXPECT_EQ(file[info->mPictureOffset + data.size() - 1], 0x5A);
        EXPECT_EQ(file[info->mPictureOffset + data.size()], 0x12);  // next name length
    }
}

// A later picture replaces an earlier one.
TEST(WMParserTest, LastCoverWins) {
    // The second picture has type 0 and the first is a front cover of type 3, so the order decides
    // and not the type. Different sizes and MIME types show which one was kept.
    auto info = WithAttributes(
        {{u"WM/Picture", A::kByteArray, A::PictureValue(3, u"image/jpeg", u"", Jpeg(30))},
         {u"WM/Picture", A::kByteArray, A::PictureValue(0, u"image/png", u"", Jpeg(20))}});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mPictureMimeType, "image/png");
    EXPECT_EQ(info->mPictureSize, 20u);
}

// A WM/Picture whose value runs to 65,535 bytes past the end of a short
// file, with an empty description: the scans stop at the buffer.
TEST(WMParserTest, PictureValuePastTheBuffer) {
    Bytes value = {3, 0x10, 0, 0, 0, 'a', 0, 'b', 0};  // MIME without its end...
    A::Attribute picture = {u"WM/Picture", A::kByteArray, value};
    Bytes attribute = A::AttributeBytes(picture);
    attribute[2 + 24 + 2] = 0xFF;  // ...and a value length of 65,535
    attribute[2 + 24 + 3] = 0xFF;
    Bytes ecd = A::Object(A::kExtendedContent, Bytes{1, 0});
    ecd.insert(ecd.end(), attribute.begin(), attribute.end());
    Bytes file = A::File(With(Wma2Objects(), ecd), 0);
    file.resize(file.size() - 50);  // cut the data object: the header ends the file
    // Still past the header size + 24, and the padding to 128 bytes of tail.
    Bytes tail(200, 0x61);
    file.insert(file.end(), tail.begin(), tail.end());
    auto info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->HasPicture());
    // Empty description, data that lies past the file: not recorded.
    Bytes empty = A::PictureValue(3, u"image/jpeg", u"", Bytes(65535 - 29, 0xAB));
    Bytes big = A::File(
        With(Wma2Objects(), A::ExtendedContent({{u"WM/Picture", A::kByteArray, empty}})), 0);
    ASSERT_NE(ParseAsf(big), nullptr);
    EXPECT_EQ(ParseAsf(big)->mPictureSize, 65535u - 29);
    // The same file without its last 30000 bytes is refused as a whole, before the picture
    // matters.
    Bytes cut(big.begin(), big.end() - 30000);  // header claims more than is there
    EXPECT_EQ(ParseAsf(cut), nullptr);
}

// Padding whose last 8 bytes read as a protection type "DRM", then a
// content encryption object whose secret length, added to the 32-bit
// position after it, wraps to those 8 bytes.
Bytes WrapOntoDrm() {
    // The last 8 bytes are a length of 4, low byte first, and the text DRM with its zero: just
    // what the parser expects behind a secret.
    Bytes padding = A::Object(A::kPadding, Bytes{0, 0, 4, 0, 0, 0, 'D', 'R', 'M', 0});
    // The secret length is 2^32 - 36. The secret starts 28 bytes into the object, after the
    // 24-byte object header and the length itself; in 32 bits 28 - 36 leads to 8 bytes before the
    // object, where the padding's "DRM" lies. The object's own type is XYZ, so a result of
    // protected could only come from the wrap.
    Bytes encryption = A::Encryption({}, std::string("XYZ\0", 4), 0xFFFFFFFFu - 36 + 1, 4);
    padding.insert(padding.end(), encryption.begin(), encryption.end());
    return padding;
}

// The type must be the three letters and a zero with a stated length of exactly 4. A secret of
// length 0 is allowed, while one that leaves the buffer makes the file count as unprotected.
TEST(WMParserTest, ContentEncryption) {
    struct Case {
        const char* mName;
        Bytes mObject;
        bool mfProtected;
    } cases[] = {
        {"DRM", A::Encryption(std::string("DRM\0", 4)), true},
        {"other type", A::Encryption(std::string("XYZ\0", 4)), false},
        {"no zero", A::Encryption(std::string("DRMX", 4)), false},
        {"type length 3", A::Encryption({}, "DRM", 0, 3), false},
        {"type length 5", A::Encryption({}, std::string("DRM\0\0", 5), 0, 5), false},
        {"empty secret", A::Encryption({}, std::string("DRM\0", 4), 0, 4), true},
        // A secret length that wraps a 32-bit position back into the buffer.
        {"secret length wraps", A::Encryption({}, std::string("DRM\0", 4), 0xFFFFFF00u, 4), false},
        // The same, landing on a protection type that the object before holds.
        {"secret length wraps onto DRM", WrapOntoDrm(), false},
        {"secret length past the buffer", A::Encryption({}, std::string("DRM\0", 4), 50000, 4),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseAsf(A::File(With(Wma2Objects(), c.mObject)));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_Protection), c.mfProtected ? "WMDRM" : "");
        // The stream is WMA2 at 128000, so the profile is WMABASE throughout, and protection shows
        // as its prefix.
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA),
                  c.mfProtected ? "DLNA.ORG_PN=WMDRM_WMABASE" : "DLNA.ORG_PN=WMABASE");
    }
}

TEST(WMParserTest, ExtendedContentEncryption) {
    Bytes data = {'a', 'b', 'c', 'd'};
    auto info = ParseAsf(A::File(With(Wma2Objects(), A::ExtendedEncryption(data, 4))));
    ASSERT_NE(info, nullptr);
    // The object's data is stored as Base64; the 4 bytes "abcd" give 8 characters with two padding
    // signs.
    EXPECT_EQ(info->GetCString(kqvInfo_XEncryptionData), "YWJjZA==");
    // The first two come close to 2^32, so a 32-bit sum of position and length would wrap. The
    // third has just the top bit set, and the last is an ordinary number that is still too long.
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 30000u}) {
        SCOPED_TRACE(length);
        info = ParseAsf(A::File(With(Wma2Objects(), A::ExtendedEncryption(data, length))));
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_XEncryptionData));
    }
    // Its GUID is searched up to the buffer's last 16 bytes; a length field
    // that would pass the end is not read.
    Bytes file = A::File(Wma2Objects(), 3000);
    Bytes guid = A::Guid(A::kExtendedEncryption);
    // The GUID fills the last 16 bytes, so it can be found but no length field follows it.
    std::copy(guid.begin(), guid.end(), file.end() - 16);
    info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_XEncryptionData));
}

TEST(WMParserTest, RefusedBuffers) {
    Bytes file = A::File(Wma2Objects(), 3000);
    EXPECT_NE(ParseAsf(file), nullptr);
    // Without the header GUID where the search looks: in the last 128 bytes
    // or nowhere.
    Bytes moved = file;
    // Wipes the GUID alone; the header size in bytes 16 to 23 stays.
    std::fill(moved.begin(), moved.begin() + 16, 0);
    EXPECT_EQ(ParseAsf(moved), nullptr);
    Bytes guid = A::Guid(A::kHeader);
    // Lies in the last 128 bytes, where the search no longer looks.
    std::copy(guid.begin(), guid.end(), moved.end() - 16);
    EXPECT_EQ(ParseAsf(moved), nullptr);
    // Exactly 128 bytes before the end is the last position searched, so the file is accepted
    // again although its start is still blank.
    std::copy(guid.begin(), guid.end(), moved.end() - 128);
    EXPECT_NE(ParseAsf(moved), nullptr);
    // Unknown size: the same answer.
    EXPECT_NE(ParseAsf(file, nullptr, false), nullptr);
}

// Object sizes of 0 and all ones: the fields are read inside the buffer.
TEST(WMParserTest, LyingObjectSizes) {
    // The sizes 0, 1 and 23 are smaller than the 24 bytes of an object's own header, and the last
    // two are far larger than the file. The duration and the next object must be found in spite of
    // them.
    for (uint64_t size : {0ull, 1ull, 23ull, 0xFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}) {
        SCOPED_TRACE(size);
        Bytes file = A::File(
            {A::FileProperties(40000000, 0, size), A::AudioStream(1, 0x161, 2, 44100, 16000, 16)},
            3000);
        auto info = ParseAsf(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 4u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "WMA2");
    }
    // A declared size smaller than the fields: not read past the object.
    Bytes file = A::File({A::FileProperties(40000000, 0, 60)}, 3000);
    auto info = ParseAsf(file);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
}

// GUIDs in the last bytes of the buffer: each search stops 128 bytes (16 for
// the extended content encryption object) before the end.
TEST(WMParserTest, GuidsAtTheBuffersEnd) {
    const char* guids[] = {A::kFileProperties, A::kContentDescription, A::kAudioMedia,
                           A::kVideoMedia,     A::kExtendedStream,     A::kExtendedContent,
                           A::kEncryption,     A::kExtendedEncryption};
    for (const char* text : guids) {
        // 16 is the last place a whole GUID fits, 17 and 40 leave a few bytes behind it, and 127
        // to 129 lie around the limit of the search.
        for (size_t back : {16u, 17u, 40u, 127u, 128u, 129u}) {
            SCOPED_TRACE(::testing::Message() << text << " " << back);
            Bytes file = A::File({A::FileProperties(0, 0)}, 1000);
            Bytes guid = A::Guid(text);
            std::copy(guid.begin(), guid.end(), file.end() - back);
            // Lengths read behind the GUID would then be as large as possible. With 16 the range
            // is empty, since the GUID ends the file.
            std::fill(file.end() - back + 16, file.end(), 0xFF);
            auto info = ParseAsf(file);
            // A record must still come back; what the stray object adds to it is not checked.
            ASSERT_NE(info, nullptr);
        }
    }
}

// Overwrites 1 to 8 bytes per round in a real file and checks limits that hold for any input, not
// particular values.
TEST(WMParserTest, RandomDamageStaysInsideTheFile) {
    Bytes original = ReadDataFile("asf/mutagen_cover.wma");
    // The damage goes into the first 1200 bytes, so the file has to be longer than that.
    ASSERT_GT(original.size(), 2000u);
    // A fixed seed repeats the same sequence on each run, so the round number printed on a failure
    // is enough to find the case again.
    std::mt19937 random(20);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = original;
        int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) bytes[random() % 1200] = static_cast<uint8_t>(random());
        // The last argument alternates, so even and odd rounds run with different stream settings.
        qvMemoryMediaStream stream(bytes.data(), bytes.size(), round % 2 == 0);
        WMParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        // However the header size is damaged, the parser makes do with the first block and one
        // further read.
        EXPECT_LE(stream.GetReadCount(), 2u) << round;
        EXPECT_LE(stream.GetBytesRead(), WMParser::kMaxHeaderRead) << round;
        if (info && info->HasPicture()) {
            EXPECT_LE(info->mPictureOffset + info->mPictureSize, bytes.size()) << round;
        }
    }
}

// The arguments are the cursor, a limit, an offset and a length in bytes. The text "12/7" takes 8
// bytes and a terminator of 2, so the cursor holds 10.
TEST(WMParserTest, Helpers) {
    Bytes text = A::Utf16(u"12/7");
    qvByteCursor cursor(text.data(), text.size());
    // The bound is strict: offset + length < limit.
    EXPECT_EQ(WMParser::GetUnicodeString(cursor, 10, 0, 10), "");
    // 12 is below the limit of 13, so the strict bound passes; the cursor's own 10 bytes are what
    // stops this read.
    EXPECT_EQ(WMParser::GetUnicodeString(cursor, 13, 0, 12), "");  // past the cursor
    EXPECT_EQ(WMParser::GetUnicodeString(cursor, 10, 0, 8), "12/7");
    // Five bytes hold two whole UTF-16 units, and the odd byte is dropped.
    EXPECT_EQ(WMParser::GetUnicodeString(cursor, 10, 0, 5), "12");
    EXPECT_EQ(WMParser::GetUnicodeString(cursor, 10, 0, 0), "");
    EXPECT_EQ(WMParser::GetDiscNumber(cursor, 10, 0, 8), 0);  // 12 > 7
    // The last argument is the attribute's type: 0, text, is read as a number, while 1, a byte
    // array, gives 0.
    EXPECT_EQ(WMParser::GetTrackNumber(cursor, 10, 0, 4, 0), 12);
    EXPECT_EQ(WMParser::GetTrackNumber(cursor, 10, 0, 4, 1), 0);
    Bytes ascii = {'W', 'M', 'V', '3', 'x'};
    qvByteCursor chars(ascii.data(), ascii.size());
    EXPECT_EQ(WMParser::GetAsciiString(chars, 5, 0, 4), "WMV3");
    // 0 + 4 is not below a limit of 4, so even a text that would just fit comes back empty.
    EXPECT_EQ(WMParser::GetAsciiString(chars, 4, 0, 4), "");
    // A zero ends the text before the given length is used up.
    ascii[2] = 0;
    EXPECT_EQ(WMParser::GetAsciiString(qvByteCursor(ascii.data(), ascii.size()), 5, 0, 4), "WM");
}

}  // namespace
