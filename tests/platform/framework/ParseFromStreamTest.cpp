/*
 * Checks how ParseFromStream cuts a stream into a head and a tail and passes them to the virtual
 * Read. The test parser sets the two sizes, forwards Parse to ParseFromStream, and stores what
 * Read receives for comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/framework/qvMediaParser.h"
#include "platform/streams/qvMemoryMediaStream.h"

namespace {

// Records what the frame handed to Read.
class HeadTailParser : public qvMediaParser {
  public:
    HeadTailParser() : qvMediaParser("TEST", nullptr, false) {}
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override {
        return ParseFromStream(aStream, mHead, mTail);
    }
    qvMediaInfo* Read(const uint8* aHead, uint32 aHeadSize, const uint8* aTail, uint32 aTailSize,
                      qvuint64 aMediaSize) override {
        // The bytes are copied, so the checks do not depend on the buffers after Read has
        // returned.
        mSeenHead.assign(aHead, aHead + aHeadSize);
        mSeenTail.assign(aTail, aTail + aTailSize);
        mSeenSize = aMediaSize;
        // Read gives a record each time, so a null result from Parse means that Read was not
        // reached.
        return new qvMediaInfo();
    }
    uint32 mHead = 0, mTail = 0;
    std::vector<uint8> mSeenHead, mSeenTail;
    qvuint64 mSeenSize = 0;
};

TEST(ParseFromStream, HeadAndTailAreCutToTheMediaSize) {
    std::vector<uint8> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8>(i);
    struct Case {
        uint32 mHead, mTail;
        size_t mHeadSeen, mTailSeen;
    } cases[] = {{10, 10, 10, 10}, {1000, 20, 100, 20}, {10, 1000, 10, 100}, {10, 0, 10, 0}};
    for (const Case& c : cases) {
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        HeadTailParser parser;
        parser.mHead = c.mHead;
        parser.mTail = c.mTail;
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        ASSERT_EQ(parser.mSeenHead.size(), c.mHeadSeen);
        ASSERT_EQ(parser.mSeenTail.size(), c.mTailSeen);
        EXPECT_EQ(parser.mSeenSize, 100u);
        // An empty tail has no first or last byte to look at. Otherwise values equal offsets, so a
        // tail of 20 runs from 80 to 99.
        if (c.mTailSeen) {
            EXPECT_EQ(parser.mSeenTail.back(), 99);
            EXPECT_EQ(parser.mSeenTail.front(), 100 - c.mTailSeen);
        }
    }
}

TEST(ParseFromStream, UnreadableHeadGivesNoRecordAndUnknownSizeNoTail) {
    HeadTailParser parser;
    parser.mHead = 16;
    parser.mTail = 16;
    qvMemoryMediaStream empty(nullptr, 0);
    EXPECT_EQ(std::unique_ptr<qvMediaInfo>(parser.Parse(empty)), nullptr);

    std::vector<uint8> bytes(64, 7);
    // The last argument makes the stream report no size. Without it the start of the tail cannot
    // be worked out, so Read gets the 16-byte head alone.
    qvMemoryMediaStream unsized(bytes.data(), bytes.size(), false);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(unsized));
    ASSERT_TRUE(info);
    EXPECT_EQ(parser.mSeenHead.size(), 16u);
    EXPECT_TRUE(parser.mSeenTail.empty());
}

}  // namespace
