/*
 * Checks that qvBlockCache returns the right bytes of a stream and makes no more read calls than
 * needed. A Fixture pairs a byte pattern with a memory stream that counts calls and bytes; each
 * test lays a window and a cache over it, asks for ranges, then compares the data and the
 * counters. The exact counts are part of what is tested, so a change to the refill strategy shows
 * up here even when the data stays right. Two last tests cover the byte cursor and the saturating
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/qvBlockCache.h"
#include "frame/qvNumeric.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/MediaStreamDoubles.h"

namespace {

std::vector<uint8> Counting(size_t aSize) {
    std::vector<uint8> bytes(aSize);
    // i * 7 alone repeats every 256 bytes, so data from a block 1024 bytes off would look right.
    // The added i >> 8 tells them apart: byte 0 is 0, byte 1024 is 4.
    for (size_t i = 0; i < aSize; ++i) bytes[i] = static_cast<uint8>(i * 7 + (i >> 8));
    return bytes;
}

struct Fixture {
    explicit Fixture(size_t aSize, bool afKnownSize = true)
        : mBytes(Counting(aSize)), mStream(mBytes.data(), mBytes.size(), afKnownSize) {}
    // mBytes must stay declared before mStream: members are initialised in this order, and the
    // stream is built from the vector's data pointer.
    std::vector<uint8> mBytes;
    qvMemoryMediaStream mStream;
};

// The cursor must hold exactly the file's bytes at the offset it names.
void ExpectBytes(const Fixture& aFile, const qvByteCursor& aCursor, qvuint64 aOffset,
                 size_t aCount) {
    // The size comes first because the loop indexes up to aCount. aOffset counts from the start of
    // the stream, not of the window. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(aCursor.Size(), aCount);
    EXPECT_EQ(aCursor.FileOffset(), aOffset);
    for (size_t i = 0; i < aCount; ++i)
        ASSERT_EQ(aCursor.Data()[i], aFile.mBytes[aOffset + i]) << i;
}

TEST(BlockCache, ServesRequestsInsideTheBlockWithoutReading) {
    Fixture file(10000);
    qvBlockCache cache(qvStreamWindow(file.mStream), 1024);
    qvByteCursor cursor;
    ASSERT_TRUE(cache.Fetch(0, 8, cursor));
    ExpectBytes(file, cursor, 0, 8);
    // This range ends exactly at 1024, the last one the first block can serve.
    ASSERT_TRUE(cache.Fetch(1000, 24, cursor));
    ExpectBytes(file, cursor, 1000, 24);
    EXPECT_EQ(file.mStream.GetReadCount(), 1u);
    EXPECT_EQ(file.mStream.GetBytesRead(), 1024u);
}

TEST(BlockCache, ForwardRefillKeepsTheOverlap) {
    Fixture file(10000);
    qvBlockCache cache(qvStreamWindow(file.mStream), 1024);
    qvByteCursor cursor;
    ASSERT_TRUE(cache.Fetch(0, 16, cursor));
    ASSERT_TRUE(cache.Fetch(1020, 16, cursor));  // straddles the block's end
    ExpectBytes(file, cursor, 1020, 16);
    EXPECT_EQ(file.mStream.GetReadCount(), 2u);
    // Bytes 1020 to 1023 move to the front and the read continues at 1024, so the block then
    // covers [1020, 2044).
    EXPECT_EQ(file.mStream.GetBytesRead(), 1024u + 1020u);  // 4 bytes kept, not read again
}

TEST(BlockCache, BackwardScanRefillsOncePerBlock) {
    Fixture file(10000);
    qvBlockCache cache(qvStreamWindow(file.mStream), 1000);
    qvByteCursor cursor;
    // A refill must place the block so that it ends at the requested end, here [9000, 10000)
    // first, which then serves 250 steps of 4. The unsigned counter stops at 0 and does not wrap,
    // as the condition fails below 4.
    for (qvuint64 end = 10000; end >= 4; end -= 4) {
        ASSERT_TRUE(cache.FetchBefore(end, 4, cursor)) << end;
        ExpectBytes(file, cursor, end - 4, 4);
    }
    EXPECT_EQ(file.mStream.GetReadCount(), 10u);
    EXPECT_EQ(file.mStream.GetBytesRead(), 10000u);
}

TEST(BlockCache, NeverReadsPastTheWindow) {
    Fixture file(5000);
    qvStreamWindow window(file.mStream, 100, 200);
    qvBlockCache cache(window, 1024);
    qvByteCursor cursor;
    ASSERT_TRUE(cache.Fetch(0, 10, cursor));
    ExpectBytes(file, cursor, 100, 10);
    EXPECT_EQ(file.mStream.GetBytesRead(), 200u);
    EXPECT_FALSE(cache.Fetch(195, 10, cursor));
    // The sum of offset and count wraps to 1 in 64 bits, so a check that simply adds them would
    // accept this range.
    EXPECT_FALSE(cache.Fetch(kqvuint64_Max - 2, 4, cursor));
    ASSERT_TRUE(cache.FetchSome(195, 10, cursor));
    ExpectBytes(file, cursor, 295, 5);
    // Offset 200 is the window's end: with not one byte left, FetchSome fails instead of returning
    // an empty cursor.
    EXPECT_FALSE(cache.FetchSome(200, 1, cursor));
    EXPECT_FALSE(cache.Fetch(0, 2000, cursor));  // larger than the block
    // The refused requests above did not touch the stream.
    EXPECT_EQ(file.mStream.GetReadCount(), 1u);
}

TEST(BlockCache, UnknownSizeStopsWhereTheStreamEnds) {
    Fixture file(300, false);
    qvBlockCache cache(qvStreamWindow(file.mStream), 1024);
    qvByteCursor cursor;
    ASSERT_TRUE(cache.FetchSome(250, 100, cursor));
    ExpectBytes(file, cursor, 250, 50);
    EXPECT_FALSE(cache.Fetch(290, 20, cursor));
}

// A range is believed from the size where the stream knows it, and only
// once its last byte was read where it does not.
TEST(BlockCache, ReachesChecksTheSizeOrReadsTheLastByte) {
    // The stream has 300 bytes. With the size unknown, [0, 300) is proved by reading byte 299, and
    // [100, 301) fails on the missing byte 300. An empty range has no last byte to read, so at
    // 5000 it is accepted unread, while the known size refuses one at 301. The last row's end
    // overflows 64 bits and is refused without a read.
    struct Case {
        bool mfKnownSize;
        qvuint64 mOffset, mCount;
        bool mfReaches;
        uint32 mReads;
    } cases[] = {
        {true, 0, 300, true, 0},
        {true, 100, 201, false, 0},
        {true, 301, 0, false, 0},
        {false, 0, 300, true, 1},
        {false, 100, 201, false, 1},
        {false, 5000, 0, true, 0},
        {false, 1, kqvuint64_Max, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mfKnownSize << " " << c.mOffset << " " << c.mCount);
        Fixture file(300, c.mfKnownSize);
        // A block of one byte keeps the probe from reading ahead, which the limit on bytes read
        // relies on.
        qvBlockCache cache(qvStreamWindow(file.mStream), 1);
        EXPECT_EQ(cache.Reaches(c.mOffset, c.mCount), c.mfReaches);
        EXPECT_EQ(file.mStream.GetReadCount(), c.mReads);
        EXPECT_LE(file.mStream.GetBytesRead(), 1u);
    }
}

TEST(BlockCache, AdoptedBytesCostNoRead) {
    Fixture file(10000);
    qvBlockCache cache(qvStreamWindow(file.mStream), 4096);
    cache.Adopt(0, file.mBytes.data(), 4096);
    qvByteCursor cursor;
    ASSERT_TRUE(cache.Fetch(4000, 96, cursor));
    ExpectBytes(file, cursor, 4000, 96);
    EXPECT_EQ(file.mStream.GetReadCount(), 0u);
}

// Reads of any count: through the block when they fit it, else the part the
// block holds from memory and the rest in one call, the block kept.
TEST(BlockCache, ReadOfAnyCountCostsOneCallAndKeepsTheBlock) {
    // With [0, 1024) held, 3000 bytes from 1000 take 24 from the block and read 2976. A short
    // request outside the block costs a whole refill of 1024, or only the 100 bytes left from 9900
    // on.
    struct Case {
        const char* mName;
        qvuint64 mOffset;
        uint32 mCount;
        bool mfSome;
        uint32 mGot;
        uint32 mReads;  // after the priming read
        uint32 mBytes;
    } cases[] = {
        {"inside the block", 100, 200, false, 200, 0, 0},
        {"refill", 5000, 200, false, 200, 1, 1024},
        {"large, nothing held", 2000, 3000, false, 3000, 1, 3000},
        {"large, start held", 1000, 3000, false, 3000, 1, 2976},
        {"large, to the end", 9000, 3000, true, 1000, 1, 1000},
        {"small, to the end", 9900, 500, true, 100, 1, 100},
        {"at the end", 10000, 8, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Fixture file(10000);
        qvBlockCache cache(qvStreamWindow(file.mStream), 1024);
        qvByteCursor cursor;
        ASSERT_TRUE(cache.Fetch(0, 4, cursor));  // the block holds [0, 1024)
        const qvuint64 reads = file.mStream.GetReadCount();
        const qvuint64 bytes = file.mStream.GetBytesRead();
        std::vector<uint8> out(c.mCount);
        // ReadSome takes the wanted count here and replaces it with the count delivered. Read
        // leaves it alone, so mGot equals mCount in those rows. At the end ReadSome succeeds with
        // 0 bytes, unlike FetchSome.
        uint32 got = c.mCount;
        ASSERT_TRUE(c.mfSome ? cache.ReadSome(c.mOffset, &got, out.data())
                             : cache.Read(c.mOffset, c.mCount, out.data()));
        ASSERT_EQ(got, c.mGot);
        for (uint32 i = 0; i < got; ++i) ASSERT_EQ(out[i], file.mBytes[c.mOffset + i]) << i;
        EXPECT_EQ(file.mStream.GetReadCount() - reads, c.mReads);
        EXPECT_EQ(file.mStream.GetBytesRead() - bytes, c.mBytes);
        // A large read leaves the block where it was.
        if (c.mGot > 1024) {
            EXPECT_TRUE(cache.Holds(0, 1024));
        }
    }
    Fixture file(10000);
    qvBlockCache cache(qvStreamWindow(file.mStream), 1024);
    uint8 out[16];
    EXPECT_FALSE(cache.Read(9990, 16, out));  // past the window
    EXPECT_EQ(file.mStream.GetReadCount(), 0u);
}

// A refill whose read ahead fails does not fail the bytes asked for.
TEST(BlockCache, FailedReadAheadStillServesTheAskedBytes) {
    const std::vector<uint8> bytes = Counting(10000);
    for (bool some : {false, true}) {
        SCOPED_TRACE(some);
        // The tail fails from 600 on. For [400, 500) the first call reads ahead into it and fails,
        // and a second call for just the asked bytes succeeds, hence two reads. [550, 650) itself
        // crosses the limit, and ReadSome too reports failure rather than a short count.
        FailingTailStream stream(bytes, 600);
        qvBlockCache cache(qvStreamWindow(stream), 1024);
        uint8 out[100];
        uint32 got = sizeof out;
        ASSERT_TRUE(some ? cache.ReadSome(400, &got, out) : cache.Read(400, sizeof out, out));
        EXPECT_EQ(got, sizeof out);
        EXPECT_EQ(out[0], bytes[400]);
        EXPECT_EQ(stream.GetReadCount(), 2u);
        got = sizeof out;
        EXPECT_FALSE(some ? cache.ReadSome(550, &got, out) : cache.Read(550, sizeof out, out));
    }
}

TEST(ByteCursor, SubKeepsFileOffsetAndByteOrder) {
    const uint8 bytes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    qvByteCursor cursor(bytes, sizeof bytes, 1000);
    cursor.SetBigEndian(false);
    ASSERT_TRUE(cursor.Skip(2));
    qvByteCursor sub;
    ASSERT_TRUE(cursor.Sub(4, sub));
    EXPECT_EQ(sub.FileOffset(), 1002u);
    uint16 value = 0;
    ASSERT_TRUE(sub.Get16(value));
    // Bytes 2 and 3 read as 0x0302 only if the sub-cursor took over the little-endian order;
    // big-endian would give 0x0203.
    EXPECT_EQ(value, 0x0302);
    EXPECT_EQ(sub.FileOffset(), 1004u);
    // Sub moved the parent past all four bytes at once, and reading from the sub-cursor does not
    // move it again.
    EXPECT_EQ(cursor.FileOffset(), 1006u);
}

TEST(Numeric, SaturatesInsteadOfWrapping) {
    // The quotient is rounded down, 21 / 2 = 10, and a divisor of 0 gives 0 instead of a trap. The
    // product needs more than 64 bits in between: only a quotient that does not fit may saturate.
    struct Case {
        qvuint64 mValue, mMul, mDiv, mExpected;
    } const cases[] = {
        {10, 8, 1, 80},
        {7, 3, 2, 10},
        {1, 1, 0, 0},
        {kqvuint64_Max, 2, 2, kqvuint64_Max},  // product needs 65 bits, quotient fits
        {kqvuint64_Max, 1000, 1000000, kqvuint64_Max / 1000},
        {kqvuint64_Max, kqvuint64_Max, 1, kqvuint64_Max},              // quotient too large
        {0x123456789ABCDEFull, 0x1000, 0x100, 0x123456789ABCDEF0ull},  // 69-bit product
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue);
        EXPECT_EQ(qvSatMulDiv64(c.mValue, c.mMul, c.mDiv), c.mExpected);
    }
    EXPECT_EQ(qvClampU32(0x100000000ull), 0xFFFFFFFFu);
    EXPECT_EQ(qvClampU32(5), 5u);
    EXPECT_EQ(qvSatMulDiv32(5000000000ull, 8, 1), 0xFFFFFFFFu);
    EXPECT_EQ(qvSatAdd64(kqvuint64_Max, 1), kqvuint64_Max);
}

}  // namespace
