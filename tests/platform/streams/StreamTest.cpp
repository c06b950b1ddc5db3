/*
 * Fixes the reading rules that parsers depend on, for media streams over memory and files, the
 * playlist file stream, the byte cursor and nested stream windows. The cases sit at the edges: the
 * last byte, one past it, a refused request and what state it leaves behind. Read and seek
 * counters are checked too, since other tests use them to limit how much a parser reads. File
 * tests make their own files in the temporary directory and unlink them when done.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/qvByteCursor.h"
#include "frame/qvStreamWindow.h"
#include "platform/streams/qvFileMediaStream.h"
#include "platform/streams/qvFileStream.h"
#include "platform/streams/qvMemoryMediaStream.h"

namespace {

// The process ID keeps test programs that run at the same time apart; within one process the tests
// must choose different names.
std::string TempPath(const char* aName) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/qvtests_" + std::to_string(getpid()) + "_" + aName;
}

TEST(MemoryStream, ReadsSeeksAndCounts) {
    std::vector<uint8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    uint8 out[8] = {};
    EXPECT_TRUE(stream.Read(3, out));
    EXPECT_EQ(stream.Tell(), 3u);
    EXPECT_FALSE(stream.Read(6, out));  // only 5 left: all or nothing
    EXPECT_EQ(stream.Tell(), 3u);
    // This form of Read takes the wanted size in count and puts the size it got there. It asks for
    // 6 and gets 5, starting with the value 4, because the refused read left the position at 3.
    uint32 count = 6;
    EXPECT_TRUE(stream.Read(&count, out));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(out[0], 4);
    count = 4;
    // Reading at the end still returns true, so a loop must stop on a count of 0 and not on the
    // return value.
    EXPECT_TRUE(stream.Read(&count, out));
    EXPECT_EQ(count, 0u);  // end of data
    char tail[2];
    EXPECT_TRUE(stream.ReadFromEnd(2, tail));
    EXPECT_EQ(tail[1], 8);
    EXPECT_FALSE(stream.ReadFromEnd(9, tail));
    // The position just after the last byte is valid, so 8 is accepted in a stream of 8 bytes and
    // 9 is not, whether reached from the start or by a relative step.
    EXPECT_TRUE(stream.Seek(8, qvMediaParserStream::SeekFromStart));
    EXPECT_FALSE(stream.Seek(9, qvMediaParserStream::SeekFromStart));
    EXPECT_FALSE(stream.Seek(1, qvMediaParserStream::SeekFromCurrent));
    // The refused all-or-nothing read still moved its 5 bytes.
    EXPECT_EQ(stream.GetBytesRead(), 3u + 5u + 5u + 2u);
    // The two refused seeks do not count, and neither does ReadFromEnd.
    EXPECT_EQ(stream.GetSeekCount(), 1u);
    EXPECT_GE(stream.GetReadCount(), 4u);
}

TEST(FileStream, OpenErrorsCarryTheSystemReason) {
    qvFileMediaStream stream;
    int error = 0;
    EXPECT_FALSE(stream.Open("/nonexistent/qv/file.wav", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(stream.Open("/tmp", &error));
    EXPECT_EQ(error, EISDIR);
    std::string fifo = TempPath("fifo");
    // Opening a FIFO for reading normally blocks until a writer comes. None does here, so Open has
    // to turn it down without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(stream.Open(fifo.c_str(), &error));
    EXPECT_EQ(error, ENODEV);
    unlink(fifo.c_str());
}

TEST(FileStream, ReadsPastFourGiBInASparseFile) {
    std::string path = TempPath("sparse");
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // That is 5368709123; cut to 32 bits it would become 1073741827, a place inside the hole where
    // no marker stands.
    const qvuint64 offset = (5ull << 30) + 3;  // beyond any 32-bit offset
    const char marker[] = "TAIL";
    // Writing past the end extends the file to offset + 4, and the gap before it reads as zeros.
    ASSERT_EQ(::pwrite(fd, marker, 4, static_cast<off_t>(offset)), 4);
    ::close(fd);

    qvFileMediaStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    EXPECT_EQ(stream.GetMediaSize(), offset + 4);
    char out[4];
    EXPECT_TRUE(stream.ReadFrom(offset, 4, out));
    EXPECT_EQ(std::string(out, 4), "TAIL");
    EXPECT_TRUE(stream.ReadFromEnd(4, out));
    EXPECT_EQ(std::string(out, 4), "TAIL");
    EXPECT_TRUE(stream.Seek(offset, qvMediaParserStream::SeekFromStart));
    EXPECT_EQ(stream.Tell(), offset);
    ::unlink(path.c_str());
}

TEST(FileStream, PlaylistStreamReadsToTheEndAndRefusesSeeksPastIt) {
    std::string path = TempPath("playlist");
    const std::string text = "#EXTM3U\na.mp3\n";
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);

    qvFileStream stream;
    char out[32] = {};
    uint32 count = 4;
    // A read without an open file also sets count to 0, so a caller that looks at count alone does
    // not take old buffer contents for data.
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_InvalidState);
    EXPECT_EQ(count, 0u);
    int error = 0;
    EXPECT_FALSE(stream.Open("/tmp", &error));
    EXPECT_EQ(error, EISDIR);
    // The same object opens normally after the failed attempt on a directory.
    ASSERT_TRUE(stream.Open(path.c_str()));
    EXPECT_EQ(stream.GetSize(), text.size());
    EXPECT_EQ(stream.GetLocation(), qvCString(path.c_str()));
    count = 8;
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_NoError);
    EXPECT_EQ(std::string(out, count), "#EXTM3U\n");
    // The read that reaches the end answers EOS with its bytes, then EOS alone.
    count = sizeof out;
    // A caller must use the count bytes before it acts on EOS; stopping first would lose the last
    // line of a playlist.
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_EOS);
    EXPECT_EQ(std::string(out, count), "a.mp3\n");
    count = sizeof out;
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_EOS);
    EXPECT_EQ(count, 0u);
    // The text has 14 bytes, so 15 is out of range. The accepted seek to 1 also ends the EOS
    // state, and reading goes on from there.
    EXPECT_EQ(stream.Seek(text.size() + 1), qvStreamingStatus_OutOfRange);
    EXPECT_EQ(stream.Seek(1), qvStreamingStatus_NoError);
    count = 3;
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_NoError);
    EXPECT_EQ(std::string(out, count), "EXT");
    // Bytes read again after a seek count again: 8 and 6 up to the end, then 3 more. The read that
    // gave EOS alone adds nothing.
    EXPECT_EQ(stream.GetBytesRead(), 8u + 6u + 3u);
    stream.Close();
    count = 4;
    EXPECT_EQ(stream.Read(out, &count, true), qvStreamingStatus_InvalidState);
    ::unlink(path.c_str());
}

TEST(ByteCursor, FailureIsStickyAndBounded) {
    const uint8 data[] = {0x12, 0x34, 0x56};
    qvByteCursor cursor(data, sizeof data);
    uint16 be = 0;
    uint32 wide = 0;
    EXPECT_TRUE(cursor.BE16(be));
    EXPECT_EQ(be, 0x1234);
    // One byte is left after BE16, and BE32 needs four.
    EXPECT_FALSE(cursor.BE32(wide));
    EXPECT_TRUE(cursor.Failed());
    uint8 last = 0;
    EXPECT_FALSE(cursor.U8(last));  // sticky: the byte is there but the block already failed
    qvByteCursor other(data, sizeof data);
    qvByteCursor sub;
    // Sub hands the first two bytes to sub and moves other past them. One byte remains in other,
    // too few for the LE16 below.
    EXPECT_TRUE(other.Sub(2, sub));
    EXPECT_EQ(sub.Size(), 2u);
    EXPECT_FALSE(sub.Skip(3));
    EXPECT_TRUE(other.LE16(be) == false);
}

TEST(StreamWindow, ChildrenStayInsideTheirParent) {
    std::vector<uint8> bytes(100, 0);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvStreamWindow file(stream);
    qvStreamWindow child(stream, 0, 0);
    // The child covers bytes 10 to 59 of the stream. Start counts from the start of the stream,
    // while the offsets given to Child count from the parent window.
    EXPECT_TRUE(file.Child(10, 50, child));
    EXPECT_EQ(child.Start(), 10u);
    qvStreamWindow grandchild(stream, 0, 0);
    EXPECT_FALSE(child.Child(40, 11, grandchild));
    // The sum of this start and size wraps round to 1, so a check that simply added them would
    // accept the request.
    EXPECT_FALSE(child.Child(kqvuint64_Max, 2, grandchild));
    // 40 + 10 reaches exactly the end of the 50-byte parent and is allowed; 40 + 11 above is one
    // too many.
    EXPECT_TRUE(child.Child(40, 10, grandchild));
    uint8 out[16];
    EXPECT_FALSE(grandchild.ReadAt(5, 6, out));
    uint32 count = 16;
    // ReadAt refuses what does not fit, while ReadSomeAt shortens it: from offset 5 of 10, a wish
    // for 16 gives 5.
    EXPECT_TRUE(grandchild.ReadSomeAt(5, &count, out));
    EXPECT_EQ(count, 5u);
    // Clamping cuts the size to what the parent has left: 100 - 90 = 10.
    EXPECT_EQ(file.ChildClamped(90, 1000).Size(), 10u);
}

}  // namespace
