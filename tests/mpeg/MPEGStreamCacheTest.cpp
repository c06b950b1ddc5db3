/*
 * Drives the stream cache over files held in memory and checks two things at once: that the bytes
 * handed out are the file's, and how many stream calls and bytes they cost. Each test wraps a
 * Counting buffer in a stream and puts a cache on that. The stream's counters run from its
 * creation, so an expected number depends on the steps before it in the test. Bytes are fetched
 * through Read, which also checks the cursor; WindowMatches uses it to compare a whole window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mpeg/qvMPEGStreamCache.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MediaStreamDoubles.h"

namespace {

// The cursor's first byte, or NULL when the read fails; the cursor's file
// offset must be where the cache's cursor was.
const uint8* Read(qvMPEGStreamCache& aCache, uint32 aCount) {
    const qvuint64 at = aCache.Tell();
    qvByteCursor bytes;
    if (!aCache.Read(aCount, bytes)) return nullptr;
    EXPECT_EQ(bytes.BaseOffset(), at);
    EXPECT_EQ(bytes.Size(), aCount);
    EXPECT_EQ(aCache.Tell(), at + aCount);
    return bytes.Data();
}

std::vector<uint8_t> Counting(size_t aSize) {
    std::vector<uint8_t> bytes(aSize);
    // Seven per byte repeats every 256 bytes, so the block number is added: byte 0 is 0 and byte
    // 256 is 1792 + 1, cut to 1. A window loaded 256 bytes off thus shows.
    for (size_t i = 0; i < aSize; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

TEST(MPEGStreamCache, SeekInsideTheWindowReadsNothing) {
    std::vector<uint8_t> bytes = Counting(120000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_TRUE(cache.Seek(0));
    EXPECT_EQ(stream.GetReadCount(), 1u);
    // Last byte of the window 0 to 32767. Offset 32768 below is the first to need a load, and the
    // seek itself does it, before any Read.
    ASSERT_TRUE(cache.Seek(32767));
    EXPECT_EQ(stream.GetReadCount(), 1u);
    const uint8* p = Read(cache, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, bytes[32767]);
    ASSERT_TRUE(cache.Seek(32768));
    EXPECT_EQ(stream.GetReadCount(), 2u);
    EXPECT_EQ(cache.WindowStart(), 32768u);
    p = Read(cache, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], bytes[32771]);
}

TEST(MPEGStreamCache, SequentialReadsCostOneReadPerWindow) {
    std::vector<uint8_t> bytes = Counting(188 * 1000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    // The window is a whole number of packets, 36096 bytes, so no packet straddles its edge.
    qvMPEGStreamCache cache(stream, 188 * 192);
    size_t packets = 0;
    while (const uint8* p = Read(cache, 188)) {
        ASSERT_EQ(p[0], bytes[packets * 188]);
        ++packets;
    }
    EXPECT_EQ(packets, 1000u);
    // 1000 packets in windows of 192 packets: 6 windows (the last one short),
    // and one more read that finds the end.
    EXPECT_LE(stream.GetReadCount(), 7u);
    EXPECT_EQ(stream.GetBytesRead(), bytes.size());
}

TEST(MPEGStreamCache, ReadPastTheEndGivesNullWithTheWarning) {
    std::vector<uint8_t> bytes = Counting(1000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_NE(Read(cache, 1000), nullptr);
    LogCapture log;
    EXPECT_EQ(Read(cache, 1), nullptr);
    EXPECT_EQ(cache.Tell(), 1000u);
    ASSERT_TRUE(cache.Seek(10));
    EXPECT_EQ(Read(cache, 991), nullptr);
    EXPECT_TRUE(
        log.Contains("MPEGBaseParser: not able to get full data (990 instead of 991); end "
                     "of stream probably reached\n"));
    EXPECT_EQ(cache.Tell(), 10u);
}

TEST(MPEGStreamCache, LockedWindowNeverMovesOnARead) {
    std::vector<uint8_t> bytes = Counting(100000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_TRUE(cache.Seek(0));
    ASSERT_TRUE(cache.Seek(32668));
    // The window has 100 bytes left here (32768 - 32668). Once locked, a read of 200 fails though
    // the file has the bytes, and the cursor stays, so those 100 can still be read.
    cache.Lock();
    EXPECT_EQ(cache.AvailableSize(), 100u);
    EXPECT_EQ(Read(cache, 200), nullptr);
    EXPECT_EQ(cache.Tell(), 32668u);
    EXPECT_NE(Read(cache, 100), nullptr);
    EXPECT_EQ(Read(cache, 1), nullptr);
    EXPECT_EQ(stream.GetReadCount(), 1u);
    // A seek outside the window still reloads it, locked or not.
    ASSERT_TRUE(cache.Seek(50000));
    EXPECT_EQ(stream.GetReadCount(), 2u);
    const uint8* p = Read(cache, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, bytes[50000]);
}

TEST(MPEGStreamCache, AFailedReloadLeavesNoBytesToHandOut) {
    std::vector<uint8_t> bytes = Counting(100000);
    FlakyMemoryStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_TRUE(cache.Seek(0));
    stream.FailBetween(0, bytes.size());
    EXPECT_FALSE(cache.FillBuffer(40000));
    EXPECT_EQ(cache.AvailableSize(), 0u);
    EXPECT_EQ(Read(cache, 1), nullptr);
    // A position that the failed window would have covered is not served
    // from stale or unset bytes: it is read again, and fails again.
    EXPECT_FALSE(cache.Seek(40010));
    EXPECT_EQ(Read(cache, 1), nullptr);
    stream.Heal();
    ASSERT_TRUE(cache.Seek(40010));
    const uint8* p = Read(cache, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, bytes[40010]);
}

TEST(MPEGStreamCache, FillBeforeEndsTheWindowThere) {
    std::vector<uint8_t> bytes = Counting(100000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_TRUE(cache.FillBefore(100000));
    EXPECT_EQ(cache.Tell(), 100000u - 32768);
    EXPECT_EQ(cache.WindowEnd(), 100000u);
    // Only 1000 bytes lie before this position, so the window starts at 0 and is cut short instead
    // of running on past its required end.
    ASSERT_TRUE(cache.FillBefore(1000));
    EXPECT_EQ(cache.Tell(), 0u);
    EXPECT_EQ(cache.AvailableSize(), 1000u);
    EXPECT_EQ(stream.GetBytesRead(), 32768u + 1000u);
}

TEST(MPEGStreamCache, UnknownSizeReadsToWhereTheDataEnds) {
    std::vector<uint8_t> bytes = Counting(5000);
    // The false hides the size, which the cache reports as 0. The second read below covers 4000 to
    // 4999 and so crosses the first window's end at 4096.
    qvMemoryMediaStream stream(bytes.data(), bytes.size(), false);
    qvMPEGStreamCache cache(stream, 4096);
    EXPECT_EQ(cache.GetMediaSize(), 0u);
    ASSERT_NE(Read(cache, 4000), nullptr);
    ASSERT_NE(Read(cache, 1000), nullptr);
    EXPECT_EQ(Read(cache, 1), nullptr);
}

}  // namespace

namespace {

// The window's bytes from the cursor on are the file's.
bool WindowMatches(qvMPEGStreamCache& aCache, const std::vector<uint8_t>& aBytes) {
    // Position and size are taken first because the read moves the cursor to the window's end.
    // Asking for just what is available compares the bytes already there.
    const qvuint64 start = aCache.Tell();
    const uint32 size = aCache.AvailableSize();
    const uint8* p = Read(aCache, size);
    return p && std::equal(p, p + size, aBytes.begin() + static_cast<long>(start));
}

TEST(MPEGStreamCache, AFileOfTwoWindowsIsReadInOneCall) {
    // 60000 bytes fit in two windows (65536), so the first seek brings in the whole file, though
    // it asks for offset 100. The later windows, from 27232 and from 40000, cost nothing.
    std::vector<uint8_t> bytes = Counting(60000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    ASSERT_TRUE(cache.Seek(100));
    ASSERT_TRUE(WindowMatches(cache, bytes));
    ASSERT_TRUE(cache.FillBefore(60000));
    EXPECT_EQ(cache.WindowStart(), 60000u - 32768);
    ASSERT_TRUE(WindowMatches(cache, bytes));
    ASSERT_TRUE(cache.FillBuffer(40000));
    ASSERT_TRUE(WindowMatches(cache, bytes));
    EXPECT_EQ(stream.GetReadCount(), 1u);
    EXPECT_EQ(stream.GetBytesRead(), bytes.size());
}

// Windows reloaded over bytes the cache holds read only what they lack, in
// either direction, and it never holds more than two windows.
TEST(MPEGStreamCache, WindowsOverHeldBytesReadOnlyWhatTheyLack) {
    std::vector<uint8_t> bytes = Counting(100000);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMPEGStreamCache cache(stream, 32768);
    // The byte counts are running totals. Step three wants 67232 to 99999 and holds bytes up to
    // 72767, so it reads 27232. Step four wants 34464 to 67231 and holds 40000 on, so it reads
    // 5536. The cache then has 34464 to 99999, exactly two windows; step five must drop 32768
    // bytes at the far end, and step six pays for them again.
    struct Step {
        const char* mName;
        bool mfBefore;  // FillBefore(mAt), else FillBuffer(mAt)
        qvuint64 mAt;
        qvuint64 mBytesRead;  // in all, after the step
        uint32 mReads;
    } const steps[] = {
        {"first window", false, 0, 32768, 1},
        {"a window after a gap", false, 40000, 32768 + 32768, 2},
        {"the tail overlapping it", true, 100000, 65536 + 27232, 3},
        {"the section before", true, 67232, 92768 + 5536, 4},
        {"one more back drops the far end", true, 34464, 98304 + 32768, 5},
        {"the dropped end is read again", true, 100000, 131072 + 32768, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mName);
        ASSERT_TRUE(s.mfBefore ? cache.FillBefore(s.mAt) : cache.FillBuffer(s.mAt));
        EXPECT_EQ(stream.GetBytesRead(), s.mBytesRead);
        EXPECT_EQ(stream.GetReadCount(), s.mReads);
        EXPECT_EQ(cache.AvailableSize(), 32768u);
        EXPECT_TRUE(WindowMatches(cache, bytes));
    }
}

}  // namespace
