#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/matroska/qvMatroskaStream.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

namespace {

// A stream whose reads fail, as a lost network connection does.
class FailingStream : public qvMediaParserStream {
  public:
    // The stream claims 1000 bytes although no read succeeds, so the errors come from ReadAt and
    // not from an empty stream.
    qvuint64 GetMediaSize() override { return 1000; }

  protected:
    bool ReadAt(qvuint64, uint32, void*, uint32* aRead) override {
        *aRead = 0;
        return false;
    }
};

// Bytes in memory that note the offset and size of every read asked for.
class RecordingStream : public qvMemoryMediaStream {
  public:
    using qvMemoryMediaStream::qvMemoryMediaStream;
    struct Request {
        qvuint64 mOffset;
        uint32 mCount;
    };
    std::vector<Request> mRequests;

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        mRequests.push_back({aOffset, aCount});
        return qvMemoryMediaStream::ReadAt(aOffset, aCount, aBuffer, aRead);
    }
};

}  // namespace

TEST(qvMatroskaStreamTest, ReadsThroughTheTable) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMatroskaStream adapter(stream);
    InputStream* input = adapter.GetInputStream();
    EXPECT_EQ(qvMatroskaStream::GetStream(input), &adapter);

    uint8_t buffer[16] = {};
    EXPECT_EQ(input->read(input, 10, buffer, 4), 4);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[3], 13);
    // Short at the end of the file, 0 past it.
    EXPECT_EQ(input->read(input, 96, buffer, 16), 4);
    EXPECT_EQ(buffer[3], 99);
    EXPECT_EQ(input->read(input, 500, buffer, 16), 0);
    EXPECT_STREQ(input->geterror(input), "OK");

    LogCapture log;
    EXPECT_EQ(input->read(input, 0, buffer, -1), -1);
    EXPECT_EQ(adapter.GetResult(), static_cast<uint32>(qvMatroskaStream::RESULT_INVAL));
    EXPECT_STREQ(input->geterror(input), "Invalid argurment");
    EXPECT_TRUE(log.Contains("Assertion failed: count >=0\n"));

    // The file size is never told, whatever the stream knows.
    EXPECT_EQ(input->getfilesize(input), -1);
    void* memory = input->memalloc(input, 10);
    ASSERT_NE(memory, nullptr);
    memory = input->memrealloc(input, memory, 100);
    ASSERT_NE(memory, nullptr);
    input->memfree(input, memory);
}

TEST(qvMatroskaStreamTest, ReadFailuresAreReported) {
    FailingStream stream;
    qvMatroskaStream adapter(stream);
    InputStream* input = adapter.GetInputStream();
    uint8_t buffer[4];
    EXPECT_EQ(input->read(input, 0, buffer, 4), -1);
    EXPECT_STREQ(input->geterror(input), "Read error");
    EXPECT_EQ(input->scan(input, 0, 0x1A45DFA3), -1);
    EXPECT_STREQ(input->geterror(input), "Read error");
    // Progress answers "go on" and leaves the last callback's result alone.
    EXPECT_EQ(input->progress(input, 1, 2), 1);
    EXPECT_STREQ(input->geterror(input), "Read error");
}

TEST(qvMatroskaStreamTest, ScanFindsSignatures) {
    const uint32_t signature = 0x1F43B675;
    struct Case {
        const char* mName;
        size_t mAt;  // where the signature is written, or SIZE_MAX
        uint64_t mStart;
        int64_t mExpected;
        uint32_t mResult;
    } cases[] = {
        {"at the start", 0, 0, 0, qvMatroskaStream::RESULT_OK},
        {"across a block boundary", 254, 0, 254, qvMatroskaStream::RESULT_OK},
        {"in a later block", 700, 100, 700, qvMatroskaStream::RESULT_OK},
        {"before the start", 10, 11, -1, qvMatroskaStream::RESULT_NOT_FOUND},
        {"at the last bytes", 996, 0, 996, qvMatroskaStream::RESULT_OK},
        {"absent", SIZE_MAX, 0, -1, qvMatroskaStream::RESULT_NOT_FOUND},
        {"start past the end", 10, 2000, -1, qvMatroskaStream::RESULT_SEEK_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The filler 0x11 does not occur in the signature, so it cannot complete a match by
        // accident.
        std::vector<uint8_t> bytes(1000, 0x11);
        if (c.mAt != SIZE_MAX) {
            // Writes the high byte first with shifts of 24, 16, 8 and 0, giving 1F 43 B6 75.
            for (int i = 0; i < 4; ++i)
                bytes[c.mAt + i] = static_cast<uint8_t>(signature >> (24 - 8 * i));
        }
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        qvMatroskaStream adapter(stream);
        InputStream* input = adapter.GetInputStream();
        EXPECT_EQ(input->scan(input, c.mStart, signature), c.mExpected);
        // The result code separates the -1 cases: nothing found from 11 onwards, or a start at
        // 2000 in a 1000-byte stream.
        EXPECT_EQ(adapter.GetResult(), c.mResult);
    }
}

TEST(qvMatroskaStreamTest, ScanNeedsFourBytesBeforeAMatch) {
    // The register starts at 0, so a signature with leading zero bytes would
    // match after one byte and give an offset before the start.
    std::vector<uint8_t> bytes = {0x42, 0x11, 0x11, 0x11, 0x00, 0x00, 0x00, 0x42};
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvMatroskaStream adapter(stream);
    InputStream* input = adapter.GetInputStream();
    // Bytes 4 to 7 form the signature. A match on the first 0x42 would give 1 - 4 = -3.
    EXPECT_EQ(input->scan(input, 0, 0x00000042), 4);
}

// The reader sizes its block by the adapter's cache size: a file opened
// through the adapter is read in blocks of 8192 bytes, one at the start and
// one at the tags that follow the clusters.
TEST(qvMatroskaStreamTest, TheReaderReadsInBlocksOfTheCacheSize) {
    std::vector<uint8_t> bytes = ReadDataFile("mkv/tags_at_end.mkv");
    ASSERT_GT(bytes.size(), 8192u);
    ASSERT_LT(bytes.size(), 2u * 8192u);
    RecordingStream stream(bytes.data(), bytes.size());
    qvMatroskaStream adapter(stream);
    char error[256] = {};
    MatroskaFile* file = mkv_OpenEx(adapter.GetInputStream(), 0, 0, error, sizeof error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_GT(mkv_GetNumTracks(file), 0u);
    Tag* tags = nullptr;
    uint32 tagCount = 0;
    mkv_GetTags(file, &tags, &tagCount);
    EXPECT_GT(tagCount, 0u);
    mkv_Close(file);
    ASSERT_EQ(stream.mRequests.size(), 2u);
    EXPECT_EQ(stream.mRequests[0].mOffset, 0u);
    EXPECT_GT(stream.mRequests[1].mOffset, 8192u);
    for (const RecordingStream::Request& request : stream.mRequests)
        EXPECT_EQ(request.mCount, 8192u) << "at " << request.mOffset;
}
