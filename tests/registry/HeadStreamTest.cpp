// The registry's head block: handed out where it lies to a parser that only
// looks at its head, grown as a read would grow it, and not grown at once to
// its limit by a read longer than itself, whose parser holds those bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/framework/qvMediaParser.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvHeadStream.h"

namespace {

std::vector<uint8> Counting(size_t aSize) {
    std::vector<uint8> bytes(aSize);
    for (size_t i = 0; i < aSize; ++i) bytes[i] = static_cast<uint8>(i * 13 + (i >> 9));
    return bytes;
}

// Keeps where the frame's head lay and what it held.
class HeadParser : public qvMediaParser {
  public:
    explicit HeadParser(uint32 aHead) : qvMediaParser("TEST", nullptr, false), mHead(aHead) {}
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override {
        return ParseFromStream(aStream, mHead, 0);
    }
    qvMediaInfo* Read(const uint8* aHead, uint32 aHeadSize, const uint8*, uint32,
                      qvuint64) override {
        mSeenAt = aHead;
        mSeen.assign(aHead, aHead + aHeadSize);
        return new qvMediaInfo();
    }
    uint32 mHead;
    const uint8* mSeenAt = nullptr;
    std::vector<uint8> mSeen;
};

TEST(HeadStream, ParseFromStreamLooksAtTheHeadWhereItLies) {
    const std::vector<uint8> bytes = Counting(200000);
    struct Case {
        const char* mName;
        uint32 mGrowth;   // SetGrowth's limit (0: the head does not grow)
        uint32 mWant;     // the parser's head size
        bool mfHeld;      // handed out from the head block
        uint32 mReads;    // on the file, after the head's own
        qvuint64 mBytes;  // the same
    } cases[] = {
        {"inside the head", 0, 4096, true, 0, 0},
        {"grown to the limit", 100000, 65536, true, 1, 100000 - 16384},
        {"past a head that cannot grow", 0, 65536, false, 1, 65536 - 16384},
        {"past the limit", 40000, 65536, false, 2, 65536 - 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream file(bytes.data(), bytes.size());
        qvHeadStream head(file, 16384);
        head.SetGrowth(c.mGrowth, false);
        const qvuint64 reads = file.GetReadCount(), read = file.GetBytesRead();
        HeadParser parser(c.mWant);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(head));
        ASSERT_TRUE(info);
        ASSERT_EQ(parser.mSeen.size(), c.mWant);
        EXPECT_EQ(std::memcmp(parser.mSeen.data(), bytes.data(), c.mWant), 0);
        EXPECT_EQ(parser.mSeenAt == head.Head().Data(), c.mfHeld);
        EXPECT_EQ(file.GetReadCount() - reads, c.mReads);
        EXPECT_EQ(file.GetBytesRead() - read, c.mBytes);
    }
}

TEST(HeadStream, AFileShorterThanTheHeadIsHandedOutWhole) {
    const std::vector<uint8> bytes = Counting(3000);
    qvMemoryMediaStream file(bytes.data(), bytes.size());
    qvHeadStream head(file, 16384);
    HeadParser parser(65536);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(head));
    ASSERT_TRUE(info);
    EXPECT_EQ(parser.mSeen.size(), bytes.size());
    EXPECT_EQ(parser.mSeenAt, head.Head().Data());
    EXPECT_EQ(file.GetReadCount(), 1u);
}

// Short reads past the head grow it, so the next parser's search finds them
// in memory; where it would grow at once to its limit, a read longer than the
// head is served as asked. Doublings go on for long reads (a long tag).
TEST(HeadStream, LongReadsGrowTheHeadOnlyInDoublings) {
    const std::vector<uint8> bytes = Counting(200000);
    struct Case {
        const char* mName;
        bool mfDoubling;
        uint32 mCount;
        size_t mHeadAfter;
        qvuint64 mBytes;
    } cases[] = {
        {"short, at once", false, 8192, 100000, 100000 - 16384},
        {"long, at once", false, 40000, 16384, 10000 + 40000 - 16384},
        {"short, doubling", true, 8192, 32768, 32768 - 16384},
        {"long, doubling", true, 40000, 50000, 50000 - 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream file(bytes.data(), bytes.size());
        qvHeadStream head(file, 16384);
        head.SetGrowth(100000, c.mfDoubling);
        const qvuint64 read = file.GetBytesRead();
        std::vector<uint8> out(c.mCount);
        ASSERT_TRUE(head.ReadFrom(10000, c.mCount, out.data()));
        EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 10000, c.mCount), 0);
        EXPECT_EQ(head.Head().Size(), c.mHeadAfter);
        EXPECT_EQ(file.GetBytesRead() - read, c.mBytes);
        EXPECT_EQ(file.GetReadCount(), 2u);
    }
}

}  // namespace
