/*
 * Checks FLACParser on sample files and on FLAC files built block by block, including damaged
 * ones. A parse walks the metadata blocks after the "fLaC" signature, takes the audio format from
 * STREAMINFO, tags from the comment block and the position of a front cover, and gives no record
 * when STREAMINFO is unusable. The tests compare picture offsets with the place where the image
 * bytes really lie in the file, and put a title after a doubtful block to see whether the walk got
 * past it. The last tests cover ID3 tags in front of the signature, probing and the parser
 * registry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "containers/flac/FLACParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FlacBuilder.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

using flac::Bytes;

namespace {

// Each call uses a new parser, so nothing carries over between cases. With afReportSize false the
// parser is not told the stream's size.
std::unique_ptr<qvMediaInfo> ParseFlac(const Bytes& aBytes, bool afReportSize = true) {
    FLACParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// A stream of a given size: the bytes given, then zeros.
class SparseStream : public qvMediaParserStream {
  public:
    SparseStream(const Bytes& aHead, qvuint64 aSize) : mHead(aHead), mSize(aSize) {}
    qvuint64 GetMediaSize() override { return mSize; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        // Testing the offset first keeps mSize - aOffset from wrapping below zero. A read at or
        // past the end succeeds with a count of 0, so the end shows in *aRead and not in the
        // return value.
        qvuint64 count = aOffset >= mSize ? 0 : std::min<qvuint64>(aCount, mSize - aOffset);
        uint8* out = static_cast<uint8*>(aBuffer);
        for (qvuint64 i = 0; i < count; ++i)
            out[i] = aOffset + i < mHead.size() ? mHead[aOffset + i] : 0;
        *aRead = static_cast<uint32>(count);
        return true;
    }

  private:
    Bytes mHead;
    // May be far larger than mHead, which lets a test claim a 30 MB file without allocating it.
    qvuint64 mSize;
};

// Gives the offset of the first match, or npos. The needle must therefore not occur earlier in the
// file, which is why the covers are filled with bytes that do not repeat elsewhere in such runs.
size_t Find(const Bytes& aHaystack, const Bytes& aNeedle) {
    auto at = std::search(aHaystack.begin(), aHaystack.end(), aNeedle.begin(), aNeedle.end());
    return at == aHaystack.end() ? std::string::npos : static_cast<size_t>(at - aHaystack.begin());
}

// Picture type 3 is a front cover, and the tests pass 4 for a back cover. The data is one byte
// repeated, which makes it easy to locate with Find.
ogg::PictureForm Cover(const std::string& aMime, size_t aSize, uint8_t aFill, uint32_t aType = 3) {
    ogg::PictureForm form;
    form.mType = aType;
    form.mMime = aMime;
    form.mDescription = "desc";
    form.mData = Bytes(aSize, aFill);
    return form;
}

}  // namespace

TEST(FLACParserTest, ProtocolInfo) {
    FLACParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "audio/x-flac");
}

TEST(FLACParserTest, RealFileTagsAndFrontCoverFrameTheImage) {
    Bytes cover = ReadDataFile("flac/cover.jpg");
    ASSERT_FALSE(cover.empty());
    for (const char* name : {"cd_flac.flac", "cd_ffmpeg.flac", "hd_flac.flac"}) {
        SCOPED_TRACE(name);
        Bytes bytes = ReadDataFile(std::string("flac/") + name);
        auto info = ParseFlac(bytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        // Size and range are asserted before the slice below, since a wrong offset would otherwise
        // build iterators outside the buffer.
        ASSERT_EQ(info->mPictureSize, cover.size());
        ASSERT_LE(info->mPictureOffset + info->mPictureSize, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + info->mPictureOffset,
                        bytes.begin() + info->mPictureOffset + cover.size()),
                  cover);
        // An encoding of 0 means that the offset points at raw image bytes, not at base64 text.
        EXPECT_EQ(info->mPictureEncoding, 0u);
    }
    // cd_flac.flac holds a PNG back cover before the JPEG front cover.
    auto info = ParseFlac(ReadDataFile("flac/cd_flac.flac"));
    EXPECT_EQ(info->mCreator, "Flac Artist");
    EXPECT_EQ(info->mAlbum, "Flac Album");
    EXPECT_EQ(info->mGenre, "Folk");
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012;05;01;");
    EXPECT_EQ(info->GetTrackNumber(), 3);
    EXPECT_EQ(info->GetDiscNumber(), 1);
}

TEST(FLACParserTest, StreamInfoDurationAndEstimatedBitRate) {
    // 10584000 samples at 44100 Hz: 240 s; 30000000 bytes with the metadata
    // ending at 8192: (30000000 - 8192) * 8 / 240.
    Bytes head = flac::File({flac::StreamInfo(44100, 2, 16, 10584000),
                             flac::Block(flac::kPadding, Bytes(8192 - 42 - 4), true)});
    // The first 42 bytes are the signature (4), a block header (4) and STREAMINFO (34). The
    // padding block adds its own 4-byte header and 8146 bytes, which brings the metadata to 8192.
    ASSERT_EQ(head.size(), 8192u);
    SparseStream stream(head, 30000000);
    FLACParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 240u);
    // 29991808 * 8 / 240 is 999726.9, and the fraction is dropped.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 999726u);
    // The estimate must come from sizes alone: no audio byte is read.
    EXPECT_LE(stream.GetBytesRead(), 8192u);

    // Duration is rounded to whole seconds: 22050 / 44100 is 0.5 and gives 1, while 22049 gives 0.
    // A duration of 0 is still stored, but it allows no bit rate, as that would divide by zero. At
    // a rate of 1 the largest 36-bit count is too many seconds for 32 bits, so the value is held
    // at 0xFFFFFFFF. A sampling rate of 0 leaves no duration key at all.
    struct Case {
        const char* mName;
        uint32 mRate;
        uint64_t mSamples;
        bool mfDuration;
        uint32 mDuration;
        bool mfBitRate;
    } cases[] = {
        {"half a second rounds up", 44100, 22050, true, 1, true},
        {"just under half a second", 44100, 22049, true, 0, false},
        {"unknown total samples", 44100, 0, true, 0, false},
        {"36-bit sample count", 1, 0xFFFFFFFFFull, true, 0xFFFFFFFFu, true},
        {"sampling rate of 0", 0, 1000, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Bytes file = flac::File({flac::StreamInfo(c.mRate, 1, 8, c.mSamples, true)});
        // These 1000 bytes stand for the audio that the bit rate estimate measures.
        file.resize(file.size() + 1000, 0xAA);
        info = ParseFlac(file);
        ASSERT_NE(info, nullptr);
        // The default of 99 tells a stored rate of 0 from a missing key.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 99), c.mRate);
        EXPECT_EQ(info->Has(kqvInfo_Duration), c.mfDuration);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mDuration);
        EXPECT_EQ(info->Has(kqvInfo_AudioEstimatedBitRate), c.mfBitRate);
    }
    // A STREAMINFO of zeros: a rate of 0, one channel of one bit, no duration.
    info = ParseFlac(flac::File({flac::Block(flac::kStreamInfo, Bytes(34), true)}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 99), 0u);
    // STREAMINFO stores channels and bits per sample minus one, so zero fields read as 1.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 1u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 1u);
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    // The stream's size unknown: no estimate.
    info = ParseFlac(flac::File({flac::StreamInfo(8000, 1, 8, 80000, true), Bytes(100, 1)}), false);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_AudioEstimatedBitRate));
}

TEST(FLACParserTest, WithoutAStreamInfoThereIsNoRecord) {
    // STREAMINFO must be exactly 34 bytes, hence the cases one byte either side. In the cut case
    // the header promises 34 bytes and only 2 follow. In the type 127 case a valid STREAMINFO is
    // present, but the walk has already ended before it.
    struct Case {
        const char* mName;
        Bytes mFile;
    } cases[] = {
        {"padding only", flac::File({flac::Block(flac::kPadding, Bytes(10), true)})},
        {"STREAMINFO of 33 bytes", flac::File({flac::Block(flac::kStreamInfo, Bytes(33), true)})},
        {"STREAMINFO of 35 bytes", flac::File({flac::Block(flac::kStreamInfo, Bytes(35), true)})},
        {"STREAMINFO cut", Bytes{'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 1, 2}},
        {"signature only", Bytes{'f', 'L', 'a', 'C'}},
        {"no signature", Bytes{'f', 'L', 'a', 'c', 0x80, 0, 0, 0}},
        {"block type 127 first",
         flac::File({flac::Block(127, Bytes(4)), flac::StreamInfo(44100, 2, 16, 1, true)})},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParseFlac(c.mFile), nullptr);
    }
}

TEST(FLACParserTest, BlockWalkOverEveryKind) {
    ogg::PictureForm front = Cover("image/jpeg", 50, 0xD8);
    Bytes file = flac::File({
        flac::StreamInfo(48000, 2, 24, 48000 * 10),
        flac::Block(flac::kApplication, Bytes{'a', 'b', 'c', 'd', 1, 2, 3}),
        flac::Block(flac::kSeekTable, Bytes(36, 0)),
        flac::Block(flac::kCueSheet, Bytes(100, 0x11)),
        flac::Block(flac::kPadding, Bytes(300)),
        flac::Comments({"TITLE=Every kind", "TRACKNUMBER=3/10", "ARTIST=A"}),
        flac::Picture(front, true),
        // After the last block: not read as metadata.
        flac::Comments({"ALBUM=After the last"}),
    });
    auto info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 24u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 10u);
    EXPECT_EQ(info->mTitle, "Every kind");
    EXPECT_EQ(info->mCreator, "A");
    // Only the number before the slash of "3/10" is the track number.
    EXPECT_EQ(info->GetTrackNumber(), 3);
    EXPECT_EQ(info->mAlbum, "");
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    EXPECT_EQ(info->mPictureOffset, Find(file, front.mData));
    EXPECT_EQ(info->mPictureSize, 50u);
    // The audio starts after the picture block; the comment block after it
    // counts as audio bytes.
    size_t audioStart = file.size() - flac::Comments({"ALBUM=After the last"}).size();
    // audioStart is found by taking the trailing comment block's size off the file's end. The 10
    // is the duration in seconds.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0),
              (file.size() - audioStart) * 8 / 10);

    // A missing last-block flag: the first audio frame's sync reads as block
    // type 127, which ends the walk.
    Bytes open =
        flac::File({flac::StreamInfo(44100, 2, 16, 44100 * 2), flac::Comments({"TITLE=Open"})});
    // The top bit of a block header's first byte is the last-block flag and the other seven are
    // the type, so 0xFF reads as type 127. What was gathered before it is kept.
    open.insert(open.end(), {0xFF, 0xF8, 0x69, 0x08, 0x00, 0x00, 0x12, 0x34});
    info = ParseFlac(open);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Open");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 2u);

    // A block type of 127 ends the walk: the comments after it are not read.
    info = ParseFlac(flac::File({flac::StreamInfo(44100, 2, 16, 1), flac::Block(127, Bytes(8)),
                                 flac::Comments({"TITLE=Unread"}, true)}));
    // The record itself survives, because STREAMINFO came before the block that ended the walk.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "");
}

TEST(FLACParserTest, FrontCoverChoice) {
    ogg::PictureForm png = Cover("image/png", 40, 0x89);
    ogg::PictureForm jpeg = Cover("image/jpeg", 30, 0xD8);
    ogg::PictureForm bigJpeg = Cover("image/jpeg", 60, 0xD9);
    // A JPEG wins over a PNG in either order, and the larger of two JPEGs wins in either order.
    // Back covers and GIFs are not taken, so the 90-byte back cover does not beat the 30-byte
    // front one.
    struct Case {
        const char* mName;
        std::vector<ogg::PictureForm> mPictures;
        int mWinner;  // index, or -1
    } cases[] = {
        {"PNG then JPEG", {png, jpeg}, 1},
        {"JPEG then PNG", {jpeg, png}, 0},
        {"the larger JPEG first", {bigJpeg, jpeg}, 0},
        {"the larger JPEG last", {jpeg, bigJpeg}, 1},
        {"a back cover", {Cover("image/jpeg", 30, 1, 4)}, -1},
        {"a GIF", {Cover("image/gif", 30, 1)}, -1},
        {"a back cover before the front", {Cover("image/jpeg", 90, 1, 4), jpeg}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<Bytes> blocks = {flac::StreamInfo(44100, 2, 16, 1)};
        for (const ogg::PictureForm& picture : c.mPictures)
            blocks.push_back(flac::Picture(picture));
        // The title comes after the pictures, so finding it shows that the walk went on past each
        // of them, chosen or not.
        blocks.push_back(flac::Comments({"TITLE=After"}, true));
        Bytes file = flac::File(blocks);
        auto info = ParseFlac(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mTitle, "After");
        if (c.mWinner < 0) {
            EXPECT_FALSE(info->HasPicture());
            EXPECT_EQ(info->mPictureMimeType, "");
            continue;
        }
        const ogg::PictureForm& winner = c.mPictures[c.mWinner];
        EXPECT_EQ(info->mPictureMimeType, winner.mMime);
        EXPECT_EQ(info->mPictureOffset, Find(file, winner.mData));
        EXPECT_EQ(info->mPictureSize, winner.mData.size());
    }

    // A JPEG PICTURE block after a PNG in the comments: the record then
    // points at raw image bytes, no longer at base64 text.
    ogg::PictureForm inComment = Cover("image/png", 20, 0x89);
    Bytes file = flac::File(
        {flac::StreamInfo(44100, 2, 16, 1),
         flac::Comments({"METADATA_BLOCK_PICTURE=" + ogg::Base64(ogg::PictureBlock(inComment))}),
         flac::Picture(jpeg, true)});
    auto info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    EXPECT_EQ(info->mPictureOffset, Find(file, jpeg.mData));
    EXPECT_EQ(info->mPictureEncoding, 0u);
    // Both fields must be 0 again here, or a reader would treat the JPEG's raw bytes as part of
    // the earlier comment's text.
    EXPECT_EQ(info->mPictureDataOffset, 0u);

    // A description longer than one read block.
    ogg::PictureForm described = jpeg;
    described.mDescription = std::string(6000, 'd');
    file = flac::File({flac::StreamInfo(44100, 2, 16, 1), flac::Picture(described, true)});
    info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    // The image lies behind all 6000 bytes of description, so the offset must count the full text
    // even though it spans several reads.
    EXPECT_EQ(info->mPictureOffset, Find(file, jpeg.mData));
    EXPECT_EQ(info->mPictureSize, 30u);
}

TEST(FLACParserTest, PictureFieldsThatDoNotAddUpKeepTheWalkAligned) {
    // Each damaged PICTURE is followed by a VORBIS_COMMENT that must still be
    // read: the walk goes on at the block's declared end.
    ogg::PictureForm base = Cover("image/jpeg", 30, 0xD8);
    // The size of the whole block. Used as a MIME length it must overrun, because the type and the
    // length field already take 8 bytes before the MIME text.
    size_t rest = ogg::PictureBlock(base).size();
    // Works on a copy of base, so each case has just one wrong length while the block's own
    // declared size stays right.
    auto with = [&](auto aChange) {
        ogg::PictureForm form = base;
        aChange(form);
        return form;
    };
    // For the description case, 4 bytes of text, 16 of image dimensions, 4 of data length and 30
    // of data reach exactly the end of the block; 10 more go past it. The lengths of all ones
    // would wrap if added to an offset in 32 bits. A data length of 31 is one more than the 30
    // bytes present.
    struct Case {
        const char* mName;
        ogg::PictureForm mForm;
    } cases[] = {
        {"MIME past the block", with([&](ogg::PictureForm& s) { s.mMimeLength = rest; })},
        {"MIME length of all ones", with([](ogg::PictureForm& s) { s.mMimeLength = 0xFFFFFFFF; })},
        {"description past the block, inside the file",
         with([&](ogg::PictureForm& s) { s.mDescriptionLength = 4 + 16 + 4 + 30 + 10; })},
        {"description length of all ones",
         with([](ogg::PictureForm& s) { s.mDescriptionLength = 0xFFFFFFFF; })},
        {"data one byte past the block", with([](ogg::PictureForm& s) { s.mDataLength = 31; })},
        {"data length of all ones", with([](ogg::PictureForm& s) { s.mDataLength = 0xFFFFFFFF; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The comment block and 200 filler bytes keep the moderate overruns inside the file, so a
        // check against the file's size alone would not catch them.
        Bytes file = flac::File({flac::StreamInfo(44100, 2, 16, 1), flac::Picture(c.mForm),
                                 flac::Comments({"TITLE=Still read"}, true), Bytes(200, 0x33)});
        auto info = ParseFlac(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mTitle, "Still read");
        EXPECT_FALSE(info->HasPicture());
    }
    // Data that ends exactly with the block is recorded.
    Bytes file = flac::File({flac::StreamInfo(44100, 2, 16, 1), flac::Picture(base, true)});
    auto info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mPictureSize, 30u);
    // The boundary case: the image's last byte is also the last byte of the block and of the file.
    EXPECT_EQ(info->mPictureOffset + 30, file.size());
    // A PICTURE block shorter than its picture type.
    file = flac::File({flac::StreamInfo(44100, 2, 16, 1), flac::Block(flac::kPicture, Bytes{0, 0}),
                       flac::Comments({"TITLE=Short"}, true)});
    info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    // Two bytes cannot hold the 4-byte picture type, so the picture is given up, but the walk
    // still resumes at the block's end.
    EXPECT_EQ(info->mTitle, "Short");
}

TEST(FLACParserTest, BlocksPastTheFileEndTheWalk) {
    // The padding block holds 10 bytes but declares 1048576, so the next block would start far
    // beyond the file. The title behind those 10 bytes must not be found by scanning.
    Bytes file = flac::File({flac::StreamInfo(44100, 2, 16, 44100),
                             flac::Block(flac::kPadding, Bytes(10), false, 1 << 20),
                             flac::Comments({"TITLE=Unreached"}, true)});
    // Uses the stream directly, not ParseFlac, because the bytes read are checked afterwards.
    qvMemoryMediaStream stream(file.data(), file.size());
    FLACParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "");
    EXPECT_LE(stream.GetBytesRead(), file.size());

    // A comment block claiming more than the file: the comments there are read.
    Bytes comments =
        flac::Block(flac::kVorbisComment, ogg::CommentList({"TITLE=Inside"}), false, 0xFFFFFF);
    // 0xFFFFFF is the largest length that the 24-bit header field can hold. The comment list
    // itself is complete, so its title can be used.
    info = ParseFlac(flac::File({flac::StreamInfo(44100, 2, 16, 44100), comments}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Inside");
    // A picture block claiming more than the file is not recorded.
    Bytes picture =
        flac::Block(flac::kPicture, ogg::PictureBlock(Cover("image/jpeg", 10, 1)), false, 0xFFFFFF);
    info = ParseFlac(flac::File({flac::StreamInfo(44100, 2, 16, 44100), picture}));
    ASSERT_NE(info, nullptr);
    // The picture's own fields agree with each other here and its 10 bytes are in the file; the
    // block's declared end is what rules it out. Comments under the same false length are
    // accepted, as shown above.
    EXPECT_FALSE(info->HasPicture());
}

TEST(FLACParserTest, BlockCountIsCapped) {
    // 4096 blocks are walked: a STREAMINFO after 4095 empty ones is read, one
    // after 4096 is not.
    for (int padding : {4095, 4096}) {
        SCOPED_TRACE(padding);
        // Empty padding blocks are bare 4-byte headers, so the count grows while the file stays
        // small.
        std::vector<Bytes> blocks(padding, flac::Block(flac::kPadding, Bytes()));
        blocks.push_back(flac::StreamInfo(44100, 2, 16, 44100, true));
        auto info = ParseFlac(flac::File(blocks));
        // With 4095 in front, STREAMINFO is block 4096 and is still read. With 4096 it is block
        // 4097, and without it there is no record.
        EXPECT_EQ(info != nullptr, padding == 4095);
    }
}

// A tag in front of "fLaC": the stream starts at the tag's end, and the tag
// fills only the fields the stream's own blocks left empty.
TEST(FLACParserTest, Id3FrontedFile) {
    Bytes flacFile = flac::File(
        {flac::StreamInfo(44100, 2, 16, 44100), flac::Comments({"TITLE=Comment Title"}, true)});
    auto tagged = [&](const Bytes& aTag) {
        Bytes bytes = aTag;
        bytes.insert(bytes.end(), flacFile.begin(), flacFile.end());
        return bytes;
    };
    // The title is in both the tag and the comments, the artist only in the tag. This separates
    // the field that must be kept from the one that must be filled.
    Bytes tag = Id3Builder(3).Text("TIT2", "Tag Title").Text("TPE1", "Tag Artist").Build();
    Bytes file = tagged(tag);
    auto info = ParseFlac(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Comment Title");
    EXPECT_EQ(info->mCreator, "Tag Artist");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 1u);
    EXPECT_EQ(FLACParser::Probe(qvByteCursor(file.data(), file.size()), file.size()), kqvProbe_Yes);

    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        qvProbeScore mProbe;
    };
    // The 0x10 flag announces a footer. In ID3v2.4 the footer's 10 bytes are not counted in the
    // tag's size, so the parser has to skip them in addition to the header and the frames.
    Bytes footer = Id3Builder(4, 0x10).Text("TIT2", "T").Build();
    Bytes footerBytes = footer;
    footerBytes.insert(footerBytes.end(), {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0});
    // The size field says 10, which with the 10-byte header makes the 20 bytes that the resize
    // fills with zeros.
    Bytes empty = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10};
    empty.resize(20, 0);
    // The tag size is stored with 7 bits per byte, so 0x7F 0x7F means 127 * 128 + 127 = 16383
    // bytes, far more than the file has. The last case drops the tag's final byte, so its declared
    // end falls on the "L" of "fLaC" and no signature is found there. A signature within the tag
    // does not count as the start of the stream.
    const Case cases[] = {
        {"empty tag of padding", tagged(empty), true, kqvProbe_Yes},
        {"ID3v2.4 footer after the frames", tagged(footerBytes), true, kqvProbe_Yes},
        {"no fLaC after the tag", tag, false, kqvProbe_No},
        {"tag runs past the file", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F}, false,
         kqvProbe_No},
        {"fLaC inside the tag, not after it",
         tagged(Id3Builder(3).Raw({'f', 'L', 'a', 'C'}).Padding(4).Build()), true, kqvProbe_Yes},
        {"an MP3 frame after the tag", tagged(Bytes(tag.begin(), tag.end() - 1)), false,
         kqvProbe_No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Parse and probe are given the same bytes, because a probe that says yes to a file the
        // parser turns down would pick the wrong parser.
        EXPECT_EQ(ParseFlac(c.mFile) != nullptr, c.mfRecord);
        EXPECT_EQ(FLACParser::Probe(qvByteCursor(c.mFile.data(), c.mFile.size()), c.mFile.size()),
                  c.mProbe);
    }
    // A tag longer than the head of a file of unknown size: only a parse can tell.
    Bytes longTag{'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F};
    // A size of 0 means unknown. The same ten bytes gave a firm no above, when the size showed
    // that the tag could not fit.
    EXPECT_EQ(FLACParser::Probe(qvByteCursor(longTag.data(), longTag.size()), 0), kqvProbe_Maybe);
}

TEST(FLACParserTest, RegistryExtensionsAndSniffing) {
    // Lookup accepts the extension with or without its dot and in either case.
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("flac"), "FLAC");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension(".FLAC"), "FLAC");
    const qvParserEntry* entry = qvParserRegistry_Find("FLAC");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mProbe, &FLACParser::Probe);
    EXPECT_FALSE(entry->mfWeakSignature);

    Bytes bytes = ReadDataFile("flac/hd_sox.flac");
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvParseRequest request;
    // A path without an extension leaves only the content to identify the type by.
    request.mPath = "no-extension";
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    // The result carries a raw pointer, and the test takes ownership of it here.
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(result.mType, "FLAC");
}
