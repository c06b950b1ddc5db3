// What a FLAC metadata walk costs whatever the layout: spread blocks, lists
// of millions of empty comments and single huge comments are each answered
// in a few dozen reads, and a comment over the cap is not copied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/flac/FLACParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FlacBuilder.h"
#include "tests/support/PatternStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr qvuint64 kMiB = 1024 * 1024;
constexpr qvuint64 kSizes[] = {kMiB, 64 * kMiB, 6 * 1024 * kMiB};
constexpr qvuint64 kMaxReads = 64;
constexpr uint32_t kLargestBlock = 0xFFFFFF;

Bytes Head() {
    return flac::File({flac::StreamInfo(44100, 2, 16, 44100 * 60)});
}

// A block header of aType claiming aLength bytes, then aBody.
Bytes Header(uint8_t aType, uint32_t aLength, const Bytes& aBody = {}) {
    ByteWriter w;
    w.U8(aType).BE24(aLength).Bytes(aBody);
    return w.Get();
}

// A comment list of the largest block: no vendor, a count of 2^32 - 1.
Bytes EndlessCommentList() {
    ByteWriter w;
    w.LE32(0).LE32(0xFFFFFFFF);
    return Header(flac::kVorbisComment, kLargestBlock, w.Get());
}

Bytes Cat(Bytes aHead, const Bytes& aTail) {
    aHead.insert(aHead.end(), aTail.begin(), aTail.end());
    return aHead;
}

struct Case {
    const char* mName;
    Bytes mHead;
    Bytes mUnit;
};

std::vector<Case> Cases() {
    Bytes spread = Header(flac::kPadding, 4096 - 4);
    spread.resize(4096, 0);
    Bytes farApart = Header(flac::kApplication, 256 * 1024 - 4);
    farApart.resize(256 * 1024, 0);
    ByteWriter oneComment;
    oneComment.LE32(0).LE32(1).LE32(kLargestBlock - 12).Text("TITLE=");
    return {
        {"empty padding blocks", Head(), Header(flac::kPadding, 0)},
        {"padding blocks a 4 KiB block apart", Head(), spread},
        {"blocks 256 KiB apart", Head(), farApart},
        {"a list of empty comments", Cat(Head(), EndlessCommentList()), {0, 0, 0, 0}},
        {"one comment of 16 MiB",
         Cat(Head(), Header(flac::kVorbisComment, kLargestBlock, oneComment.Get())),
         {'a'}},
    };
}

TEST(FLACReads, AnyMetadataLayoutIsWalkedInFewReads) {
    for (const Case& c : Cases()) {
        for (qvuint64 size : kSizes) {
            SCOPED_TRACE(::testing::Message() << c.mName << ", " << size << " bytes");
            PatternStream stream(c.mHead, c.mUnit, size);
            std::unique_ptr<qvMediaInfo> info(FLACParser(nullptr).Parse(stream));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
            EXPECT_LE(stream.GetReadCount(), kMaxReads);
            EXPECT_FALSE(info->Has(kqvInfo_Title));
        }
    }
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aFile) {
    qvMemoryMediaStream stream(aFile.data(), aFile.size());
    return std::unique_ptr<qvMediaInfo>(FLACParser(nullptr).Parse(stream));
}

// A text comment over the cap is skipped and the ones after it are read; a
// picture comment over the cap is still located, whole, from its start.
TEST(FLACReads, CommentsOverTheCapAreSkippedNotCopied) {
    const std::string longTitle = "TITLE=" + std::string(100 * 1024, 'x');
    auto info = Parse(flac::File(
        {flac::StreamInfo(44100, 2, 16, 1), flac::Comments({longTitle, "ARTIST=After"}, true)}));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_Title));
    EXPECT_EQ(info->mCreator, "After");

    ogg::PictureForm cover;
    cover.mData = Bytes(120 * 1024, 0xD8);
    const std::string value = ogg::Base64(ogg::PictureBlock(cover));
    Bytes file = flac::File({flac::StreamInfo(44100, 2, 16, 1),
                             flac::Comments({"METADATA_BLOCK_PICTURE=" + value}, true)});
    info = Parse(file);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->HasPicture());
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    EXPECT_EQ(info->mPictureSize, value.size());
    const std::string stored(file.begin() + static_cast<long>(info->mPictureOffset),
                             file.begin() + static_cast<long>(info->mPictureOffset + value.size()));
    EXPECT_EQ(stored, value);
    EXPECT_EQ(info->mPictureEncoding, 1u);  // base64 text of a picture block
}

}  // namespace
