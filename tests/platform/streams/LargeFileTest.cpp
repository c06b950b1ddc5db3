// Offsets past 4 GiB on every build, the 32-bit target included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/qvStreamWindow.h"
#include "platform/streams/qvFileMediaStream.h"

namespace {

constexpr qvuint64 k4GiB = 0x100000000ull;

class SparseFile : public ::testing::Test {
  protected:
    // A 5 GiB file that holds only a marker just past 4 GiB and one at its end.
    void SetUp() override {
        mPath = ::testing::TempDir() + "qv_sparse_" + std::to_string(::getpid()) + ".bin";
        int fd = ::open(mPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        bool ok = ::ftruncate(fd, static_cast<off_t>(kSize)) == 0 &&
                  ::pwrite(fd, "MARK", 4, static_cast<off_t>(kMarker)) == 4 &&
                  ::pwrite(fd, "TAIL", 4, static_cast<off_t>(kSize - 4)) == 4;
        ::close(fd);
        if (!ok) GTEST_SKIP() << "this file system does not take a 5 GiB sparse file";
    }
    void TearDown() override { std::remove(mPath.c_str()); }

    static constexpr qvuint64 kSize = 5 * 0x40000000ull;
    static constexpr qvuint64 kMarker = k4GiB + 0x1234;
    std::string mPath;
};

TEST_F(SparseFile, RelativeSeeksAndWindowsPast4GiB) {
    qvFileMediaStream stream;
    ASSERT_TRUE(stream.Open(mPath.c_str()));
    char buffer[4] = {};
    // A relative seek across the boundary, which a 32-bit sum would wrap.
    ASSERT_TRUE(stream.Seek(kMarker - 4, qvMediaParserStream::SeekFromStart));
    ASSERT_TRUE(stream.Seek(4, qvMediaParserStream::SeekFromCurrent));
    EXPECT_EQ(stream.Tell(), kMarker);
    ASSERT_TRUE(stream.Read(4, buffer));
    EXPECT_EQ(std::memcmp(buffer, "MARK", 4), 0);

    qvStreamWindow whole(stream);
    EXPECT_EQ(whole.Size(), kSize);
    qvStreamWindow child(stream, 0, 0);
    ASSERT_TRUE(whole.Child(k4GiB, kSize - k4GiB, child));
    ASSERT_TRUE(child.ReadAt(0x1234, 4, buffer));
    EXPECT_EQ(std::memcmp(buffer, "MARK", 4), 0);
    ASSERT_TRUE(child.ReadAt(child.Size() - 4, 4, buffer));
    EXPECT_EQ(std::memcmp(buffer, "TAIL", 4), 0);
    EXPECT_FALSE(child.ReadAt(child.Size() - 3, 4, buffer));
    // A child as large as 4 GiB plus one byte does not fit in the 1 GiB past 4 GiB.
    qvStreamWindow tooLarge(stream, 0, 0);
    EXPECT_FALSE(child.Child(0, k4GiB + 1, tooLarge));
}

}  // namespace
