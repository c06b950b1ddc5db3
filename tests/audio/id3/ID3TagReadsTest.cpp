// What an ID3v2 walk costs: the padding ends it, a tag of a few hundred
// kilobytes is read in one call, and no layout of the tag, however large,
// makes the walk read on frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/id3/ID3TagReader.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/PatternStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr qvuint64 kMiB = 1024 * 1024;
// The largest size an ID3v2 header can give: 28 bits.
constexpr uint32_t kLargestTag = 0x0FFFFFFF;

const char* TitleId(int aMajor) {
    return aMajor == 2 ? "TT2" : "TIT2";
}
const char* AlbumId(int aMajor) {
    return aMajor == 2 ? "TAL" : "TALB";
}

qvuint64 ReadTag(qvMediaParserStream& aStream, int aMajor, qvID3Tags& aTags) {
    ID3TagReader reader(aStream, aTags);
    qvuint64 tagEnd = 0;
    reader.GetTag(aMajor == 2 ? id3_v2_0 : aMajor == 3 ? id3_v2_3 : id3_v2_4, tagEnd);
    return tagEnd;
}

// A frame written after zero bytes lies in the padding and is not read, in
// every version; the tag still ends where its header says.
TEST(ID3TagReads, PaddingEndsTheWalk) {
    for (int major : {2, 3, 4}) {
        SCOPED_TRACE(major);
        Id3Builder tag(major);
        tag.Text(TitleId(major), "Song").Padding(major == 2 ? 6 : 10).Text(AlbumId(major), "Lost");
        tag.Padding(64);
        Bytes bytes = tag.Build();
        bytes.resize(bytes.size() + 512, 0);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        qvID3Tags tags;
        EXPECT_EQ(ReadTag(stream, major, tags), 10u + tag.BodySize());
        EXPECT_EQ(tags.mTitle, "Song");
        EXPECT_TRUE(tags.mAlbum.IsEmpty());
    }
}

struct ReadCase {
    const char* mName;
    int mMajor;
    Bytes mHead;  // the tag's header and frames
    Bytes mUnit;  // what fills the rest of the file
    qvuint64 mSize;
    uint32_t mMaxReads;
};

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cases;
    // A preallocated tag of zeros and a tag with a mebibyte of padding.
    cases.push_back({"256 MiB of zeros",
                     3,
                     Id3Builder(3).TagSize(kLargestTag).Build(),
                     {0},
                     kLargestTag + 10 + kMiB,
                     2});
    for (int major : {3, 4}) {
        Id3Builder padded(major);
        padded.Text(TitleId(major), "Song").TagSize(static_cast<uint32_t>(kMiB));
        cases.push_back({"1 MiB of padding", major, padded.Build(), {0}, 2 * kMiB, 2});
    }
    // ID3v2.3 empty frames are stepped over one header at a time: the walk
    // stops after its cap on header bytes, a few blocks in.
    Bytes empty = {'T', 'X', 'X', 'X', 0, 0, 0, 0, 0, 0};
    cases.push_back({"256 MiB of empty frames", 3, Id3Builder(3).TagSize(kLargestTag).Build(),
                     empty, kLargestTag + 10 + kMiB, 8});
    // Frames a block apart: each header outside the held block is a read,
    // and only a few of them are made.
    Bytes far = {'P', 'R', 'I', 'V', 0, 4, 0, 0, 0, 0};
    far.resize(far.size() + 0x10000, 0x55);
    cases.push_back({"frames 64 KiB apart", 3, Id3Builder(3).TagSize(kLargestTag).Build(), far,
                     kLargestTag + 10 + kMiB, 24});
    return cases;
}

TEST(ID3TagReads, LargeTagsAreWalkedInFewReads) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.mName + std::string(" v2.") + std::to_string(c.mMajor));
        PatternStream stream(c.mHead, c.mUnit, c.mSize);
        qvID3Tags tags;
        (void)ReadTag(stream, c.mMajor, tags);
        EXPECT_LE(stream.GetReadCount(), c.mMaxReads);
        if (c.mHead.size() > 20) {
            EXPECT_EQ(tags.mTitle, "Song");
        }
    }
}

// A tag of a hundred small frames, then its audio: one read for the
// caller's first block and one for the rest of the tag, and every frame read.
TEST(ID3TagReads, ATagUpToTheBlockCapIsReadInOneCall) {
    Id3Builder tag(3);
    for (int i = 0; i < 100; ++i) tag.Frame("PRIV", Bytes(500, 0x20));
    tag.Text("TALB", "Last frame");
    Bytes bytes = tag.Build();
    ASSERT_LT(bytes.size(), ID3TagReader::kMaxTagBlockSize);
    bytes.resize(bytes.size() + 4096, 0);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvID3Tags tags;
    (void)ReadTag(stream, 3, tags);
    EXPECT_EQ(tags.mAlbum, "Last frame");
    EXPECT_LE(stream.GetReadCount(), 2u);
}

}  // namespace
