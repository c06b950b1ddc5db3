/*
 * Builds small Matroska files in memory, opens them with mkv_OpenEx and checks what comes back:
 * file info, tracks, tags and attachments, or a refusal with an error text. The bytes pass from
 * the EbmlBuilder helpers into a memory stream, through the qvMatroskaStream adapter, and on to
 * the parser behind a MatroskaFile handle. The memory stream counts bytes and reads, so several
 * tests also bound how much of a large or damaged file is touched. The last test replaces the
 * adapter with its own callback table, which counts allocations and refuses them from a chosen
 * call on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "containers/ebml/qvMatroskaFile.h"
#include "containers/matroska/qvMatroskaStream.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/EbmlBuilder.h"

using namespace ebml;

namespace {

// Opens bytes in memory through the stream adapter, as the parser does.
class Opened {
  public:
    // Keeps its own copy of the bytes, so a test may pass a temporary. mStream points into that
    // copy and mInput refers to mStream, which is why the three must be built in this order.
    explicit Opened(const Bytes& aBytes, bool afReportSize = true)
        : mBytes(aBytes), mStream(mBytes.data(), mBytes.size(), afReportSize), mInput(mStream) {
        mFile = mkv_OpenEx(mInput.GetInputStream(), 0, 0, mError, sizeof mError);
    }
    // Runs before the members are destroyed, so the streams still exist while the handle is
    // closed. After a refused open mFile is null, and the refusal tests count on mkv_Close taking
    // that.
    ~Opened() { mkv_Close(mFile); }

    // Null when the open was refused; the handle stays owned by this object. Tests assert on it
    // first, because the accessors below pass it on unchecked.
    MatroskaFile* File() const { return mFile; }
    std::string Error() const { return mError; }
    qvMemoryMediaStream& Stream() { return mStream; }
    // Needs an open file, since the file info is dereferenced. The title itself is null when none
    // was read.
    const char* Title() const { return mkv_GetFileInfo(mFile)->Title; }
    uint32 TagCount() const {
        Tag* tags = nullptr;
        uint32 count = 0;
        mkv_GetTags(mFile, &tags, &count);
        return count;
    }
    // Has no range check, so a test asserts TagCount() first. The reference leads into the
    // parser's array and must not be used after this object is gone.
    const Tag& TagAt(uint32 aIndex) const {
        Tag* tags = nullptr;
        uint32 count = 0;
        mkv_GetTags(mFile, &tags, &count);
        return tags[aIndex];
    }
    uint32 AttachmentCount() const {
        Attachment* attachments = nullptr;
        uint32 count = 0;
        mkv_GetAttachments(mFile, &attachments, &count);
        return count;
    }
    // The same terms as TagAt: check AttachmentCount() first, and use the reference only while
    // this object lives.
    const Attachment& AttachmentAt(uint32 aIndex) const {
        Attachment* attachments = nullptr;
        uint32 count = 0;
        mkv_GetAttachments(mFile, &attachments, &count);
        return attachments[aIndex];
    }

  private:
    // Declaration order is construction order: bytes, then the stream over them, then the adapter
    // over the stream. Reordering these lines would hand the stream a vector that is not yet
    // built.
    Bytes mBytes;
    qvMemoryMediaStream mStream;
    qvMatroskaStream mInput;
    MatroskaFile* mFile = nullptr;
    char mError[256] = {};
};

// One video track. The first argument of TrackEntry is the track type, 1 for video and 2 for
// audio, not a running number, so two audio entries may both pass 2.
Bytes MinimalTracks() {
    return Master(kTracks, {TrackEntry(1, "V_MPEG4/ISO/AVC")});
}

Bytes File(const std::vector<Bytes>& aSegmentChildren) {
    return Cat({EbmlHeader(), SegmentOf(aSegmentChildren)});
}

// One Tag with a single TITLE. Tests give each Tags element its own text, so the value read back
// tells which element the parser reached.
Bytes Tags(const std::string& aTitle) {
    return Master(kTags, {Master(kTag, {SimpleTagOf("TITLE", aTitle)})});
}

}  // namespace

TEST(MatroskaFileTest, ReadsSizesOfEveryWidth) {
    // The same size 5 is written in each width: one byte gives 0x85, two bytes give 0x40 0x05. The
    // leading zeros of the first byte set the width, and the value must not change with it.
    for (int width = 1; width <= 8; ++width) {
        SCOPED_TRACE(width);
        // The width goes to both the title's size and the size of Info around it, so a master
        // element and a leaf are covered together.
        Bytes info = Element(
            kInfo, Cat({Id(kTitle), Size(5, width), Bytes{'T', 'i', 't', 'l', 'e'}}), width);
        Opened mkv(File({info, MinimalTracks()}));
        ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
        ASSERT_NE(mkv.Title(), nullptr);
        EXPECT_STREQ(mkv.Title(), "Title");
        EXPECT_EQ(mkv_GetNumTracks(mkv.File()), 1u);
    }
}

TEST(MatroskaFileTest, SkipsUnknownElementsWithIdsOfEveryAllowedWidth) {
    // IDs of 1 to 8 bytes: the first byte's leading zeros give the width.
    const uint64_t ids[] = {0x81,
                            0x4081,
                            0x204081,
                            0x10204081,
                            0x0810204081ull,
                            0x040810204081ull,
                            0x02040810204081ull,
                            0x0102040810204081ull};
    for (uint64_t id : ids) {
        SCOPED_TRACE(id);
        // Raises the limit to 8 bytes. With the default of 4, the last four IDs in the list would
        // count as damage, as the next test shows.
        Bytes header = EbmlHeader("matroska", {UInt(kEBMLMaxIDLength, 8)});
        // The title comes after the unknown element, so it is found only if the ID, the size and
        // the three content bytes were stepped over exactly.
        Bytes info = Master(kInfo, {Element(id, Bytes{1, 2, 3}), Text(kTitle, "After")});
        Opened mkv(Cat({header, SegmentOf({info, MinimalTracks()})}));
        ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
        EXPECT_STREQ(mkv.Title(), "After");
    }
}

TEST(MatroskaFileTest, IdsWiderThanTheHeaderAllowsStopTheElement) {
    // The default maximum ID width is 4: a 5-byte ID is damage, so the rest of
    // Info is not read, while the elements after it still are.
    Bytes info = Master(kInfo, {Element(0x0810204081ull, Bytes{1}), Text(kTitle, "Lost")});
    // Info has a declared size, so its end is known even when its content cannot be followed. That
    // is what lets the walk go on at Tracks.
    Opened mkv(File({info, MinimalTracks()}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_EQ(mkv.Title(), nullptr);
    EXPECT_EQ(mkv_GetNumTracks(mkv.File()), 1u);
}

TEST(MatroskaFileTest, ReadsIntegersAndFloatsOfEveryLegalWidth) {
    // The expected value is the duration times the scale in nanoseconds: 2.5 * 64 is 160, and
    // 1234.0 * 1000000 is 1234000000. The first row has a scale of 0, so 1.0 is multiplied by the
    // fallback of 1000000.
    struct Case {
        int mScaleWidth;
        uint64_t mScale;
        int mFloatWidth;
        double mDuration;
        uint64_t mExpectedNs;
    } cases[] = {
        {0, 0, 8, 1.0, 1000000},  // the empty integer is 0, and a 0 scale falls back to 1 ms
        {1, 64, 8, 2.5, 160},
        {2, 1000, 4, 2.5, 2500},
        {3, 1000000, 4, 2.5, 2500000},
        {4, 1000000, 8, 1234.0, 1234000000},
        {5, 1000000, 8, 1234.0, 1234000000},
        {6, 1000000, 8, 1234.0, 1234000000},
        {7, 1000000, 8, 1234.0, 1234000000},
        {8, 1000000, 8, 1234.0, 1234000000},
        {3, 1000000, 0, 0.0, 0},  // the empty float is 0
    };
    for (const Case& c : cases) {
        // Puts both widths in one number: a 4-byte scale with an 8-byte float traces as 48.
        SCOPED_TRACE(c.mScaleWidth * 10 + c.mFloatWidth);
        Bytes info = Master(kInfo, {UInt(kTimecodeScale, c.mScale, c.mScaleWidth),
                                    Float(kDuration, c.mDuration, c.mFloatWidth)});
        Opened mkv(File({info, MinimalTracks()}));
        ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
        EXPECT_EQ(mkv_GetFileInfo(mkv.File())->Duration, c.mExpectedNs);
    }
}

TEST(MatroskaFileTest, IgnoresValuesOfIllegalWidths) {
    // A float may take 0, 4 or 8 bytes and an integer at most 8, so the 5-byte duration and the
    // 9-byte scale are both dropped. The valid scale of 1 comes first, to show whether the bad one
    // replaces it.
    Bytes info = Master(kInfo, {UInt(kTimecodeScale, 1), Element(kDuration, Bytes(5, 0x41)),
                                Element(kTimecodeScale, Bytes(9, 0x01)), Text(kTitle, "Still")});
    Opened mkv(File({info, MinimalTracks()}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_EQ(mkv_GetFileInfo(mkv.File())->Duration, 0u);
    // Still 1: a rejected value neither overwrites the earlier one nor resets it to the default of
    // 1000000.
    EXPECT_EQ(mkv_GetFileInfo(mkv.File())->TimecodeScale, 1u);
    EXPECT_STREQ(mkv.Title(), "Still");
}

TEST(MatroskaFileTest, UnknownSizesEndAtTheFirstElementThatIsNotAChild) {
    // With no declared size, Info ends only where an element appears that cannot belong to it. The
    // 0xBF element and the Void must not count as such an end, or the scale and the duration
    // behind them would be lost.
    Bytes info =
        UnknownSizeMaster(kInfo, Cat({Element(0xBF, Bytes(4, 0)), UInt(kTimecodeScale, 1),
                                      Element(kVoid, Bytes(3, 0)), Float(kDuration, 5e9)}));
    // The start of Tracks closes Info, and the start of Tags closes Tracks. The audio entry comes
    // first, so index 1 is the video track checked below.
    Bytes tracks =
        UnknownSizeMaster(kTracks, Cat({TrackEntry(2, "A_AAC"), TrackEntry(1, "V_MPEG2")}));
    // The segment's size is unknown too, so nothing but the end of the file closes it.
    Bytes segment = UnknownSizeMaster(kSegment, Cat({info, tracks, Tags("Open end")}));
    Opened mkv(Cat({EbmlHeader(), segment}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    // 5e9 times a scale of 1. The result does not fit in 32 bits, so a narrowed duration would
    // show here.
    EXPECT_EQ(mkv_GetFileInfo(mkv.File())->Duration, 5000000000u);
    ASSERT_EQ(mkv_GetNumTracks(mkv.File()), 2u);
    EXPECT_STREQ(mkv_GetTrackInfo(mkv.File(), 1)->CodecID, "V_MPEG2");
    ASSERT_EQ(mkv.TagCount(), 1u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[0].Value, "Open end");
}

TEST(MatroskaFileTest, FollowsTheSeekHeadPastClustersWithoutReadingThem) {
    // A cluster of 1 MB whose content looks like Tags: it must be neither
    // read nor taken for elements.
    Bytes cluster = Element(kCluster, Cat({Tags("Inside cluster"), Bytes(1 << 20, 0)}));
    std::vector<Bytes> children = {
        InfoOf(1e9), MinimalTracks(), cluster, Tags("After clusters"),
        Master(kAttachments, {AttachedFile("cover.jpg", "image/jpeg", Bytes(100, 7))})};
    // Each pair is a child's index and the ID to list it under. Index 2, the cluster, is left out,
    // so Tags and Attachments are reachable without looking at it.
    Bytes file =
        File(WithSeekHead(children, {{0, kInfo}, {1, kTracks}, {3, kTags}, {4, kAttachments}}));
    Opened mkv(file);
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    ASSERT_EQ(mkv.TagCount(), 1u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[0].Value, "After clusters");
    ASSERT_EQ(mkv.AttachmentCount(), 1u);
    const Attachment& attachment = mkv.AttachmentAt(0);
    EXPECT_EQ(attachment.Length, 100u);
    // Keeps the iterators below inside the vector. Position counts from the start of the file, not
    // from the segment, so it can be added to file.begin() directly.
    ASSERT_LE(attachment.Position + attachment.Length, file.size());
    EXPECT_EQ(Bytes(file.begin() + attachment.Position, file.begin() + attachment.Position + 100),
              Bytes(100, 7));
    // The file is over 1 MB because of the cluster, so staying under 64 KB shows that its content
    // was passed by.
    EXPECT_LT(mkv.Stream().GetBytesRead(), 64u * 1024);
    EXPECT_LE(mkv.Stream().GetReadCount(), 4u);
}

TEST(MatroskaFileTest, WithoutSeekHeadStepsOverClustersByTheirHeaders) {
    std::vector<Bytes> children = {InfoOf(1e9), MinimalTracks()};
    // 20 clusters of 100000 bytes make 2 MB, against a limit of 24576 bytes read below.
    for (int i = 0; i < 20; ++i) children.push_back(Element(kCluster, Bytes(100000, 0)));
    children.push_back(Tags("Walked"));
    Opened mkv(File(children));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    ASSERT_EQ(mkv.TagCount(), 1u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[0].Value, "Walked");
    // The head, one header per cluster, and the tags: not a block per cluster.
    EXPECT_LT(mkv.Stream().GetBytesRead(), 3u * 8192);
    // 20 reads for the cluster headers leave three for everything else.
    EXPECT_LE(mkv.Stream().GetReadCount(), 23u);
}

TEST(MatroskaFileTest, BadSeekHeadEntriesAreSkipped) {
    // The first SeekHead indexes Info, gives Tags the position of Tracks and
    // leads to a second SeekHead after the clusters. That one points at
    // itself, back at the first, into the middle of an element and past the
    // file, and at the only Tags.
    Bytes info = InfoOf(1e9, "Kept");
    Bytes tracks = MinimalTracks();
    Bytes cluster = Element(kCluster, Bytes(100, 0));
    // Where the second SeekHead will start, counted from the start of the segment's content. The
    // positions are still 0 here, so the sum relies on a SeekHead having the same size whatever
    // positions it holds. The IDs must match the list given to WithSeekHead below.
    uint64_t secondAt = SeekHead({{kInfo, 0}, {kTags, 0}, {kSeekHead, 0}}).size() + info.size() +
                        tracks.size() + cluster.size();
    // Position 0 is the first SeekHead and 3 lies inside it, while 1 << 40 is far past the end.
    // The last entry is a placeholder until the size of this SeekHead is known.
    std::vector<std::pair<uint64_t, uint64_t>> entries = {
        {kSeekHead, secondAt}, {kSeekHead, 0}, {kTags, 3}, {kInfo, 1ull << 40}, {kTags, 0}};
    uint64_t tagsAt = secondAt + SeekHead(entries).size();
    // Tags follows directly after the second SeekHead, so its position can be filled in only once
    // that size has been measured. Building the SeekHead again must not change its length.
    entries.back().second = tagsAt;
    Bytes second = SeekHead(entries);
    std::vector<Bytes> children = {info, tracks, cluster, second, Tags("Via second")};
    Bytes file = File(WithSeekHead(children, {{0, kInfo}, {1, kTags}, {3, kSeekHead}}));
    Opened mkv(file);
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_STREQ(mkv.Title(), "Kept");
    // No entry lists Tracks under its own ID, so the track has to be found without the index.
    EXPECT_EQ(mkv_GetNumTracks(mkv.File()), 1u);
    ASSERT_EQ(mkv.TagCount(), 1u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[0].Value, "Via second");
    // The two SeekHeads point at each other and the second at itself. The low read count shows
    // that a SeekHead already visited is not followed again and again.
    EXPECT_LE(mkv.Stream().GetReadCount(), 6u);
}

TEST(MatroskaFileTest, CountsTagTargetsAndReadsSimpleTags) {
    // A target type value alone names no track, so this tag must come back with nTargets of 0. The
    // second tag lists two UIDs and gets two targets, in file order.
    Bytes global = Master(kTag, {Master(kTargets, {UInt(kTargetTypeValue, 50)}),
                                 SimpleTagOf("ARTIST", "A"), SimpleTagOf("GENRE", "G")});
    Bytes perTrack =
        Master(kTag, {Master(kTargets, {UInt(kTagTrackUID, 77), UInt(kTagTrackUID, 78)}),
                      SimpleTagOf("TITLE", "T")});
    Opened mkv(File({InfoOf(1e9), MinimalTracks(), Master(kTags, {global, perTrack})}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    ASSERT_EQ(mkv.TagCount(), 2u);
    EXPECT_EQ(mkv.TagAt(0).nTargets, 0u);
    ASSERT_EQ(mkv.TagAt(0).nSimpleTags, 2u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[1].Name, "GENRE");
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[1].Value, "G");
    ASSERT_EQ(mkv.TagAt(1).nTargets, 2u);
    EXPECT_EQ(mkv.TagAt(1).Targets[1].UID, 78u);
    EXPECT_EQ(mkv.TagAt(1).Targets[1].Type, static_cast<uint32>(kMatroskaTarget_Track));
}

TEST(MatroskaFileTest, NestedSimpleTagsDoNotDeepenTheWalk) {
    // Wraps the leaf in 200 further SimpleTags. The outermost one counts as a single entry of the
    // tag, so together with TITLE there are two, and the levels inside add none.
    Bytes nested = SimpleTagOf("LEAF", "x");
    for (int i = 0; i < 200; ++i) nested = Master(kSimpleTag, {Text(kTagName, "N"), nested});
    Bytes tag = Master(kTag, {nested, SimpleTagOf("TITLE", "Top")});
    Opened mkv(File({InfoOf(1e9), MinimalTracks(), Master(kTags, {tag})}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    ASSERT_EQ(mkv.TagCount(), 1u);
    ASSERT_EQ(mkv.TagAt(0).nSimpleTags, 2u);
    EXPECT_STREQ(mkv.TagAt(0).SimpleTags[1].Value, "Top");
}

TEST(MatroskaFileTest, ReadsTrackFieldsWithTheirDefaults) {
    // Gives no display size, so it has to be derived from the pixels less the crop: the width
    // stays 1920 and the height becomes 1088 - 8 = 1080.
    Bytes video = TrackEntry(
        1, "V_MPEG4/ISO/AVC",
        {UInt(kDefaultDuration, 40000000), Element(kCodecPrivate, Bytes{1, 2, 3}),
         Master(kVideo,
                {UInt(kPixelWidth, 1920), UInt(kPixelHeight, 1088), UInt(kPixelCropBottom, 8)})});
    Bytes audio = TrackEntry(2, "A_AC3",
                             {Master(kAudio, {Float(kSamplingFrequency, 44100.0, 4),
                                              UInt(kChannels, 300), UInt(kBitDepth, 16)})});
    // Has no Audio element, so the defaults apply: 8000 Hz and one channel.
    Bytes bare = TrackEntry(2, "A_MPEG/L3");
    Opened mkv(File({InfoOf(1e9), Master(kTracks, {video, audio, bare})}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    ASSERT_EQ(mkv_GetNumTracks(mkv.File()), 3u);
    const TrackInfo& v = *mkv_GetTrackInfo(mkv.File(), 0);
    EXPECT_EQ(v.DefaultDuration, 40000000u);
    ASSERT_EQ(v.CodecPrivateSize, 3u);
    EXPECT_EQ(static_cast<const uint8*>(v.CodecPrivate)[2], 3);
    EXPECT_EQ(v.Video.PixelHeight, 1088u);
    EXPECT_EQ(v.Video.DisplayWidth, 1920u);
    EXPECT_EQ(v.Video.DisplayHeight, 1080u);
    const TrackInfo& a = *mkv_GetTrackInfo(mkv.File(), 1);
    EXPECT_EQ(mkv_TruncFloat(a.Audio.SamplingFreq), 44100);
    EXPECT_EQ(a.Audio.Channels, 255);  // saturated to its 8 bits
    EXPECT_EQ(a.Audio.BitDepth, 16);
    const TrackInfo& b = *mkv_GetTrackInfo(mkv.File(), 2);
    EXPECT_EQ(mkv_TruncFloat(b.Audio.SamplingFreq), 8000);
    EXPECT_EQ(b.Audio.Channels, 1);
    // Index 3 is one past the last of three tracks and yields null instead of a pointer beyond the
    // array.
    EXPECT_EQ(mkv_GetTrackInfo(mkv.File(), 3), nullptr);
}

// Converting a double that does not fit an integer is undefined in C++, so the edges need fixed
// results: negatives and NaN become 0, and 1e30, beyond the 64-bit range of about 9.2e18, becomes
// INT64_MAX.
TEST(MatroskaFileTest, TruncFloat) {
    EXPECT_EQ(mkv_TruncFloat(48000.9), 48000);
    EXPECT_EQ(mkv_TruncFloat(-5.0), 0);
    EXPECT_EQ(mkv_TruncFloat(std::nan("")), 0);
    EXPECT_EQ(mkv_TruncFloat(1e30), INT64_MAX);
}

TEST(MatroskaFileTest, RefusesWhatIsNotMatroska) {
    // Each row breaks one thing an open depends on: the header, its document type or limits, or
    // the segment. A first byte of 0 has no marker bit to give a width, so it can start neither an
    // ID nor a size.
    struct Case {
        const char* mName;
        Bytes mBytes;
    } cases[] = {
        {"empty", {}},
        {"no EBML header", Cat({Element(kSegment, InfoOf(1e9))})},
        {"other doc type", Cat({EbmlHeader("foo"), SegmentOf({InfoOf(1e9), MinimalTracks()})})},
        {"read version",
         Cat({EbmlHeader("matroska", {UInt(kDocTypeReadVersion, 9)}), SegmentOf({InfoOf(1e9)})})},
        {"ID width limit 9",
         Cat({EbmlHeader("matroska", {UInt(kEBMLMaxIDLength, 9)}), SegmentOf({InfoOf(1e9)})})},
        {"no segment", EbmlHeader()},
        {"empty segment", Cat({EbmlHeader(), SegmentOf({})})},
        {"zero first byte", Cat({EbmlHeader(), Bytes{0x00, 0x53, 0x80, 0x67, 0x81, 0x00}})},
        {"size first byte 0",
         Cat({EbmlHeader(), Id(kSegment), Bytes{0x00, 1, 2, 3, 4, 5, 6, 7, 8}})},
        {"cut EBML header", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x88, 0x42}},
        {"unknown-size header", Cat({Id(kEBML), UnknownSize(), Text(kDocType, "webm")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Opened mkv(c.mBytes);
        EXPECT_EQ(mkv.File(), nullptr);
        // The buffer starts zeroed, so any text in it was written by the failed open.
        EXPECT_FALSE(mkv.Error().empty());
    }
}

TEST(MatroskaFileTest, SizesBeyondTheParentOrTheFileStayBounded) {
    // A child claiming more than its parent holds ends the parent's walk;
    // a CodecPrivate claiming more than the file is never allocated whole.
    Bytes liar = Cat({Id(kTitle), Size(1000), Bytes{'x'}});
    // Element measures what is really there, so Info's size is right while the title inside it
    // claims 1000 bytes and has one.
    Bytes info = Element(kInfo, Cat({UInt(kTimecodeScale, 1), liar}));
    // The track entry, Tracks and the segment all have unknown sizes, so no parent limits the
    // claim of 1 << 40 bytes. Only the end of the file can show it to be false.
    Bytes bigPrivate = Cat({Id(kTrackEntry), UnknownSize(),
                            Cat({UInt(kTrackType, 1), Text(kCodecID, "V_MPEG2"), Id(kCodecPrivate),
                                 Size(uint64_t(1) << 40), Bytes{1, 2}})});
    Bytes segment =
        UnknownSizeMaster(kSegment, Cat({info, UnknownSizeMaster(kTracks, bigPrivate)}));
    Opened mkv(Cat({EbmlHeader(), segment}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_EQ(mkv.Title(), nullptr);
    ASSERT_EQ(mkv_GetNumTracks(mkv.File()), 1u);
    EXPECT_STREQ(mkv_GetTrackInfo(mkv.File(), 0)->CodecID, "V_MPEG2");
    // The fields read before the bad element are kept, and the track is reported without private
    // data.
    EXPECT_EQ(mkv_GetTrackInfo(mkv.File(), 0)->CodecPrivate, nullptr);
    EXPECT_LT(mkv.Stream().GetBytesRead(), 64u * 1024);
}

TEST(MatroskaFileTest, CropsThatWrapIn32BitsGiveNoDisplaySize) {
    // 0xFFFFFFFF + 2 is 1 in 32 bits, which would pass for a one-pixel crop.
    Bytes video = TrackEntry(1, "V_MPEG2",
                             {Master(kVideo, {UInt(kPixelWidth, 1920), UInt(kPixelHeight, 1080),
                                              UInt(kPixelCropLeft, 0xFFFFFFFF),
                                              UInt(kPixelCropRight, 2), UInt(kPixelCropTop, 4)})});
    Opened mkv(File({InfoOf(1e9), Master(kTracks, {video})}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    const TrackInfo& v = *mkv_GetTrackInfo(mkv.File(), 0);
    // A wrapped sum would give 1920 - 1 = 1919 here. The height is worked out on its own and stays
    // usable: 1080 - 4 = 1076.
    EXPECT_EQ(v.Video.DisplayWidth, 0u);
    EXPECT_EQ(v.Video.DisplayHeight, 1076u);
}

TEST(MatroskaFileTest, ValuesOfOneFileStayWithinABudget) {
    // 200 values of 60000 bytes, each within the per-element limit: 12 MB
    // in all, more than a file is allowed to make us read and hold.
    std::vector<Bytes> simpleTags;
    for (int i = 0; i < 200; ++i)
        simpleTags.push_back(SimpleTagOf("COMMENT", std::string(60000, 'c')));
    Bytes tags = Element(kTags, Element(kTag, Cat(simpleTags)));
    Opened mkv(File({InfoOf(1e9, "Kept"), MinimalTracks(), tags}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_STREQ(mkv.Title(), "Kept");
    ASSERT_EQ(mkv.TagCount(), 1u);
    const Tag& tag = mkv.TagAt(0);
    size_t kept = 0;
    for (uint32 i = 0; i < tag.nSimpleTags; ++i) {
        // Value may be null where a tag was kept but its text was not, so strlen must not be
        // called unchecked.
        if (tag.SimpleTags[i].Value) kept += std::strlen(tag.SimpleTags[i].Value);
    }
    // With values of 60000 bytes, the two bounds mean that between 70 and 139 of the 200 were
    // kept. The budget must cut the list short without dropping it altogether.
    EXPECT_GT(kept, 4u * 1024 * 1024);
    EXPECT_LE(kept, 8u * 1024 * 1024);
    EXPECT_LT(mkv.Stream().GetBytesRead(), 10u * 1024 * 1024);
}

TEST(MatroskaFileTest, ManyTinyElementsEndWithinTheElementBudget) {
    // Each pair is an empty Void, the ID 0xEC and a size of 0, so 150000 elements take only 300000
    // bytes. A limit on bytes would not stop them; a limit on elements does.
    Bytes voids;
    for (int i = 0; i < 150000; ++i) {
        voids.push_back(0xEC);
        voids.push_back(0x80);
    }
    Opened mkv(File({InfoOf(1e9, "Budget"), MinimalTracks(), voids, Tags("Never reached")}));
    ASSERT_NE(mkv.File(), nullptr) << mkv.Error();
    EXPECT_STREQ(mkv.Title(), "Budget");
    // Running out of elements is not a failure: the open succeeds with what was read so far, and
    // the Tags behind the voids stay unread.
    EXPECT_EQ(mkv.TagCount(), 0u);
}

namespace {

// An InputStream over bytes in memory whose allocator counts, and can be
// made to fail from a given call on.
struct CountingInput {
    InputStream mTable;  // first member: the callbacks convert back
    const Bytes* mBytes = nullptr;
    // Counts requests only while mFailFrom is set to 0 or more, refused ones included.
    int mAllocations = 0;
    // Blocks handed out and not yet freed. It must be back at 0 once the file is closed or the
    // open has failed.
    int mLive = 0;
    int mFailFrom = -1;

    // The cast is valid only while mTable is the first member and the struct keeps its standard
    // layout. A virtual method or a member put before mTable would break the callbacks.
    static CountingInput& Of(InputStream* aStream) {
        return *reinterpret_cast<CountingInput*>(aStream);
    }
    // Returns a short count near the end and 0 at or past it, so reading beyond the data looks
    // like the end of the file and not like an error.
    static int Read(InputStream* aStream, qvuint64 aPosition, void* aBuffer, int aCount) {
        const Bytes& bytes = *Of(aStream).mBytes;
        if (aPosition >= bytes.size()) return 0;
        size_t count = std::min<size_t>(static_cast<size_t>(aCount), bytes.size() - aPosition);
        std::memcpy(aBuffer, bytes.data() + aPosition, count);
        return static_cast<int>(count);
    }
    // A negative mFailFrom permits everything and skips the count. With 2, the first two requests
    // pass and the third and later ones fail.
    static bool Allowed(CountingInput& aInput) {
        return aInput.mFailFrom < 0 || aInput.mAllocations++ < aInput.mFailFrom;
    }
    static void* Alloc(InputStream* aStream, size_t aSize) {
        CountingInput& input = Of(aStream);
        if (!Allowed(input)) return nullptr;
        ++input.mLive;
        return std::malloc(aSize);
    }
    // Only a call without an old block adds a live one; resizing leaves the number alone. When
    // refused, the old block remains valid and the caller still has to free it.
    static void* Realloc(InputStream* aStream, void* aMemory, size_t aSize) {
        CountingInput& input = Of(aStream);
        if (!Allowed(input)) return nullptr;
        if (!aMemory) ++input.mLive;
        return std::realloc(aMemory, aSize);
    }
    static void Free(InputStream* aStream, void* aMemory) {
        if (!aMemory) return;
        --Of(aStream).mLive;
        std::free(aMemory);
    }

    // mTable() zeroes the table, so callbacks not set here are null. Only a pointer to the bytes
    // is kept, so they must outlive this object.
    explicit CountingInput(const Bytes& aBytes) : mTable(), mBytes(&aBytes) {
        mTable.read = Read;
        mTable.memalloc = Alloc;
        mTable.memrealloc = Realloc;
        mTable.memfree = Free;
    }
};

}  // namespace

TEST(MatroskaFileTest, AllMemoryGoesThroughTheCallbacksAndFailuresAreClean) {
    // Holds one of each thing that needs memory of its own: a title, private data, a target, a
    // simple tag and an attachment. A refused allocation can thus fall into each of these paths.
    Bytes file =
        File({InfoOf(1e9, "T"),
              Master(kTracks, {TrackEntry(1, "V_MPEG2", {Element(kCodecPrivate, Bytes(9, 1))}),
                               TrackEntry(2, "A_AAC")}),
              Master(kTags, {Master(kTag, {Master(kTargets, {UInt(kTagTrackUID, 1)}),
                                           SimpleTagOf("TITLE", "x")})}),
              Master(kAttachments, {AttachedFile("cover.jpg", "image/jpeg", Bytes(5, 2))})});
    int needed = 0;
    {
        CountingInput input(file);
        MatroskaFile* mkv = mkv_OpenEx(&input.mTable, 0, 0, nullptr, 0);
        ASSERT_NE(mkv, nullptr);
        // Shows that the open really uses these callbacks; without it, the 0 after closing would
        // prove nothing.
        EXPECT_GT(input.mLive, 10);
        mkv_Close(mkv);
        EXPECT_EQ(input.mLive, 0);
        CountingInput counter(file);
        // High enough to refuse nothing, but not negative, so that the requests are counted. The
        // total gives the number of failure points to try.
        counter.mFailFrom = 1 << 30;
        mkv_Close(mkv_OpenEx(&counter.mTable, 0, 0, nullptr, 0));
        needed = counter.mAllocations;
    }
    // Fails the open at each request in turn. Whether it returns null or a partial file is left
    // open; what counts is that after mkv_Close no block remains.
    for (int failFrom = 0; failFrom < needed; ++failFrom) {
        SCOPED_TRACE(failFrom);
        CountingInput input(file);
        input.mFailFrom = failFrom;
        char error[64];
        mkv_Close(mkv_OpenEx(&input.mTable, 0, 0, error, sizeof error));
        EXPECT_EQ(input.mLive, 0);
    }
}
