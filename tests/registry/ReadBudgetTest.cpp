// Walks whose reads would grow with the file: crafted files of millions of
// tiny structures (empty PNG chunks, 4-byte JPEG comment segments, 8-byte
// ISO "free" boxes), and of structures each a block apart, at 1 MiB, 64 MiB
// and 6 GiB, must each be answered in a few dozen read calls. The 6 GiB case
// is also run over a sparse file on disk with a PNG head and zeros after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/dts/DTSParser.h"
#include "containers/heif/HEIFParser.h"
#include "containers/mp4/MP4Parser.h"
#include "containers/webp/WebPParser.h"
#include "frame/qvInfoKeys.h"
#include "image/JPEGParser.h"
#include "image/PNGParser.h"
#include "platform/streams/qvFileMediaStream.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DtsHdBuilder.h"
#include "tests/support/ImageBuilders.h"
#include "tests/support/PatternStream.h"
#include "tests/support/RiffBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr qvuint64 kMiB = 1024 * 1024;
// The read limit is the same for the three sizes, so a cost that grows with the file shows up. 6
// GiB is also beyond 32 bits, where a truncated offset would wrap.
constexpr qvuint64 kSizes[] = {kMiB, 64 * kMiB, 6 * 1024 * kMiB};
constexpr qvuint64 kMaxReads = 64;

Bytes PngHead() {
    return PngBuilder().Header(640, 480, 8, 2).Get();
}

// aLength counts the data only; length, type and CRC add 12 bytes, so an empty chunk takes 12. The
// CRC field is simply 0, not computed.
Bytes PngChunk(const std::string& aType, uint32_t aLength) {
    ByteWriter w;
    w.BE32(aLength).Text(aType).Bytes(Bytes(aLength, 0)).BE32(0);
    return w.Get();
}

// A JPEG segment length includes its own two bytes but not the marker. A value of 2 thus gives an
// empty segment of 4 bytes, and aLength must not be below 2.
Bytes JpegSegment(uint16_t aMarker, uint16_t aLength) {
    ByteWriter w;
    w.BE16(aMarker).BE16(aLength).Bytes(Bytes(aLength - 2, 0));
    return w.Get();
}

// aSize is the whole box with its 8-byte header. It must be at least 8, because the unsigned
// subtraction would wrap to a huge payload.
Bytes FreeBox(uint32_t aSize) {
    return box::Box("free", Bytes(aSize - 8, 0));
}

// An ISO file whose movie announces fragments, so that the walk goes on
// after moov.
Bytes FragmentedHead() {
    Bytes trak = box::Trak(1, "soun", 0, 44100, 0, box::Stsd({box::AudioEntry("samr", 1, 8000)}),
                           box::Stsz(0, 0));
    Bytes mvex = box::Box("mvex", box::Trex(1, 1024));
    return box::Cat(
        {box::Ftyp("isom"), box::Box("moov", box::Cat({box::Mvhd(1000, 0), trak, mvex}))});
}

// mHead opens the crafted file and mUnit is the structure repeated after it. mMake is a function,
// not a parser, so that each run starts with a new one.
struct Case {
    const char* mName;
    std::unique_ptr<qvMediaParser> (*mMake)();
    Bytes mHead;
    Bytes mUnit;
};

// Gives the parser types one common signature, so that their instances fit the mMake pointer.
template <typename T>
std::unique_ptr<qvMediaParser> Make() {
    return std::make_unique<T>(nullptr);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"PNG empty chunks", Make<PNGParser>, PngHead(), PngChunk("zzZz", 0)});
    cases.push_back({"PNG empty tEXt chunks", Make<PNGParser>, PngHead(), PngChunk("tEXt", 0)});
    cases.push_back(
        {"PNG chunks a block apart", Make<PNGParser>, PngHead(), PngChunk("IDAT", 4096)});
    cases.push_back({"PNG zeros", Make<PNGParser>, PngHead(), {0}});
    cases.push_back(
        {"JPEG 4-byte comments", Make<JPEGParser>, {0xFF, 0xD8}, JpegSegment(0xFFFE, 2)});
    cases.push_back(
        {"JPEG comments a block apart", Make<JPEGParser>, {0xFF, 0xD8}, JpegSegment(0xFFFE, 5000)});
    cases.push_back({"MP4 8-byte free boxes", Make<MP4Parser>, box::Ftyp("isom"), FreeBox(8)});
    cases.push_back(
        {"MP4 free boxes a block apart", Make<MP4Parser>, box::Ftyp("isom"), FreeBox(5000)});
    cases.push_back(
        {"fragmented MP4, then 8-byte free boxes", Make<MP4Parser>, FragmentedHead(), FreeBox(8)});
    cases.push_back({"fragmented MP4, then empty moof boxes", Make<MP4Parser>, FragmentedHead(),
                     box::Box("moof", {})});
    cases.push_back({"fragmented MP4, then free boxes a block apart", Make<MP4Parser>,
                     FragmentedHead(), FreeBox(5000)});
    // A DTS-HD header, then what a preallocated download holds: zeros, or
    // chunks that never end.
    const Bytes dtsHead = DtsHdBuilder().Header(0x0008).Get();
    cases.push_back({"DTS-HD header, then zeros", Make<DTSParser>, dtsHead, {0}});
    cases.push_back({"DTS-HD header, then unknown chunks", Make<DTSParser>, dtsHead,
                     DtsHdBuilder().Chunk("ZZZZZZZZ", Bytes(4)).Get()});
    cases.push_back({"DTS-HD header, then AUPRINFO chunks", Make<DTSParser>, dtsHead,
                     DtsHdBuilder().Chunk("AUPRINFO", Bytes(8)).Get()});
    cases.push_back({"DTS-HD header, then chunks a block apart", Make<DTSParser>, dtsHead,
                     DtsHdBuilder().Chunk("AUPRINFO", Bytes(5000)).Get()});
    // A VP8X header that announces an EXIF chunk, then chunks that never
    // give it; a HEIF file type box, then boxes that never give "meta".
    Bytes webp = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'E', 'B', 'P', 'V', 'P', '8',
                  'X', 10,  0,   0,   0,    0x08, 0,    0,    0,   9,   0,   0,   9,   0,   0};
    cases.push_back(
        {"WebP empty chunks", Make<WebPParser>, webp, Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 0}});
    cases.push_back({"WebP chunks a block apart", Make<WebPParser>, webp,
                     RiffBuilder::ChunkBytes("ANMF", Bytes(5000, 0))});
    cases.push_back({"HEIF free boxes a block apart", Make<HEIFParser>, box::Ftyp("heic", {"mif1"}),
                     FreeBox(5000)});
    return cases;
}

TEST(ReadBudget, CraftedWalksAnswerInFewReads) {
    for (const Case& c : Cases()) {
        for (qvuint64 size : kSizes) {
            SCOPED_TRACE(::testing::Message() << c.mName << ", " << size << " bytes");
            PatternStream stream(c.mHead, c.mUnit, size);
            std::unique_ptr<qvMediaParser> parser = c.mMake();
            // The result is held only to free it: whether a record comes out is not judged here,
            // just the number of reads.
            std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
            EXPECT_LE(stream.GetReadCount(), kMaxReads);
        }
    }
}

// What the budgets leave alone: the picture's keys before the walk ran out.
TEST(ReadBudget, RecordKeepsWhatCameBeforeTheBudget) {
    PatternStream png(PngHead(), PngChunk("zzZz", 0), 64 * kMiB);
    std::unique_ptr<qvMediaInfo> info(PNGParser(nullptr).Parse(png));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 640u);
    // 8 bits a sample times the three samples of PNG colour type 2 gives 24.
    EXPECT_EQ(info->GetUInt32(kqvInfo_ColorDepth, 0), 24u);

    PatternStream mp4(FragmentedHead(), FreeBox(8), 64 * kMiB);
    info.reset(MP4Parser(nullptr).Parse(mp4));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "SAMR");
}

class SparsePng : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from using the same file.
        mPath = ::testing::TempDir() + "qv_sparse_png_" + std::to_string(::getpid()) + ".png";
        Bytes head = PngHead();
        int fd = ::open(mPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Growing the file with ftruncate leaves a hole that reads as zeros and takes no 6 GiB of
        // data to write; only the head is written, at offset 0.
        bool ok = ::ftruncate(fd, static_cast<off_t>(6 * 1024 * kMiB)) == 0 &&
                  ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
        ::close(fd);
        // A skip in SetUp also skips the test body, while TearDown still runs and removes the
        // file.
        if (!ok) GTEST_SKIP() << "this file system does not take a 6 GiB sparse file";
    }
    void TearDown() override { std::remove(mPath.c_str()); }

    std::string mPath;
};

TEST_F(SparsePng, ValidHeadThenZerosAnswersInFewReads) {
    qvFileMediaStream stream;
    ASSERT_TRUE(stream.Open(mPath.c_str()));
    std::unique_ptr<qvMediaInfo> info(PNGParser(nullptr).Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 480u);
    EXPECT_LE(stream.GetReadCount(), kMaxReads);
}

}  // namespace
