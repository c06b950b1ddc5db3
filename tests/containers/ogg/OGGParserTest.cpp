/*
 * Tests OGGParser on files assembled page by page, on real files from the "ogg" data directory and
 * on streams that count or refuse reads. A Stream makes the pages of one serial number, Cat joins
 * them in file order, and ParseOgg runs the parser over the bytes. Tests that limit the I/O make
 * their own qvMemoryMediaStream instead and ask it for its counters afterwards. A LogCapture has
 * to exist before the parse whose messages it checks. The later parts build chained files and
 * comment packets that run over several pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "containers/ogg/OGGParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "platform/util/qvBase64.h"
#include "platform/util/qvMemory.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OggPageBuilder.h"
#include "tests/support/ParseHelpers.h"

using namespace ogg;

namespace {

// With afReportSize false the stream doesn't tell its size, so the parser can't look for the last
// page and no duration comes out.
std::unique_ptr<qvMediaInfo> ParseOgg(const Bytes& aBytes, bool afReportSize = true) {
    OGGParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// A Vorbis file: identification, comments and setup, then one audio page
// whose granule position is aGranule.
Bytes VorbisFile(const std::vector<std::string>& aComments, uint64_t aGranule = 44100,
                 uint32_t aRate = 44100) {
    // The setup header shares the comment's page, so audio starts on the third page. That page is
    // also the last, and its granule position over aRate is the duration: 44100 / 44100 gives 1 s.
    Stream s(0x1234);
    return Cat({s.Page({VorbisId(2, aRate)}), s.Page({VorbisComment(aComments), VorbisSetup()}),
                s.Page({Bytes(200, 0x55)}, aGranule, kLastPage)});
}

std::string PictureComment(const PictureForm& aForm) {
    return "METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(aForm));
}

// The block's eight 32-bit fields take 32 bytes: type, two string lengths, width, height, depth,
// palette size and data length. With "image/jpeg" and the description "front" the image starts at
// 32 + 10 + 5 = 47.
uint32_t PictureHeaderSize(const PictureForm& aForm) {
    return static_cast<uint32_t>(32 + aForm.mMime.size() + aForm.mDescription.size());
}

// Answers npos when the text isn't there. The search runs over the whole length, zero bytes
// included.
size_t Find(const Bytes& aHaystack, const std::string& aNeedle) {
    std::string text(aHaystack.begin(), aHaystack.end());
    return text.find(aNeedle);
}

// Decodes the record's base64 picture block and answers the image bytes in it.
Bytes ImageOf(const qvMediaInfo& aInfo, const Bytes& aFile, uint32_t aImageSize) {
    // Encoding 1 means that offset and size frame one unbroken run of base64 text in the file.
    // mPictureDataOffset counts in the decoded block, not in the file.
    EXPECT_EQ(aInfo.mPictureEncoding, 1u);
    // A location past the end yields no bytes, so the caller's comparison fails instead of this
    // helper reading outside the file.
    if (aInfo.mPictureOffset + aInfo.mPictureSize > aFile.size()) return {};
    size_t size = 0;
    uint8* block =
        qvBase64_Decode(reinterpret_cast<const char*>(aFile.data() + aInfo.mPictureOffset),
                        aInfo.mPictureSize, &size);
    Bytes image;
    // Text that can't be decoded, or a block too short for the image, leaves the result empty.
    if (block && aInfo.mPictureDataOffset + aImageSize <= size)
        image.assign(block + aInfo.mPictureDataOffset,
                     block + aInfo.mPictureDataOffset + aImageSize);
    // The decoder's buffer belongs to the caller. It is released on each path that reaches here,
    // also when it is null.
    qvFree(block);
    return image;
}

// Bytes in memory whose reads fail from a given offset on, as a network
// share does when the connection drops.
class FailingStream : public qvMediaParserStream {
  public:
    FailingStream(const Bytes& aBytes, qvuint64 aFailFrom) : mBytes(aBytes), mFailFrom(aFailFrom) {}
    qvuint64 GetMediaSize() override { return mBytes.size(); }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        // A request that reaches past mFailFrom fails as a whole, with nothing copied. With a
        // limit of 50000, 16384 bytes at 0 succeed and the same count at 40000 fails.
        if (aOffset + aCount > mFailFrom) return false;
        // A read at or past the end is no failure: it succeeds with a count of 0, so short data
        // and a broken connection stay distinct.
        qvuint64 count =
            aOffset >= mBytes.size() ? 0 : std::min<qvuint64>(aCount, mBytes.size() - aOffset);
        if (count) std::memcpy(aBuffer, mBytes.data() + aOffset, count);
        *aRead = static_cast<uint32>(count);
        return true;
    }

  private:
    Bytes mBytes;
    qvuint64 mFailFrom;
};

}  // namespace

TEST(OGGParserTest, RealFileTagsAndCoverFrameTheImage) {
    Bytes cover = ReadDataFile("ogg/cover.jpg");
    ASSERT_FALSE(cover.empty());
    struct Case {
        const char* mFile;
        const char* mTitle;
        const char* mArtist;
        const char* mAlbum;
        const char* mGenre;
        const char* mDate;
        uint16 mTrack, mDisc;
    } cases[] = {
        {"vorbis_oggenc.ogg", "Oggenc Title", "First Artist", "Oggenc Album", "Ambient",
         "2012;05;01;", 7, 2},
        {"opus_opusenc.opus", "Opusenc Title", "Opus Artist", "Opus Album", "Rock", "2020;02;29;",
         3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        Bytes bytes = ReadDataFile(std::string("ogg/") + c.mFile);
        auto info = ParseOgg(bytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mCreator, c.mArtist);
        EXPECT_EQ(info->mAlbum, c.mAlbum);
        EXPECT_EQ(info->mGenre, c.mGenre);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), c.mDate);
        EXPECT_EQ(info->GetTrackNumber(), c.mTrack);
        EXPECT_EQ(info->GetDiscNumber(), c.mDisc);
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        // Has to stop the test when it fails, as the iterators below are built from this offset.
        ASSERT_LE(info->mPictureOffset + info->mPictureSize, bytes.size());
        // The location holds exactly the base64 text: a comment name before it.
        EXPECT_EQ(std::string(bytes.begin() + info->mPictureOffset - 23,
                              bytes.begin() + info->mPictureOffset),
                  "METADATA_BLOCK_PICTURE=");
        EXPECT_EQ(ImageOf(*info, bytes, static_cast<uint32_t>(cover.size())), cover);
    }
}

TEST(OGGParserTest, VorbisHeadersCommentsAndTheWalkStopsAtTheFirstAudioPage) {
    // Two serial numbers: the pages of the second come after the audio and describe another
    // format, so the values checked below show which headers were used.
    Stream s(0x1234);
    Stream other(9);
    Bytes file = Cat({s.Page({VorbisId(2, 44100, 128000)}),
                      s.Page({VorbisComment({"TITLE=Built", "ARTIST=Someone"}), VorbisSetup()}),
                      s.Page({Bytes(300, 0x55)}, 3 * 44100),
                      // Never read: after the first audio page.
                      other.Page({VorbisId(1, 8000, 1)}), other.Page({OpusHead(1, 0)})});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "VORBIS");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->mTitle, "Built");
    EXPECT_EQ(info->mCreator, "Someone");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/ogg");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
    // The last granule position of the Vorbis stream is 3 * 44100, which is 3 s at its 44100 Hz.
    // The pages of the other stream behind it don't count.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);

    OGGParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "audio/ogg:,audio/ogg; codecs=opus:,audio/x-flac:,video/ogg");
}

TEST(OGGParserTest, PacketsLacedOverSegmentsAndCommentsAtThePageEnd) {
    std::string title = "TITLE=" + std::string(600, 't');
    // The comment packet alone, ending with the page: the last comment's last
    // byte is the payload's last byte.
    ByteWriter packet;
    // Written by hand so that nothing follows the comment list. The title alone takes 606 bytes,
    // more than two full segments of 255, so the packet needs several lacing values.
    packet.U8(3).Text("vorbis").Bytes(CommentList({title, "ALBUM=End"}));
    Stream s(1);
    Bytes file = Cat({s.Page({VorbisId(1, 8000)}), s.Page({packet.Get()}), s.Page({VorbisSetup()}),
                      s.Page({Bytes(10, 1)}, 8000)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, title.substr(6));
    EXPECT_EQ(info->mAlbum, "End");

    // One byte more than the page holds: the warning names both counts.
    packet.Get().pop_back();
    // "ALBUM=End" still claims 9 bytes while 8 are left, which are the two counts in the message.
    // The title before it is kept, although no audio page follows.
    Stream t(1);
    LogCapture log;
    info = ParseOgg(Cat({t.Page({VorbisId(1, 8000)}), t.Page({packet.Get()})}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, title.substr(6));
    EXPECT_EQ(info->mAlbum, "");
    EXPECT_TRUE(log.Contains(
        "OGG: comment can't hold requested data. skip this comment. req = 0x00000009, max = "
        "0x00000008\n"));
}

TEST(OGGParserTest, CommentPacketContinuedOnTheNextPageIsFollowed) {
    // The first page ends inside the packet, on a lacing value of 255: the
    // comment that crosses into the next page is gathered from both.
    Bytes packet = VorbisComment({"TITLE=Kept", "ALBUM=" + std::string(294, 'a')});
    // Exactly 255 bytes fill one segment, and a lacing value of 255 says that the packet goes on.
    // One byte less would have ended it here.
    Bytes first(packet.begin(), packet.begin() + 255), rest(packet.begin() + 255, packet.end());
    Stream s(1);
    Stream other(2);
    // The first piece carries a granule position of all ones, Ogg's mark for a page on which no
    // packet ends. The second piece needs the continued flag to be joined to it.
    Bytes file = Cat({s.Page({VorbisId(1, 8000)}), s.Page({first}, kqvuint64_Max, 0, true),
                      s.Page({rest, VorbisSetup()}, 0, kContinued),
                      // A header page after the break is not reached.
                      other.Page({TheoraId(320, 240, 25, 1, 0, 6)}), s.Page({Bytes(20, 1)}, 8000)});
    LogCapture log;
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Kept");
    EXPECT_EQ(info->mAlbum, std::string(294, 'a'));
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "");
    EXPECT_FALSE(log.Contains("comment can't hold requested data"));
}

TEST(OGGParserTest, CommentLengthOverThePageLogsAndStops) {
    ByteWriter packet;
    // The 26 bytes up to and including the comment's length are followed by 3974 bytes of filling,
    // 0xF86, which is the maximum in the message. The claimed 0x10000 is far more.
    packet.U8(3).Text("vorbis").LE32(7).Text("builder").LE32(1).LE32(0x10000);
    packet.Fill(4000 - packet.Size(), 'x');
    Stream s(1);
    LogCapture log;
    auto info = ParseOgg(Cat({s.Page({VorbisId(1, 8000)}), s.Page({packet.Get()})}));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(log.Contains(
        "OGG: comment can't hold requested data. skip this comment. req = 0x00010000, max = "
        "0x00000f86\n"));
}

TEST(OGGParserTest, LengthsOfAllOnesInCommentsAreRefused) {
    // Each list breaks at another length. The vendor string claims all ones with 20 bytes left.
    // The huge count is noticed after one good comment, when no 4 bytes remain for the next
    // length. The comment claims all ones with 7 bytes left.
    struct Case {
        const char* mName;
        Bytes mList;
        const char* mMessage;
    } cases[] = {
        {"vendor", ByteWriter().LE32(0xFFFFFFFF).Fill(20).Get(),
         "req = 0xffffffff, max = 0x00000014"},
        {"count", ByteWriter().LE32(0).LE32(0xFFFFFFFF).LE32(4).Text("A=bc").Get(),
         "req = 0x00000004, max = 0x00000000"},
        {"comment", ByteWriter().LE32(0).LE32(1).LE32(0xFFFFFFFF).Text("TITLE=x").Get(),
         "req = 0xffffffff, max = 0x00000007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ByteWriter packet;
        // The list is the packet's end, with no byte after it, so the maximum in each message is
        // exactly what the list has left.
        packet.U8(3).Text("vorbis").Bytes(c.mList);
        Stream s(1);
        LogCapture log;
        auto info = ParseOgg(Cat({s.Page({VorbisId(1, 8000)}), s.Page({packet.Get()})}));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(log.Contains(c.mMessage));
        EXPECT_EQ(info->mTitle, "");
    }
}

TEST(OGGParserTest, CommentNamesMapToTheRecord) {
    // Names match in either case and as a whole, so "TITLE2" is no title. Of repeated names the
    // first one stays. A value begins after the first equals sign, which makes "TITLE=a=b" give
    // "a=b", and a comment without one is passed over.
    struct Case {
        std::vector<std::string> mComments;
        const char* mTitle;
        const char* mArtist;
        const char* mGenre;
        const char* mAlbum;
        const char* mDate;
        // Digits are read up to the first other character, so "7/12" gives 7. 70000 is held at
        // 65535 instead of wrapping to 4464, and "seven" or an empty value gives 0.
        uint16 mTrack, mDisc;
    } cases[] = {
        {{"ARTIST=One", "artist=Two", "title=Lower", "GENRE=G1", "Genre=G2", "album=A"},
         "Lower",
         "One",
         "G1",
         "A",
         "",
         0,
         0},
        {{"DATE=2012-05-01T10:00:00", "TRACKNUMBER=7/12", "DISC=2"},
         "",
         "",
         "",
         "",
         "2012;05;01;",
         7,
         2},
        {{"DATE=2012-05-01", "TRACKNUMBER=70000", "DISCNUMBER=3/4"},
         "",
         "",
         "",
         "",
         "2012;05;01;",
         65535,
         3},
        {{"YEAR=1999", "TRACKNUMBER=seven", "DISCNUMBER=", "COMMENT=ignored"},
         "",
         "",
         "",
         "",
         "1999;;;",
         0,
         0},
        {{"TITLE=a=b", "NOEQUALS", "TITLE2=no"}, "a=b", "", "", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mComments.front());
        auto info = ParseOgg(VorbisFile(c.mComments));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mCreator, c.mArtist);
        EXPECT_EQ(info->mGenre, c.mGenre);
        EXPECT_EQ(info->mAlbum, c.mAlbum);
        // Three fields, each closed by a semicolon, with the time of day dropped. A bare year
        // leaves month and day empty: "1999;;;".
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), c.mDate);
        EXPECT_EQ(info->GetTrackNumber(), c.mTrack);
        EXPECT_EQ(info->GetDiscNumber(), c.mDisc);
    }
}

TEST(OGGParserTest, CoverPictureLocationAndChoice) {
    PictureForm jpeg;
    // A description moves the image data 5 bytes back in the block, so the data offset below can't
    // be right by luck of a fixed header size.
    jpeg.mDescription = "front";
    Bytes file = VorbisFile({"TITLE=x", PictureComment(jpeg)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    std::string text = Base64(PictureBlock(jpeg));
    // The place is that of the base64 text itself, after the comment's name and equals sign.
    EXPECT_EQ(info->mPictureOffset, Find(file, text));
    EXPECT_EQ(info->mPictureSize, text.size());
    EXPECT_EQ(info->mPictureEncoding, 1u);
    EXPECT_EQ(info->mPictureDataOffset, PictureHeaderSize(jpeg));
    EXPECT_EQ(ImageOf(*info, file, 16), jpeg.mData);

    // The PNG holds 40 bytes against the JPEG's 16 and still loses in either order: the type is
    // weighed before the size.
    PictureForm png;
    png.mMime = "image/png";
    png.mData = Bytes(40, 0x89);
    // Among JPEGs the longer text wins. The 30-byte image makes a block of 77 bytes and 104
    // characters of base64, the 16-byte one 63 bytes and 84 characters.
    PictureForm bigJpeg = jpeg;
    bigJpeg.mData = Bytes(30, 0xD9);
    struct Case {
        const char* mName;
        std::vector<PictureForm> mPictures;
        const char* mMime;
        size_t mWinner;  // index into mPictures, or npos
    } cases[] = {
        {"PNG then JPEG", {png, jpeg}, "image/jpeg", 1},
        {"JPEG then PNG", {jpeg, png}, "image/jpeg", 0},
        {"two JPEGs, the longer text wins", {bigJpeg, jpeg}, "image/jpeg", 0},
        {"two JPEGs, the longer text last", {jpeg, bigJpeg}, "image/jpeg", 1},
        {"a GIF is not kept", {PictureForm{3, "image/gif"}}, "", std::string::npos},
        {"a back cover is not kept", {PictureForm{4}}, "", std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<std::string> comments;
        for (const PictureForm& picture : c.mPictures) comments.push_back(PictureComment(picture));
        Bytes bytes = VorbisFile(comments);
        LogCapture log;
        auto record = ParseOgg(bytes);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mPictureMimeType, c.mMime);
        // Refused pictures must leave the record without any location. There is no winner to look
        // up, so the checks after this block are passed by.
        if (c.mWinner == std::string::npos) {
            EXPECT_FALSE(record->HasPicture());
            continue;
        }
        std::string winner = Base64(PictureBlock(c.mPictures[c.mWinner]));
        EXPECT_EQ(record->mPictureOffset, Find(bytes, winner));
        EXPECT_EQ(record->mPictureSize, winner.size());
    }
    LogCapture log;
    info = ParseOgg(VorbisFile({PictureComment(PictureForm{4})}));
    EXPECT_TRUE(log.Contains(
        "OGG: Cover art extraction failure: picture is not a cover art (type 4 instead 3)\n"));
    // A picture of another kind is ordinary content and is logged as information. Blocks that
    // can't be read, in the next test, are logged as warnings.
    EXPECT_EQ(log.Records().back().mLevel, kqvLogLevel_Info);
}

TEST(OGGParserTest, PictureFieldsAtAndPastTheirLimits) {
    PictureForm good;
    // The fields of this 58-byte block: type at 0, MIME length at 4, MIME at 8, description length
    // at 18, width at 22, height at 26, depth at 30, palette size at 34, data length at 38 and the
    // image from 42. The cut sizes and patched offsets below rest on this layout and change with
    // the default PictureForm.
    Bytes whole = PictureBlock(good);  // type, MIME "image/jpeg", no description, 16 bytes
    auto cut = [&](size_t aSize) { return Bytes(whole.begin(), whole.begin() + aSize); };
    auto withLength = [&](size_t aAt, uint32_t aValue) {
        Bytes bytes = whole;
        // The lengths are big-endian, so the top byte goes first: i = 0 shifts by 24 bits.
        for (int i = 0; i < 4; ++i) bytes[aAt + i] = static_cast<uint8_t>(aValue >> (8 * (3 - i)));
        return bytes;
    };
    // "One past" is the smallest length that doesn't fit: 58 - 8 + 1 = 51 for the MIME type and 58
    // - 22 + 1 = 37 for the description. The wrapping description length makes 22 + 0xFFFFFFEA
    // come to 0 in 32 bits. An image length that is too large is the one case that logs a warning
    // and still records the picture.
    struct Case {
        const char* mName;
        Bytes mBlock;
        const char* mMessage;
        bool mfRecorded;
    } cases[] = {
        {"no type", cut(2), "failed to get picture type\n", false},
        {"no MIME length", cut(4), "failed to get MIME type length\n", false},
        // 8 + 0xFFFFFFF8 wraps to 0 in 32 bits: a sum would take it for a fit.
        {"MIME length wrapping", withLength(4, 0xFFFFFFF8), "failed to get MIME type string\n",
         false},
        {"MIME one past the block", withLength(4, static_cast<uint32_t>(whole.size() - 8 + 1)),
         "failed to get MIME type string\n", false},
        {"MIME up to the block's end", cut(18), "failed to get description length\n", false},
        {"description wrapping", withLength(18, 0xFFFFFFEA), "failed to get description string\n",
         false},
        {"description one past", withLength(18, static_cast<uint32_t>(whole.size() - 22 + 1)),
         "failed to get description string\n", false},
        {"no width", cut(22), "failed to get picture width\n", false},
        {"no height", cut(26), "failed to get picture height\n", false},
        {"no depth", cut(30), "failed to get picture color depth\n", false},
        {"no palette size", cut(34), "failed to get picture palette size\n", false},
        {"no data length", cut(38), "failed to get picture size\n", false},
        {"data past the block", withLength(38, 17),
         "picture too big to fit in vorbis comment block; will be clipped\n", true},
        {"data length of all ones", withLength(38, 0xFFFFFFFF),
         "picture too big to fit in vorbis comment block; will be clipped\n", true},
        {"data up to the block's end", whole, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log;
        auto info = ParseOgg(VorbisFile({"METADATA_BLOCK_PICTURE=" + Base64(c.mBlock)}));
        ASSERT_NE(info, nullptr);
        if (c.mMessage) {
            EXPECT_TRUE(
                log.Contains(std::string("OGG: Cover art extraction failure: ") + c.mMessage));
            EXPECT_EQ(log.Records().back().mLevel, kqvLogLevel_Warning);
        } else {
            // The block that fits to the last byte must pass without a word in the log.
            EXPECT_TRUE(log.Records().empty());
        }
        EXPECT_EQ(info->HasPicture(), c.mfRecorded);
        EXPECT_EQ(info->mPictureMimeType, c.mfRecorded ? "image/jpeg" : "");
    }
    LogCapture log;
    auto info = ParseOgg(VorbisFile({"METADATA_BLOCK_PICTURE=!!not base64!!"}));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->HasPicture());
    EXPECT_TRUE(log.Contains(
        "OGG: Cover art extraction failure: base64 decoding of comment to picture metadata block "
        "failed\n"));
}

TEST(OGGParserTest, OpusHeadAndTags) {
    Stream s(5);
    Bytes file = Cat({s.Page({OpusHead(2, 312)}), s.Page({OpusTags({"TITLE=Op", "ARTIST=Singer"})}),
                      s.Page({Bytes(100, 3)}, 2 * 48000 + 312 + 24000)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "OPUS");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/ogg; codecs=opus");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
    // OpusHead is given 2 channels here, yet the record has neither a channel count nor a rate.
    // Code that reads an Opus record has to cope with both being absent.
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
    EXPECT_FALSE(info->Has(kqvInfo_AudioChannelCount));
    EXPECT_EQ(info->mTitle, "Op");
    EXPECT_EQ(info->mCreator, "Singer");
    // (granule - pre-skip) / 48000 = 2.5 s, rounded half up.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);
}

TEST(OGGParserTest, OggFlacGivesOnlyTheCodec) {
    Stream s(7);
    ByteWriter comments;
    comments.U8(0x84).BE24(20).Bytes(CommentList({"TITLE=Not read"}));
    Bytes file = Cat({s.Page({FlacHead(44100, 2, 16, 0)}), s.Page({comments.Get()}),
                      s.Page({Bytes(100, 0xFF)}, 5 * 44100 - 1)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "FLAC");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/ogg");
    // The rate is left out of the record, but the duration below still depends on it: (5 * 44100 -
    // 1) / 44100 is just under 5 s and rounds to 5.
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
    EXPECT_FALSE(info->Has(kqvInfo_AudioChannelCount));
    EXPECT_FALSE(info->Has(kqvInfo_AudioBitsPerSample));
    EXPECT_EQ(info->mTitle, "");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 5u);
}

TEST(OGGParserTest, SkeletonTheoraAndVorbisStreams) {
    // Three streams interleaved, as in a real video file: the first page of each comes before the
    // second page of Skeleton, and the audio pages end the headers.
    Stream skeleton(100), video(200), audio(300);
    Bytes file =
        Cat({skeleton.Page({Fishead()}), video.Page({TheoraId(320, 240, 25, 1, 500000, 6)}),
             audio.Page({VorbisId(2, 48000, 96000)}), skeleton.Page({Fisbone(200)}),
             skeleton.Page({Fisbone(300)}),
             video.Page({TheoraComment(CommentList({"TITLE=Theora title"}))}),
             video.Page({ByteWriter().U8(0x82).Text("theora").Fill(30).Get()}),
             audio.Page({VorbisComment({"TITLE=Vorbis title"}), VorbisSetup()}),
             skeleton.Page({Bytes()}, 0, kLastPage),
             video.Page({Bytes(50, 9)}, (uint64_t(90) << 6) | 9),  // 99 frames
             audio.Page({Bytes(50, 9)}, 48000 * 7)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "THEORA");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 320u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 240u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitRate, 0), 500000u);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "VORBIS");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    // Theora's comments are not recorded; Vorbis's are.
    EXPECT_EQ(info->mTitle, "Vorbis title");
    // One video stream is enough to make the file a video item, even though the duration and the
    // title come from the audio stream.
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/ogg");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
    // The audio stream gives the duration (7 s), not the video (99 / 25 s).
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 7u);

    // Skeleton describes other streams and is no media itself. With it and a codec that isn't
    // recognised there is nothing to record, so the result is null.
    Stream lone(1), unknown(2);
    EXPECT_EQ(ParseOgg(Cat({lone.Page({Fishead()}),
                            unknown.Page({ByteWriter().Text("CELT    ").Fill(72).Get()})})),
              nullptr);
}

TEST(OGGParserTest, TheoraCommentLengthsAreCheckedAgainstThePage) {
    // A comment claiming 4 GiB in a page of a few bytes ends the walk before
    // anything is allocated or read; the Vorbis stream after it is not reached.
    auto file = [](const Bytes& aList) {
        // The Vorbis header stands after the comment page, so whether the audio codec is recorded
        // tells whether the walk went past the comments.
        Stream video(1), audio(2);
        return Cat({video.Page({TheoraId(64, 48, 10, 1, 0, 6)}), video.Page({TheoraComment(aList)}),
                    audio.Page({VorbisId(1, 8000)}), video.Page({Bytes(10, 1)}, 10)});
    };
    LogCapture log;
    auto info = ParseOgg(file(ByteWriter().LE32(0).LE32(1).LE32(0xFFFFFFFF).Text("A=b").Get()));
    ASSERT_NE(info, nullptr);
    // The identification page was read before the comments, so its codec stays in the record
    // though the walk ends early.
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "THEORA");
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "");
    EXPECT_TRUE(log.Contains("req = 0xffffffff, max = 0x00000003\n"));

    // The same for the vendor string's length, the first field of the list, with no byte behind
    // it.
    info = ParseOgg(file(ByteWriter().LE32(0xFFFFFFFF).Get()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "");

    // Lengths that fit: the walk goes on to the Vorbis stream.
    info = ParseOgg(file(CommentList({"TITLE=a", "ARTIST=b"})));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "VORBIS");
    EXPECT_EQ(info->mTitle, "");
}

TEST(OGGParserTest, DurationFromTheLastGranulePosition) {
    // 110250 / 44100 is exactly 2.5 and rounds up to 3. One sample less rounds down to 2.
    struct Case {
        const char* mName;
        Bytes mFile;
        uint32 mDuration;
    } cases[] = {
        {"Vorbis 2.5 s rounds up", VorbisFile({}, 44100 * 2 + 22050), 3},
        {"Vorbis just under 2.5 s", VorbisFile({}, 44100 * 2 + 22049), 2},
        {"Vorbis at 8 kHz", VorbisFile({}, 8000 * 61, 8000), 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseOgg(c.mFile);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
    }
    // Theora: frames = (granule >> shift) + (granule & mask), counted from 1
    // since 3.2.1 and from 0 before; here 1 frame per second.
    for (uint8_t revision : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(revision));
        Stream v(3);
        Bytes file = Cat({v.Page({TheoraId(64, 48, 1, 1, 0, 6, revision)}),
                          v.Page({Bytes(20, 2)}, (uint64_t(2) << 6) | 1)});
        auto info = ParseOgg(file);
        ASSERT_NE(info, nullptr);
        // The granule holds 2 << 6 | 1, so 2 + 1 = 3. Counted from 1 that is three frames, 3 s at
        // one frame a second. Counted from 0 it is the index of the fourth frame, hence 4 s.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), revision == 1 ? 3u : 4u);
    }
    // A stream of unknown size gives none; a cut last page is not used.
    EXPECT_FALSE(ParseOgg(VorbisFile({}, 44100 * 4), false)->Has(kqvInfo_Duration));
    Stream s(0x1234);
    Bytes cut = Cat({s.Page({VorbisId(2, 44100)}), s.Page({VorbisComment({}), VorbisSetup()}),
                     s.Page({Bytes(100, 1)}, 44100 * 2), s.Page({Bytes(100, 1)}, 44100 * 9)});
    // One byte less leaves the page with the 9 s granule incomplete, so the complete page before
    // it decides: 2 s.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(ParseOgg(cut)->GetUInt32(kqvInfo_Duration, 0), 2u);
}

TEST(OGGParserTest, TailIsReadInBoundedBlocks) {
    // 40 audio pages of 4000 bytes, then 100 KiB of another stream: the first
    // tail block (16 KiB) has no page of the audio stream, so wider ones
    // (64 KiB) are read until one has.
    Stream s(1), other(2);
    std::vector<Bytes> parts = {s.Page({VorbisId(2, 44100)}),
                                s.Page({VorbisComment({}), VorbisSetup()})};
    // Each page takes 27 + 16 + 4000 = 4043 bytes, and its granule position is i seconds. The
    // number of pages therefore equals the expected duration.
    for (int i = 1; i <= 40; ++i) parts.push_back(s.Page({Bytes(4000, 7)}, uint64_t(44100) * i));
    // The 25 foreign pages take 101075 bytes. Tail blocks of 16 KiB and 64 KiB cover 81920 of them
    // and find nothing; the next 64 KiB reaches back into the audio pages.
    for (int i = 1; i <= 25; ++i) parts.push_back(other.Page({Bytes(4000, 8)}, 1000));
    Bytes file = Cat(parts);
    ASSERT_GT(file.size(), 250000u);
    qvMemoryMediaStream stream(file.data(), file.size());
    OGGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 40u);
    EXPECT_EQ(stream.GetReadCount(), 4u);  // the head, three tail blocks
    EXPECT_LE(stream.GetBytesRead(), 2 * 16384u + 2 * 65536u);

    // The audio pages alone: the last one lies in the first tail block.
    Bytes audio = Cat(std::vector<Bytes>(parts.begin(), parts.begin() + 42));
    // The first 42 parts are the two header pages and the 40 audio pages, without the foreign
    // ones.
    ASSERT_GT(audio.size(), 100000u);
    qvMemoryMediaStream audioStream(audio.data(), audio.size());
    info.reset(parser.Parse(audioStream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 40u);
    // The head block and one tail block. More reads here would mean that the scan widened without
    // need.
    EXPECT_EQ(audioStream.GetReadCount(), 2u);
    EXPECT_LE(audioStream.GetBytesRead(), 2 * 16384u);

    // Without a page of the stream in the tail, the scan gives up after a bound.
    Bytes big = Cat({VorbisFile({}, 0), Bytes(2 * 1024 * 1024, 0)});
    qvMemoryMediaStream bigStream(big.data(), big.size());
    info.reset(parser.Parse(bigStream));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    // Allows the head block, the first tail block and 15 wider ones, together under 1 MiB of the 2
    // MiB file. Without such a bound a file with no usable page would be read back to its start.
    EXPECT_LE(bigStream.GetBytesRead(), 2 * 16384u + 15 * 65536u);
}

TEST(OGGParserTest, DamagedPagesGiveNullOrAPartialRecord) {
    // A page claiming 255 segments of 255 bytes in a file of a few hundred bytes.
    PageForm form;
    // The lacing claims 255 * 255 = 65025 bytes of payload, while the identification header is all
    // that follows. The packet at its start can still be read.
    form.mLacing = Bytes(255, 255);
    form.mPayload = VorbisId(2, 44100);
    Bytes file = Page(form);
    qvMemoryMediaStream stream(file.data(), file.size());
    OGGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "VORBIS");
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    // The limit hangs on the size of the file and not on the size the page claims.
    EXPECT_LE(stream.GetBytesRead(), 2 * file.size());

    // Too short for a page, not Ogg at all, and empty: each gives null and not an empty record.
    EXPECT_EQ(ParseOgg(Bytes{'O', 'g', 'g', 'S'}), nullptr);
    EXPECT_EQ(ParseOgg(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}), nullptr);
    EXPECT_EQ(ParseOgg(Bytes()), nullptr);
    // An identification header shorter than its fields: the codec is known
    // from the signature, its values are not.
    Stream s(1);
    info = ParseOgg(s.Page({Bytes{1, 'v', 'o', 'r', 'b', 'i', 's', 0}}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "VORBIS");
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
}

TEST(OGGParserTest, FailedReadsKeepWhatWasRead) {
    // 100 KiB of audio pages: the head block holds the headers, the tail read fails.
    Stream s(1);
    std::vector<Bytes> parts = {s.Page({VorbisId(2, 44100)}),
                                s.Page({VorbisComment({"TITLE=Head"}), VorbisSetup()})};
    for (int i = 1; i <= 25; ++i) parts.push_back(s.Page({Bytes(4000, 7)}, uint64_t(44100) * i));
    Bytes file = Cat(parts);
    // The limit lies between the two blocks that are read: the head's 16 KiB end well below 50000,
    // and the tail of this file of some 101000 bytes starts well above it.
    FailingStream tailFails(file, 50000);
    OGGParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(tailFails));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Head");
    // The failed tail read costs the duration and nothing else; the title from the head block
    // stays.
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    // Every read fails: nothing is known.
    FailingStream allFail(file, 0);
    info.reset(parser.Parse(allFail));
    EXPECT_EQ(info, nullptr);
}

TEST(OGGParserTest, BuilderPagesCarryTheChecksumMuxersWrite) {
    // The first page of a real file, its checksum field zeroed, checksums to
    // the stored value.
    Bytes bytes = ReadDataFile("ogg/vorbis_oggenc.ogg");
    ASSERT_GT(bytes.size(), 27u);
    // A page is its 27 fixed bytes, the lacing table whose length is byte 26, and the payload,
    // whose size is the sum of the lacing values.
    size_t size = 27 + bytes[26];
    for (size_t i = 0; i < bytes[26]; ++i) size += bytes[27 + i];
    Bytes page(bytes.begin(), bytes.begin() + size);
    // The checksum is stored little-endian in bytes 22 to 25. The top byte is widened first, as a
    // shift by 24 could run into the sign bit of an int.
    uint32_t stored = page[22] | (page[23] << 8) | (page[24] << 16) | (uint32_t(page[25]) << 24);
    // The checksum is taken over the page with its own field at zero, so the field has to be
    // cleared after the stored value is saved and before Crc runs.
    std::fill(page.begin() + 22, page.begin() + 26, 0);
    EXPECT_EQ(Crc(page), stored);
}

TEST(OGGParserTest, HeaderPagesAreCapped) {
    // 256 header pages are walked; a codec header after them is not reached.
    for (int skeletonPages : {255, 256}) {
        SCOPED_TRACE(skeletonPages);
        Stream skeleton(1), audio(2);
        std::vector<Bytes> parts;
        for (int i = 0; i < skeletonPages; ++i) parts.push_back(skeleton.Page({Fisbone(2)}));
        parts.push_back(audio.Page({VorbisId(2, 44100)}));
        auto info = ParseOgg(Cat(parts));
        // Behind 255 Skeleton pages the Vorbis header is page 256 and still counts. Behind 256 it
        // is page 257, no codec is found and the result is null.
        EXPECT_EQ(info != nullptr, skeletonPages == 255);
    }
}

TEST(OGGParserTest, EveryTruncationIsHandled) {
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("ogg"))) {
        std::string name = entry.path().filename().string();
        // Whatever else lies in this directory must parse as a whole file below, so a new helper
        // file of another kind has to be left out here too.
        if (name == "make.sh" || entry.path().extension() == ".jpg") continue;
        SCOPED_TRACE(name);
        Bytes bytes = ReadDataFile("ogg/" + name);
        auto whole = ParseOgg(bytes);
        ASSERT_NE(whole, nullptr);
        uint32 duration = whole->GetUInt32(kqvInfo_Duration, 0);
        // Each length from 0 up is parsed on a copy of its own, so the time grows with the square
        // of the file size. Samples in this directory should stay small.
        for (size_t length = 0; length < bytes.size(); ++length) {
            Bytes prefix(bytes.begin(), bytes.begin() + length);
            auto info = ParseOgg(prefix);
            if (!info) continue;
            // Losing the end can take away the last granule positions but not add any, so a prefix
            // may report less than the whole file and not more.
            EXPECT_LE(info->GetUInt32(kqvInfo_Duration, 0), duration) << length;
            if (info->HasPicture()) {
                // The location must lie inside the prefix, since whoever serves the cover reads
                // the file at exactly this place.
                EXPECT_LE(info->mPictureOffset + info->mPictureSize, length) << length;
            }
        }
    }
}

TEST(OGGParserTest, RegistryExtensionsProbeAndSniffing) {
    // The last entry shows that the lookup doesn't depend on case.
    for (const char* extension : {"ogg", "oga", "ogv", "ogx", "opus", "spx", "OGG"})
        EXPECT_STREQ(qvParserRegistry_TypeForExtension(extension), "OGG") << extension;
    const qvParserEntry* entry = qvParserRegistry_Find("OGG");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mProbe, &OGGParser::Probe);
    EXPECT_FALSE(entry->mfWeakSignature);
    Bytes head = ReadDataFile("ogg/opus_gst.opus");
    EXPECT_EQ(OGGParser::Probe(qvByteCursor(head.data(), head.size()), head.size()), kqvProbe_Yes);
    // Three bytes can't hold the four of "OggS", so the probe has to say no without reading a
    // fourth.
    EXPECT_EQ(OGGParser::Probe(qvByteCursor(head.data(), 3), 3), kqvProbe_No);
    Bytes flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
    // Native FLAC begins with its own signature and isn't claimed here, although FLAC inside Ogg
    // is.
    EXPECT_EQ(OGGParser::Probe(qvByteCursor(flac.data(), flac.size()), 8), kqvProbe_No);

    qvMemoryMediaStream stream(head.data(), head.size());
    qvParseRequest request;
    // With no extension to go by, the type can only come from the stream's content.
    request.mPath = "no-extension";
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    // The result carries a plain pointer that the caller has to delete, so it is taken over at
    // once, before a check can leave the test.
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(result.mType, "OGG");
}

namespace {

// mRate is used for Vorbis links and mPreSkip for Opus links; the other one is ignored and set to
// 0 in the tests.
struct LinkForm {
    uint32_t mSerial;
    bool mfOpus;
    uint32_t mRate;     // Vorbis
    uint32_t mPreSkip;  // Opus
    uint64_t mSamples;  // the last granule position
    int mPages;         // audio pages of 4000 bytes
    bool mfFirstPageFlag = true;
};

// One link: its headers, then audio pages whose granules grow to mSamples,
// the last flagged as the stream's end.
Bytes Link(const LinkForm& aForm) {
    Stream s(aForm.mSerial);
    std::vector<Bytes> parts;
    if (aForm.mfOpus) {
        parts.push_back(s.Page({OpusHead(1, aForm.mPreSkip)}));
        parts.push_back(s.Page({OpusTags({})}));
    } else {
        parts.push_back(s.Page({VorbisId(1, aForm.mRate)}));
        parts.push_back(s.Page({VorbisComment({}), VorbisSetup()}));
    }
    if (!aForm.mfFirstPageFlag) parts[0][5] = 0;  // header type; the CRC is not checked here
    // The granule positions grow evenly, and the last page gets exactly mSamples because i equals
    // mPages there. That page alone has the end flag.
    for (int i = 1; i <= aForm.mPages; ++i)
        parts.push_back(s.Page({Bytes(4000, static_cast<uint8_t>(i))},
                               aForm.mSamples * i / aForm.mPages,
                               i == aForm.mPages ? kLastPage : 0));
    return Cat(parts);
}

}  // namespace

TEST(OGGParserTest, ChainedLinksAreSummed) {
    // Each link has its own serial number, by which the pages of one can be told from those of the
    // next.
    LinkForm vorbis44 = {1, false, 44100, 0, 44100 * 2, 60};
    LinkForm vorbis8 = {2, false, 8000, 0, 8000 * 3 + 4, 90};
    LinkForm opus = {3, true, 0, 312, 48000 + 312, 30};
    // The times are 88200 / 44100 = 2 s, 24004 / 8000 = 3.0005 s and (48312 - 312) / 48000 = 1 s.
    // Their sum of 6000.5 ms becomes 6001, so the rounding is done after adding. In the second
    // case 800 / 8000 adds 100 ms to the 2 s.
    struct Case {
        const char* mName;
        Bytes mFile;
        uint32 mSeconds, mMs;
    } cases[] = {
        // Each link's time from its own rate (and pre-skip): 2 + 3.0005 + 1.
        {"three links", Cat({Link(vorbis44), Link(vorbis8), Link(opus)}), 6, 6001},
        {"one short link after a long one",
         Cat({Link(vorbis44), Link({9, false, 8000, 0, 800, 1})}), 2, 2100},
        {"one link", Link(vorbis44), 2, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream stream(c.mFile.data(), c.mFile.size());
        OGGParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mSeconds);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        // A bisection per link, not a walk over every page.
        EXPECT_LE(stream.GetReadCount(), 40u);
    }
}

TEST(OGGParserTest, ChainWhoseNextLinkCannotBeFoundGivesNoDuration) {
    LinkForm second = {2, false, 8000, 0, 8000, 5};
    // Without the flag of a first page nothing marks where the second link begins. Its last
    // granule position alone would give a wrong total, so no duration is expected instead of a
    // partial one.
    second.mfFirstPageFlag = false;
    LogCapture log;
    auto info = ParseOgg(Cat({Link({1, false, 44100, 0, 44100, 5}), Link(second)}));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    EXPECT_TRUE(log.Contains("OGG: links of the chained file not found: no duration\n"));
}

TEST(OGGParserTest, RealChainedFiles) {
    // oggenc: 2 s at 22050 Hz then 4 s at 8000 Hz; opusenc: 1 s then 2 s.
    // MediaInfo gives the first link only (2000, 1007 ms).
    struct Case {
        const char* mFile;
        uint32 mSeconds, mMs;
    } cases[] = {{"chained_oggenc.ogg", 6, 6000}, {"chained_opusenc.opus", 3, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        auto info = ParseOgg(ReadDataFile(std::string("ogg/") + c.mFile));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mSeconds);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
    }
}

TEST(OGGParserTest, AlbumArtistSpellingsAndTheCompilationFlag) {
    // Three spellings lead to the same field, and the first comment that names it wins. Of the
    // values tried for the compilation flag, "1" sets it while "0" and "yes" read as 0.
    struct Case {
        std::vector<std::string> mComments;
        const char* mAlbumArtist;
        uint32 mCompilation;
    } cases[] = {
        {{"ALBUMARTIST=A", "COMPILATION=1"}, "A", 1},
        {{"Album Artist=A", "album_artist=B"}, "A", 0},
        {{"album_artist=B", "COMPILATION=0"}, "B", 0},
        {{"COMPILATION=yes"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mComments[0]);
        auto info = ParseOgg(VorbisFile(c.mComments));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AlbumArtist, ""), c.mAlbumArtist);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Compilation, 0), c.mCompilation);
    }
}

namespace {

// A Vorbis file whose comment packet is cut into pages of the given sizes
// (multiples of 255 but the last), with a page of another stream after the
// first; aPageOffsets gets where each comment page starts.
Bytes SpannedCommentFile(const Bytes& aPacket, const std::vector<size_t>& aCuts,
                         std::vector<size_t>& aPageOffsets, size_t& aValueAt,
                         bool afInterleave = true) {
    // The cuts must add up to less than the packet, as one more page takes what is left. The
    // packet has to contain a picture comment, or aValueAt means nothing.
    Stream s(1), other(2);
    std::vector<Bytes> parts = {s.Page({VorbisId(1, 8000)})};
    // Two positions run side by side: at counts in the packet, offset in the file. They drift
    // apart by the page headers and by the foreign page.
    size_t at = 0, offset = parts[0].size();
    aPageOffsets.clear();
    for (size_t i = 0; i <= aCuts.size(); ++i) {
        size_t end = i < aCuts.size() ? at + aCuts[i] : aPacket.size();
        Bytes piece(aPacket.begin() + at, aPacket.begin() + end);
        bool last = i == aCuts.size();
        // The last page holds the packet's end and the setup header, so its lacing closes the
        // packet. The pages before it leave it open and carry no granule position; the first of
        // them isn't marked as continued.
        Bytes page = last ? s.Page({piece, VorbisSetup()}, 0, kContinued)
                          : s.Page({piece}, kqvuint64_Max, i ? kContinued : 0, true);
        // Noted before offset moves on, so it is the start of the page's header and not of its
        // payload.
        aPageOffsets.push_back(offset);
        parts.push_back(page);
        offset += page.size();
        // The foreign page shows that the packet is followed by serial number and not simply into
        // the next page of the file.
        if (i == 0 && afInterleave) {
            parts.push_back(other.Page({Bytes(40, 9)}));
            offset += parts.back().size();
        }
        at = end;
    }
    parts.push_back(s.Page({Bytes(20, 1)}, 8000, kLastPage));
    aValueAt = Find(aPacket, "METADATA_BLOCK_PICTURE=") + 23;
    return Cat(parts);
}

}  // namespace

TEST(OGGParserTest, CoverAcrossPagesIsLocatedByItsFirstPage) {
    PictureForm form;
    form.mData = Bytes(3000, 0x5A);
    std::string picture = PictureComment(form);
    size_t text = picture.size() - 23;
    // The 3000-byte image makes a block of 3042 bytes and 4056 characters of base64, more than any
    // page here holds. In the second case the long title pushes the start of the text past the
    // first 510 bytes and so onto the second page.
    struct Case {
        const char* mName;
        std::string mTitle;
        std::vector<size_t> mCuts;
        size_t mValuePage;  // the comment page where the text starts
    } cases[] = {
        {"starts on the first page", "T", {510, 2550}, 0},
        {"starts on the second page", std::string(600, 't'), {510, 2550}, 1},
        {"three continuation pages", "T", {255, 1020, 1020}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Bytes packet = VorbisComment({"TITLE=" + c.mTitle, picture, "ARTIST=After"});
        std::vector<size_t> pages;
        size_t valueAt = 0;
        Bytes file = SpannedCommentFile(packet, c.mCuts, pages, valueAt);
        auto info = ParseOgg(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mCreator, "After");
        // Encoding 2 marks text broken up by page headers. The offset is then the start of the
        // page where the text begins, the data offset counts in that page's payload, and the size
        // is the length of the text without the headers between.
        EXPECT_EQ(info->mPictureEncoding, 2u);
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        EXPECT_EQ(info->mPictureSize, text);
        ASSERT_LT(c.mValuePage, pages.size());
        EXPECT_EQ(info->mPictureOffset, pages[c.mValuePage]);
        // The text's place in that page's payload: the packet bytes before
        // it, less those on earlier pages.
        size_t before = 0;
        for (size_t i = 0; i < c.mValuePage; ++i) before += c.mCuts[i];
        // Pages but the last hold full segments of 255 bytes, one lacing value each: 510 bytes
        // make 2, so the payload starts 27 + 2 = 29 bytes into the page. The 0 for the last page
        // isn't reached by these cases.
        size_t segments = c.mValuePage < c.mCuts.size() ? c.mCuts[c.mValuePage] / 255 : 0;
        EXPECT_EQ(info->mPictureDataOffset, valueAt - before);
        // Follows the recorded location by hand through the file and must land on the first
        // character of the text.
        EXPECT_EQ(file[pages[c.mValuePage] + 27 + segments + valueAt - before], picture[23]);
    }
}

// An 80 KB cover whose text runs onto a second page, a comment after it:
// the cover's pages are stepped over, and no block is read twice (the page
// headers that continue the packet do not push its first bytes out).
TEST(OGGParserTest, CoverAcrossPagesIsNotReadAndNoBlockTwice) {
    std::ifstream in(DataPath("ogg/big_cover_vorbiscomment.ogg"), std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 80000u);
    // Made here and not through ParseOgg, because the read counters are needed after the parse.
    qvMemoryMediaStream stream(file.data(), file.size());
    std::unique_ptr<qvMediaInfo> info(OGGParser(nullptr).Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mCreator, "After The Cover");
    EXPECT_EQ(info->mPictureSize, 81084u);
    // The first block, the continuation page, the comment after the cover
    // with the file's last bytes, and the tail's first block.
    EXPECT_LE(stream.GetReadCount(), 4u);
    // The text alone is 81084 bytes, nearly the whole file, so staying under half of it proves
    // that the cover was passed over.
    EXPECT_LT(stream.GetBytesRead(), file.size() / 2);
}

TEST(OGGParserTest, CoverAcrossPagesThatEndEarlyOrRunPastTheCap) {
    PictureForm form;
    form.mData = Bytes(3000, 0x5A);
    Bytes packet = VorbisComment({PictureComment(form)});
    std::vector<size_t> pages;
    size_t valueAt = 0;
    // The packet's second page does not say it continues one.
    Bytes file = SpannedCommentFile(packet, {510, 2550}, pages, valueAt, false);
    // Byte 5 of a page is its header type. Cleared, it breaks the packet after its first page, and
    // a cover whose text is incomplete must not be recorded.
    file[pages[1] + 5] = 0;
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->HasPicture());
    // More pages than are followed: 65 pages of 255 bytes.
    form.mData = Bytes(13000, 0x5A);
    // This image makes 17392 characters of base64. The 65 cuts take 16575 bytes of the packet, so
    // its end lies on a 66th comment page.
    packet = VorbisComment({PictureComment(form)});
    info = ParseOgg(SpannedCommentFile(packet, std::vector<size_t>(65, 255), pages, valueAt));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->HasPicture());
}

TEST(OGGParserTest, OpusTagsAcrossPagesLocateTheCover) {
    PictureForm form;
    form.mData = Bytes(2000, 0x5A);
    Bytes packet = OpusTags({"TITLE=Opus", PictureComment(form)});
    // Guards the split below: 765 is three full segments of 255, which leaves the packet open at
    // the end of the first page.
    ASSERT_GT(packet.size(), 765u);
    Stream s(5);
    Bytes head = s.Page({OpusHead(1, 312)});
    Bytes first = s.Page({Bytes(packet.begin(), packet.begin() + 765)}, kqvuint64_Max, 0, true);
    Bytes rest = s.Page({Bytes(packet.begin() + 765, packet.end())}, 0, kContinued);
    Bytes file = Cat({head, first, rest, s.Page({Bytes(20, 1)}, 48000 + 312, kLastPage)});
    auto info = ParseOgg(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Opus");
    EXPECT_EQ(info->mPictureEncoding, 2u);
    EXPECT_EQ(info->mPictureOffset, head.size());
    // The first page's payload starts with the packet's first byte, so the place in the packet is
    // also the place in the payload.
    EXPECT_EQ(info->mPictureDataOffset, Find(packet, "METADATA_BLOCK_PICTURE=") + 23);
    EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), 1000u);
}
