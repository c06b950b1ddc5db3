// The variable-rate frame walk of a file whose first frame carries a Xing
// tag: the frames it counts are read in one block sized from the tag's
// frames and bytes, not a few kilobytes at a time.
#include <gtest/gtest.h>

#include <memory>

#include "audio/mpega/MP3Parser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ParseHelpers.h"

namespace {

TEST(MP3WalkReads, AXingTaggedFileIsWalkedInOneBlock) {
    std::vector<uint8_t> bytes = ReadDataFile("mp3/vbr_xing.mp3");
    ASSERT_GT(bytes.size(), 64u * 1024);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    std::unique_ptr<qvMediaInfo> info(MP3Parser(nullptr).Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 11u);
    // The tag reader's first block, the search's first block, the walk's
    // block and the ID3v1 block at the end.
    EXPECT_LE(stream.GetReadCount(), 4u);
    EXPECT_LE(stream.GetBytesRead(), bytes.size());
}

}  // namespace
