/*
 * Parses Matroska files, either loaded samples or byte strings built from EBML pieces, and checks
 * the media record that comes back. The builders nest: blocks go into clusters, track entries,
 * tags and attachments into their masters, and MkvFile puts an EBML header and a Segment around
 * them for ParseMkv to run through a fresh parser. Tests that count reads or go through the
 * registry make their own stream instead. The DLNA rules are also tested without a file, by
 * handing AdjustDLNAInfo a filled record. Expected offsets, times and log lines are worked out
 * from the built bytes, so a change to a builder can shift them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "containers/matroska/MKVParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/EbmlBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

using namespace ebml;

namespace {

// Passing false for afReportSize hides the stream's length from the parser, which then has to
// manage without knowing where the file ends. The result is null when the bytes are not accepted,
// so callers check it before use.
std::unique_ptr<qvMediaInfo> ParseMkv(const Bytes& aBytes, bool afReportSize = true) {
    MKVParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// The children keep the order given. Tests that compute offsets from the end of the file rely on
// the last child also being the last bytes.
Bytes MkvFile(const std::vector<Bytes>& aSegmentChildren) {
    return Cat({EbmlHeader(), SegmentOf(aSegmentChildren)});
}

// An AVC decoder configuration record holding one SPS with the given
// profile and level.
Bytes AvcConfig(uint8_t aProfile, uint8_t aLevel) {
    // Profile and level each appear twice: in the record's own header and again inside the SPS
    // after its 0x67 NAL byte. The 0xE1 announces one SPS and 0x00 0x04 its length, which makes 12
    // bytes in total. The damaged variants in the CodecPrivate test change this layout one detail
    // at a time.
    return Bytes{0x01, aProfile, 0x00, aLevel,   0xFF, 0xE1,
                 0x00, 0x04,     0x67, aProfile, 0x00, aLevel};
}

// Track type 1 is video. The picture size comes from the Video master and not from the
// configuration record, so it stays readable when aConfig is damaged or empty.
Bytes AvcTrack(const Bytes& aConfig) {
    return TrackEntry(1, "V_MPEG4/ISO/AVC",
                      {Element(kCodecPrivate, aConfig),
                       Master(kVideo, {UInt(kPixelWidth, 1280), UInt(kPixelHeight, 720)})});
}

// Track type 2 is audio. The 48000 Hz and two channels are fixed, so tests can expect them
// whatever codec ID is passed.
Bytes AudioTrack(const std::string& aCodec) {
    return TrackEntry(2, aCodec,
                      {Master(kAudio, {Float(kSamplingFrequency, 48000.0), UInt(kChannels, 2)})});
}

// Sets just the fields that the DLNA cases vary, plus the Matroska MIME type that AdjustDLNAInfo
// needs to accept the record. The sizes can then be hundreds of megabytes without any such file
// existing.
qvMediaInfo DlnaRecord(const char* aAudio, uint32 aSubCodec, uint32 aProfile, uint32 aLevel,
                       uint32 aDuration, qvuint64 aFileSize) {
    qvMediaInfo info;
    info.Set(kqvInfo_MimeType, "video/x-matroska");
    info.Set(kqvInfo_VideoCodec, "AVC1");
    info.Set(kqvInfo_AudioCodec, aAudio);
    info.Set(kqvInfo_AudioSubCodec, aSubCodec);
    info.Set(kqvInfo_VideoProfile, aProfile);
    info.Set(kqvInfo_VideoLevel, aLevel);
    info.Set(kqvInfo_Duration, aDuration);
    info.Set(kqvInfo_FileSize, aFileSize);
    return info;
}

}  // namespace

// The embedded cover is compared byte for byte with the separate cover.jpg, so an offset that is
// wrong by even one byte fails although the size and type still match.
TEST(MKVParserTest, RealFileTagsAndCoverPointAtTheImage) {
    Bytes cover = ReadDataFile("mkv/cover.jpg");
    struct Case {
        const char* mFile;
        const char* mTitle;
    } cases[] = {{"h264_aac.mkv", "Test Title"},
                 {"mkvmerge_cover.mkv", "Merged"},
                 {"tags_at_end.mkv", "At the end"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        Bytes bytes = ReadDataFile(std::string("mkv/") + c.mFile);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        MKVParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        // The head, and at most one block where tags and attachments follow the clusters.
        EXPECT_LE(stream.GetReadCount(), 3u);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
        ASSERT_EQ(info->mPictureSize, cover.size());
        // Has to hold before the iterators below are formed, since an offset past the end would
        // make the comparison read outside the buffer.
        ASSERT_LE(info->mPictureOffset + info->mPictureSize, bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + info->mPictureOffset,
                        bytes.begin() + info->mPictureOffset + cover.size()),
                  cover);
    }
    // This file came back non-null in the loop above, so it is used here without another check.
    // The release date is expected with three semicolons after it, standing for empty trailing
    // fields.
    auto info = ParseMkv(ReadDataFile("mkv/h264_aac.mkv"));
    EXPECT_EQ(info->mCreator, "Test Artist");
    EXPECT_EQ(info->mGenre, "Test Genre");
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012-05-01;;;");
}

// Overwrites random bytes in a good file and asks for two things: parsing ends within 64 reads,
// and a reported picture lies inside the file. A null result is acceptable. The seed is fixed, so
// a failing round number can be reproduced.
TEST(MKVParserTest, RandomDamageStaysInsideTheFile) {
    Bytes original = ReadDataFile("mkv/h264_aac.mkv");
    // Keeps the 1500-byte damage span below inside the buffer.
    ASSERT_GT(original.size(), 2000u);
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = original;
        // Most of the damage where the headers live.
        size_t span = round % 4 == 0 ? bytes.size() : 1500;
        // Gives 1 to 8 changes. Two may hit the same byte or write the value already there, so a
        // round can leave the file less damaged than the count suggests.
        int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) bytes[random() % span] = static_cast<uint8_t>(random());
        // Even rounds report the stream size and odd ones hide it. Rounds divisible by 4 are even,
        // so the 750 rounds with damage spread over the whole file all run with a known size.
        qvMemoryMediaStream stream(bytes.data(), bytes.size(), round % 2 == 0);
        MKVParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        EXPECT_LE(stream.GetReadCount(), 64u) << round;
        if (info && info->HasPicture()) {
            EXPECT_LE(info->mPictureOffset + info->mPictureSize, bytes.size()) << round;
        }
    }
}

// The upper-case entry shows that the extension lookup ignores case.
TEST(MKVParserTest, RegisteredForTheMatroskaExtensions) {
    for (const char* extension : {"mkv", "mka", "mks", "mk3d", "webm", "MKV"})
        EXPECT_STREQ(qvParserRegistry_TypeForExtension(extension), "MKV") << extension;
    Bytes bytes = ReadDataFile("mkv/audio.mka");
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvParseRequest request;
    // A path without an extension gives the registry nothing to go by, so the type has to be found
    // from the content.
    request.mPath = "no-extension";
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    // The result hands over a raw pointer. Taking ownership before the first assertion means an
    // early return still frees it.
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(result.mType, "MKV");
}

// Nanoseconds become whole seconds with halves going up: 1499999999 gives 1, 1500000000 gives 2
// and 59.5e9 gives 60. The default of 99 separates a stored 0 from a missing key in the 0.0 case.
TEST(MKVParserTest, SegmentDurationRoundsHalfUpAndTitleIsKept) {
    struct Case {
        double mNs;
        uint32 mSeconds;
    } cases[] = {{1499999999.0, 1}, {1500000000.0, 2}, {0.0, 0}, {59.5e9, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mNs);
        auto info =
            ParseMkv(MkvFile({InfoOf(c.mNs, "Name"), Master(kTracks, {AudioTrack("A_AAC")})}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mSeconds);
        EXPECT_EQ(info->mTitle, "Name");
    }
}

// Log messages number tracks from zero and print the type in decimal, so the third entry, of type
// 0x20, is reported as track 2 with type 32. Unmanaged tracks are passed over without stopping the
// ones after them.
TEST(MKVParserTest, TrackKinds) {
    LogCapture log(kqvLogLevel_Debug);
    Bytes tracks = Master(kTracks, {TrackEntry(3, "X"), AudioTrack("A_REAL/COOK"),
                                    TrackEntry(0x20, "Y"), TrackEntry(0x11, "S_TEXT/ASS")});
    auto info = ParseMkv(MkvFile({InfoOf(1e9), tracks}));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(log.Contains("MKVParser: Matroska track 0 unmanaged type: 3\n"));
    EXPECT_TRUE(log.Contains("MKVParser: Matroska track 2 unmanaged type: 32\n"));
    // A_REAL/COOK yields no codec name, yet the track is still counted and its rate and channels
    // are kept. With no video track in the file, the MIME type and class are the audio ones.
    EXPECT_FALSE(info->Has(kqvInfo_AudioCodec));
    EXPECT_FALSE(info->Has(kqvInfo_AudioSubCodec));
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_FALSE(info->Has(kqvInfo_AudioBitsPerSample));
    EXPECT_EQ(info->GetCString(kqvInfo_Subtitle), "ASS");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/x-matroska");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");

    // An unrecognised codec ID is logged and leaves the codec key unset, but the video track
    // itself is still recorded as present.
    auto unknown = ParseMkv(
        MkvFile({InfoOf(1e9), Master(kTracks, {TrackEntry(1, "V_XYZ"), AudioTrack("A_XYZ")})}));
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(log.Contains("MKVParser: Unknown video codec V_XYZ\n"));
    EXPECT_TRUE(log.Contains("MKVParser: Unknown audio codec A_XYZ\n"));
    EXPECT_FALSE(unknown->Has(kqvInfo_VideoCodec));
    EXPECT_EQ(unknown->GetInt(kqvInfo_HasVideoTrack, 0), 1);
}

// Codec names for the codec IDs of today's muxers (the Matroska
// codec list), spelt as the other parsers write the same codecs.
TEST(MKVParserTest, CodecNames) {
    struct Case {
        uint64_t mType;
        const char* mCodecId;
        const char* mKey;
        const char* mName;
    };
    const Case cases[] = {
        {1, "V_VP8", kqvInfo_VideoCodec, "VP8"},
        {1, "V_VP9", kqvInfo_VideoCodec, "VP9"},
        {1, "V_AV1", kqvInfo_VideoCodec, "AV1"},
        {1, "V_MPEGH/ISO/HEVC", kqvInfo_VideoCodec, "HEVC"},
        {2, "A_OPUS", kqvInfo_AudioCodec, "OPUS"},
        {2, "A_VORBIS", kqvInfo_AudioCodec, "VORBIS"},
        {2, "A_FLAC", kqvInfo_AudioCodec, "FLAC"},
        {2, "A_EAC3", kqvInfo_AudioCodec, "AC3+"},
        {2, "A_TRUEHD", kqvInfo_AudioCodec, "TRUEHD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCodecId);
        // Made anew for each case, so an "Unknown" message from an earlier codec cannot fail a
        // later one.
        LogCapture log;
        // Video entries carry no Video master here, so the name has to come from the codec ID
        // alone.
        Bytes track = c.mType == 2 ? AudioTrack(c.mCodecId) : TrackEntry(1, c.mCodecId);
        auto info = ParseMkv(MkvFile({InfoOf(1e9), Master(kTracks, {track})}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(c.mKey), c.mName);
        EXPECT_FALSE(log.Contains("MKVParser: Unknown"));
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    }
}

// Files written by GStreamer's matroskamux (make_gst.sh); expected values
// from ffprobe.
TEST(MKVParserTest, GStreamerFiles) {
    struct Case {
        const char* mFile;
        uint32 mDuration;  // ffprobe's duration, rounded
        const char* mVideoCodec;
        uint32 mWidth, mHeight;
        const char* mAudioCodec;
        uint32 mRate, mChannels;
    };
    const Case cases[] = {
        {"gst_hevc_opus.mkv", 3, "HEVC", 160, 120, "OPUS", 48000, 1},
        {"gst_h264_flac.mkv", 1, "AVC1", 96, 64, "FLAC", 8000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        auto info = ParseMkv(ReadDataFile(std::string("mkv/") + c.mFile));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/x-matroska");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mVideoCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mHeight);
        // An exact float comparison works because 25 has an exact binary form. A fractional rate
        // would need a tolerance.
        EXPECT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, 0), 25.0f);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudioCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    }
}

TEST(MKVParserTest, LogsEachStage) {
    // Captures one level beyond Debug. The input is chosen to reach each stage: TITLE matches a
    // known tag, COMMENT does not, and the text attachment is counted but must not become a
    // picture.
    LogCapture log(kqvLogLevel_Debug + 1);
    Bytes tags =
        Master(kTags, {Master(kTag, {SimpleTagOf("TITLE", "T"), SimpleTagOf("COMMENT", "c")})});
    Bytes attachments = Master(kAttachments, {AttachedFile("a.txt", "text/plain", Bytes(3, 1))});
    auto info = ParseMkv(
        MkvFile({InfoOf(1e9), Master(kTracks, {AvcTrack(AvcConfig(77, 30)), AudioTrack("A_AAC")}),
                 tags, attachments}));
    ASSERT_NE(info, nullptr);
    const char* expected[] = {
        "MKVParser: starting...\n",
        "MKVParser: Track count = 2\n",
        "MKVParser: look for video codec: V_MPEG4/ISO/AVC\n",
        "MKVParser: video codec: MPEG4 ISO advanced video coding (H264)\n",
        "MKVParser: Tag count = 1\n",
        "MKVParser: Handle 2 simple tags\n",
        "MKVParser: match QvTag: ti\n",
        "MKVParser: match not found, ignore\n",
        "MKVParser: Attachment count = 1\n",
        "MKVParser: VideoCodec = AVC1\n",
        "MKVParser: Done\n",
    };
    // The position carries over from one expected line to the next, which is what checks the
    // order; other messages may lie between them. It is not advanced after a match, so two equal
    // neighbours in the list would both be satisfied by one record. Once a line is missing the
    // position stays at the end and the later ones fail too.
    size_t at = 0;
    for (const char* line : expected) {
        while (at < log.Records().size() && log.Records()[at].mText != line) ++at;
        EXPECT_LT(at, log.Records().size()) << "missing or out of order: " << line;
    }
    EXPECT_FALSE(info->HasPicture());
}

// Follows sub-codec 3 from the codec ID to the profile name: A_DTS/EXPRESS is stored as DTSHD with
// sub-codec 3, and with AVC Main at level 4.0 that selects the DTSE profile.
TEST(MKVParserTest, DtsExpressWithAvcMainGetsItsProfile) {
    auto info = ParseMkv(MkvFile({InfoOf(10e9), Master(kTracks, {AvcTrack(AvcConfig(77, 40)),
                                                                 AudioTrack("A_DTS/EXPRESS")})}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "DTSHD");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSubCodec, 0), 3u);
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=AVC_MKV_MP_HD_DTSE");
}

// The bad records, except the empty one, still hold 100 and 41 in their own header, so a parser
// that trusted the header would fail here. One is cut a byte before the SPS level, one starts with
// NAL type 8 instead of 7, and one has type 7 but a zero nal_ref_idc.
TEST(MKVParserTest, AvcCodecPrivateGivesProfileAndLevelOnlyWhenItHoldsAnSps) {
    struct Case {
        const char* mName;
        Bytes mConfig;
        bool mfProfile;
    } cases[] = {
        {"SPS", AvcConfig(100, 41), true},
        {"11 bytes", Bytes{0x01, 100, 0, 41, 0xFF, 0xE1, 0, 3, 0x67, 100, 0}, false},
        {"first NAL a PPS", Bytes{0x01, 100, 0, 41, 0xFF, 0xE1, 0, 4, 0x68, 100, 0, 41}, false},
        {"nal_ref_idc 0", Bytes{0x01, 100, 0, 41, 0xFF, 0xE1, 0, 4, 0x07, 100, 0, 41}, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseMkv(
            MkvFile({InfoOf(1e9), Master(kTracks, {AvcTrack(c.mConfig), AudioTrack("A_AAC")})}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Has(kqvInfo_VideoProfile), c.mfProfile);
        if (c.mfProfile) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 0), 100u);
            EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, 0), 41u);
        }
        // A rejected configuration costs just the profile and level; the track's dimensions
        // survive.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 1280u);
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    }
}

// A target level alone still counts as a tag for the whole file, while a track UID makes the tag
// apply to that track and keeps it out of the record. The per-track tag comes second, so its 1999
// would replace the 2012 date if it were not ignored.
TEST(MKVParserTest, TagsWithoutTargetsMapCaseSensitively) {
    Bytes global = Master(kTag, {Master(kTargets, {UInt(kTargetTypeValue, 50)}),
                                 SimpleTagOf("DATE_RELEASED", "2012-05-01"),
                                 SimpleTagOf("Title", "lower"), SimpleTagOf("ARTIST", "Artist"),
                                 Master(kSimpleTag, {Text(kTagString, "nameless")})});
    Bytes targeted =
        Master(kTag, {Master(kTargets, {UInt(kTagTrackUID, 1)}), SimpleTagOf("GENRE", "Per track"),
                      SimpleTagOf("DATE_RELEASED", "1999")});
    auto info = ParseMkv(MkvFile(
        {InfoOf(1e9), Master(kTracks, {AudioTrack("A_AAC")}), Master(kTags, {global, targeted})}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2012-05-01;;;");
    EXPECT_TRUE(info->mTitle.IsEmpty());
    EXPECT_EQ(info->mCreator, "Artist");
    EXPECT_TRUE(info->mGenre.IsEmpty());
}

// An attachment with a recognised cover name beats one picked for its image type, whatever the
// order, and "cover" beats "small_cover". Among fallbacks the first stays. A good name is enough
// even with a non-image or empty MIME type, whereas a GIF is not taken on its type.
TEST(MKVParserTest, CoverChoiceFollowsNamesThenImageTypes) {
    // The same 50 bytes go into each attachment, so neither size nor content shows which one was
    // chosen; the offset has to.
    Bytes data(50, 0xAB);
    struct Case {
        const char* mName;
        std::vector<std::pair<std::string, std::string>> mAttachments;
        int mChosen;  // index, or -1 for none
    } cases[] = {
        {"names beat the fallback",
         {{"poster.jpg", "image/jpeg"},
          {"cover_land.png", "image/png"},
          {"Cover.jpg", "image/jpeg"}},
         2},
        {"fallback stays", {{"poster.jpg", "image/jpeg"}, {"other.png", "image/png"}}, 0},
        {"any type by name",
         {{"font.ttf", "font/ttf"}, {"cover.bin", "application/octet-stream"}},
         1},
        {"gif never by type", {{"anim.gif", "image/gif"}}, -1},
        {"better name later", {{"small_cover.jpg", "image/jpeg"}, {"cover.png", "image/png"}}, 1},
        {"worse name later", {{"cover.png", "image/png"}, {"small_cover.jpg", "image/jpeg"}}, 0},
        {"no name", {{"", "image/jpeg"}}, 0},
        {"no MIME type", {{"cover.jpg", ""}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<Bytes> files;
        for (const auto& a : c.mAttachments) files.push_back(AttachedFile(a.first, a.second, data));
        Bytes attachments = Element(kAttachments, Cat(files));
        Bytes file = MkvFile({InfoOf(1e9), Master(kTracks, {AudioTrack("A_AAC")}), attachments});
        auto info = ParseMkv(file);
        ASSERT_NE(info, nullptr);
        // Leaves the round before -1 could be used as an index.
        if (c.mChosen < 0) {
            EXPECT_FALSE(info->HasPicture());
            continue;
        }
        ASSERT_TRUE(info->HasPicture());
        EXPECT_EQ(info->mPictureMimeType, c.mAttachments[c.mChosen].second);
        EXPECT_EQ(info->mPictureSize, data.size());
        // The chosen data: after the name and type of each attachment.
        size_t expected = file.size() - data.size();
        // Starts from the last attachment's data, which ends the file, and steps back over each
        // whole attachment after the chosen one. With two attachments and index 0, it subtracts
        // files[1] once and lands on the last 50 bytes of files[0]. This depends on the data being
        // the final child of an attachment and on Attachments closing the Segment.
        for (size_t i = c.mAttachments.size() - 1; i > static_cast<size_t>(c.mChosen); --i)
            expected -= files[i].size();
        EXPECT_EQ(info->mPictureOffset, expected);
    }
}

TEST(MKVParserTest, CoverMustLieInsideTheFile) {
    // FileData sizes that are 0, or run past the end of the file (the
    // Segment and Attachments have unknown sizes, so nothing bounds them
    // but the file).
    struct Case {
        const char* mName;
        // The size written in the FileData header, against mPresent, the number of bytes that
        // really follow it.
        uint64_t mClaimed;
        size_t mPresent;
        bool mfReportSize;
        bool mfPicture;
    } cases[] = {
        {"exact", 10, 10, true, true},
        {"exact, size unknown", 10, 10, false, true},
        {"empty", 0, 0, true, false},
        {"past the end", 1000, 10, true, false},
        {"past the end, size unknown", 1000, 10, false, false},
        {"4 GiB", 0xFFFFFFFFull, 10, true, false},
        {"huge, size unknown", 0x00FFFFFFFFFFFFFEull, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The size field is forced to 8 bytes so that the largest case fits: 0x00FFFFFFFFFFFFFE is
        // 2^56 - 2, one below the all-ones pattern that EBML reserves for an unknown size.
        // FileData comes last, so an excessive claim runs straight past the end of the file.
        Bytes attached = Cat({Id(kAttachedFile), UnknownSize(), Text(kFileName, "cover.jpg"),
                              Text(kFileMimeType, "image/jpeg"), Id(kFileData), Size(c.mClaimed, 8),
                              Bytes(c.mPresent, 1)});
        Bytes segment =
            UnknownSizeMaster(kSegment, Cat({InfoOf(1e9), Master(kTracks, {AudioTrack("A_AAC")}),
                                             UnknownSizeMaster(kAttachments, attached)}));
        auto info = ParseMkv(Cat({EbmlHeader(), segment}), c.mfReportSize);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->HasPicture(), c.mfPicture);
        // A refused cover must leave no trace, so the MIME type read before the data is not kept
        // either.
        if (!c.mfPicture) {
            EXPECT_TRUE(info->mPictureMimeType.IsEmpty());
            EXPECT_EQ(info->mPictureOffset, 0u);
        }
    }
}

// The rate is file size times 8 over duration. 27525120 bytes in 10 s is 22020096 bits a second,
// or 21 x 1048576, and passes; 30000000 bytes is 24000000 and does not. The DTS case passes at
// 6553600 x 8 = 52428800, or 50 x 1048576. Without a duration there is no rate to test, and High
// profile at 4.0 passes at any rate.
TEST(MKVParserTest, DLNAProfileRules) {
    struct Case {
        const char* mName;
        const char* mAudio;
        uint32 mSubCodec, mProfile, mLevel, mDuration;
        qvuint64 mFileSize;
        const char* mDLNA;
    } cases[] = {
        {"main within limit", "AAC_LC", 0, 77, 31, 10, 27525120,
         "DLNA.ORG_PN=AVC_MKV_MP_HD_AAC_MULT5"},
        {"main over limit", "AAC_LC", 0, 77, 31, 10, 30000000, ""},
        {"main, no duration", "AAC_LC", 0, 77, 31, 0, 30000000,
         "DLNA.ORG_PN=AVC_MKV_MP_HD_AAC_MULT5"},
        // 536870912 bytes a second is 2^32 bits a second: a 32-bit product wraps to 0.
        {"main, rate wraps 32 bits", "AC3", 0, 77, 40, 1, 536870912, ""},
        {"main, DTS limit", "DTSHD", 3, 77, 40, 1, 6553600, "DLNA.ORG_PN=AVC_MKV_MP_HD_DTSE"},
        {"DTS lossless", "DTSHD", 2, 100, 32, 1, 1, "DLNA.ORG_PN=AVC_MKV_HP_HD_DTSL"},
        {"DTSHD other sub-codec", "DTSHD", 1, 100, 32, 1, 1, ""},
        {"high at 4.1", "AAC", 0, 100, 41, 10, 100, ""},
        {"high at 4.0, any rate", "HE_AAC", 0, 100, 40, 1, 900000000,
         "DLNA.ORG_PN=AVC_MKV_HP_HD_HEAAC_L4"},
        {"baseline", "MP3", 0, 66, 30, 10, 100, ""},
        {"other audio", "MP2", 0, 77, 30, 10, 100, ""},
    };
    MKVParser parser(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info =
            DlnaRecord(c.mAudio, c.mSubCodec, c.mProfile, c.mLevel, c.mDuration, c.mFileSize);
        // True means the record was Matroska, not that a profile was found: the cases with an
        // empty mDLNA return true as well and still get their class name.
        EXPECT_TRUE(parser.AdjustDLNAInfo(&info));
        EXPECT_EQ(info.GetCString(kqvInfo_DLNA), c.mDLNA);
        EXPECT_EQ(info.GetCString(kqvInfo_ClassName), "item.videoItem");
    }
    // Another container's record is turned down and left without a class name.
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "video/mp4");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
    EXPECT_FALSE(other.Has(kqvInfo_ClassName));
}

TEST(MKVParserTest, ProtocolInfoWidensWithTheSpecsLevel) {
    qvPropertyList normal;
    qvPropertyList advanced;
    advanced.SetUInt32(kProperty_Parser_SpecsLevel, 2);
    std::string base = MKVParser(&normal).GetDLNAInfo().Str();
    std::string wide = MKVParser(&advanced).GetDLNAInfo().Str();
    EXPECT_EQ(base.find("DTS"), std::string::npos);
    // 51 is the length of this entry, so the check says that the basic list ends exactly with it
    // and has no trailing comma.
    EXPECT_EQ(base.rfind("video/x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_MPEG1_L3"), base.size() - 51);
    // The wider list must be the basic one with entries appended. Equality here also proves that
    // wide is at least as long as base, which substr below needs.
    ASSERT_EQ(wide.compare(0, base.size(), base), 0);
    EXPECT_EQ(wide.substr(base.size()),
              ",video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTS,video/"
              "x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTS,"
              "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTSE,video/"
              "x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTSE,"
              "video/x-matroska:DLNA.ORG_PN=AVC_MKV_MP_HD_DTSL,video/"
              "x-matroska:DLNA.ORG_PN=AVC_MKV_HP_HD_DTSL,");
}

TEST(MKVParserTest, NotMatroskaGivesNullAndTheReadersText) {
    LogCapture log(kqvLogLevel_Debug);
    Bytes wav = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_EQ(ParseMkv(wav), nullptr);
    EXPECT_TRUE(log.Contains("MKVParser: Can't parse Matroska stream: No EBML header\n"));
    // An EBML header alone is not enough: with an empty Segment after it the result is null too.
    EXPECT_EQ(ParseMkv(Cat({EbmlHeader("webm"), SegmentOf({})})), nullptr);
}

namespace {

// Segment children of an audio file without a Duration, timestamps in
// milliseconds.
Bytes InfoWithoutDuration() {
    // One tick is 1000000 ns, so the cluster and block times in the tests below can be read
    // directly as milliseconds.
    return Element(kInfo, UInt(kTimecodeScale, 1000000));
}

// The payload is track number 1 in EBML form (0x81), the time relative to the cluster as a signed
// big-endian 16-bit value, a flags byte and two bytes of frame data. Going through uint16_t keeps
// the shift well defined for negative times. For 1499, or 0x05DB, the time bytes are 05 DB.
Bytes SimpleBlock(int16_t aRelative) {
    uint16_t raw = static_cast<uint16_t>(aRelative);
    return Element(0xA3, Bytes{0x81, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw),
                               0x80, 0x11, 0x22});
}

// Unlike a SimpleBlock, a group can state how long its block lasts, so the end of the file lies at
// cluster time plus relative time plus aDuration.
Bytes BlockGroup(int16_t aRelative, uint64_t aDuration) {
    uint16_t raw = static_cast<uint16_t>(aRelative);
    return Master(0xA0, {Element(0xA1, Bytes{0x81, static_cast<uint8_t>(raw >> 8),
                                             static_cast<uint8_t>(raw), 0x00, 0x33}),
                         UInt(0x9B, aDuration)});
}

// Writes the timecode ahead of the blocks, whose times are relative to it: a block at 1499 in a
// cluster at 2000 plays at 3499 ms.
Bytes ClusterOf(uint64_t aTimecode, std::initializer_list<Bytes> aBlocks) {
    Bytes payload = UInt(0xE7, aTimecode);
    for (const Bytes& block : aBlocks) payload = Cat({payload, block});
    return Element(kCluster, payload);
}

// One cue point for each time, all naming track 1 and cluster position 0. The positions are
// dummies; the duration test uses the times.
Bytes Cues(std::initializer_list<uint64_t> aTimes) {
    Bytes payload;
    for (uint64_t time : aTimes)
        payload =
            Cat({payload,
                 Master(0xBB, {UInt(0xB3, time), Master(0xB7, {UInt(0xF7, 1), UInt(0xF1, 0)})})});
    return Element(0x1C53BB6B, payload);
}

}  // namespace

// The length is the latest block end, rounded half up for the seconds: 1000 + 480 + 21 = 1501 ms
// gives 2, and 500 + 10 = 510 ms gives 1. Where no cluster is present the highest cue time serves,
// and an explicit Duration overrides even a much later cluster.
TEST(MKVParserTest, WithoutDurationTheLastBlockGivesIt) {
    Bytes tracks = Master(kTracks, {AudioTrack("A_AAC")});
    // The checksum bytes are arbitrary. The element is there to push the timecode away from its
    // usual place as the cluster's first child.
    Bytes crc = Element(0xBF, Bytes{1, 2, 3, 4});
    struct Case {
        const char* mName;
        Bytes mFile;
        uint32 mSeconds, mMs;
    } cases[] = {
        // Blocks stored out of time order (B-frames): the latest counts.
        {"latest block",
         MkvFile({InfoWithoutDuration(), tracks, ClusterOf(0, {SimpleBlock(0)}),
                  ClusterOf(2000, {SimpleBlock(400), SimpleBlock(1499), SimpleBlock(40)})}),
         3, 3499},
        {"block duration",
         MkvFile({InfoWithoutDuration(), tracks, ClusterOf(1000, {BlockGroup(480, 21)})}), 2, 1501},
        {"CRC before the timecode",
         MkvFile({InfoWithoutDuration(), tracks,
                  Element(kCluster, Cat({crc, UInt(0xE7, 7000), SimpleBlock(250)}))}),
         7, 7250},
        // The cluster ID inside frame data is not taken for a cluster.
        {"ID inside a block",
         MkvFile({InfoWithoutDuration(), tracks,
                  ClusterOf(
                      500, {SimpleBlock(10), Element(0xA3, Bytes{0x81, 0x00, 0x00, 0x80, 0x1F, 0x43,
                                                                 0xB6, 0x75, 0x81, 0x00})})}),
         1, 510},
        {"cues after a cluster the tail misses",
         Cat({MkvFile({InfoWithoutDuration(), tracks}), Cues({0, 4000, 9000})}), 9, 9000},
        {"nothing to go by", MkvFile({InfoWithoutDuration(), tracks}), 0, 0},
        {"a Duration wins",
         MkvFile({InfoOf(5e9), tracks, ClusterOf(9000000000ull, {SimpleBlock(0)})}), 5, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseMkv(c.mFile);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mSeconds);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
    }
    // A stream of unknown size has no end to read.
    auto info = ParseMkv(
        MkvFile({InfoWithoutDuration(), tracks, ClusterOf(2000, {SimpleBlock(0)})}), false);
    ASSERT_NE(info, nullptr);
    // Duration is stored as 0, as the default of 99 shows, while the millisecond key is left out
    // altogether.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
    EXPECT_FALSE(info->Has(kqvInfo_DurationMs));
}

TEST(MKVParserTest, AlbumArtist) {
    // Writes a Targets element even when aTargets is empty, which leaves the level at its Matroska
    // default of 50.
    auto tag = [](std::initializer_list<Bytes> aTargets, std::initializer_list<Bytes> aSimple) {
        Bytes payload = Master(kTargets, aTargets);
        for (const Bytes& simple : aSimple) payload = Cat({payload, simple});
        return Element(kTag, payload);
    };
    Bytes tracks = Master(kTracks, {AudioTrack("A_AAC")});
    struct Case {
        const char* mName;
        Bytes mTags;
        const char* mAlbumArtist;
        const char* mCreator;
    } cases[] = {
        {"ALBUM_ARTIST",
         Master(kTags, {tag({}, {SimpleTagOf("ARTIST", "A"), SimpleTagOf("ALBUM_ARTIST", "AA")})}),
         "AA", "A"},
        {"level 50 given",
         Master(kTags, {tag({UInt(kTargetTypeValue, 50)}, {SimpleTagOf("ARTIST", "AA")})}), "AA",
         "AA"},
        {"level 50 by default beside a track level",
         Master(kTags, {tag({}, {SimpleTagOf("ARTIST", "AA")}),
                        tag({UInt(kTargetTypeValue, 30)}, {SimpleTagOf("ARTIST", "T")})}),
         "AA", "T"},
        {"whole-file tags only", Master(kTags, {tag({}, {SimpleTagOf("ARTIST", "A")})}), "", "A"},
    };
    // ARTIST counts as the album artist when level 50 is written out, or when it is implied and
    // another tag is at track level 30. In that last case the track's artist becomes the creator,
    // T beside AA. An implied level with no track tag says nothing about an album, so just the
    // creator is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseMkv(MkvFile({InfoOf(1e9), tracks, c.mTags}));
        ASSERT_NE(info, nullptr);
        // The empty default lets a missing key match the case that expects no album artist.
        EXPECT_EQ(info->GetCString(kqvInfo_AlbumArtist, ""), c.mAlbumArtist);
        EXPECT_EQ(info->mCreator, c.mCreator);
    }
    auto info = ParseMkv(ReadDataFile("mkv/album_artist.mka"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AlbumArtist, ""), "Various Artists");
}
