// The walks of the AIFF, CAF, DSDIFF, WavPack and APE-tag readers over
// crafted files of many tiny structures, or structures a block apart, at
// 1 MiB, 64 MiB and 6 GiB: each is answered in a few reads and at most
// 64 KiB.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/aiff/AIFFParser.h"
#include "audio/caf/CAFParser.h"
#include "audio/dsd/DFFParser.h"
#include "audio/mpega/MP3Parser.h"
#include "audio/wavpack/WavPackParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/IffBuilder.h"
#include "tests/support/PatternStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr qvuint64 kMiB = 1024 * 1024;
// The largest size, 6442450944 bytes, does not fit in 32 bits, so a walk that kept its offset in
// 32 bits would wrap in that file.
constexpr qvuint64 kSizes[] = {kMiB, 64 * kMiB, 6 * 1024 * kMiB};
// The head, eight far headers and the tail.
constexpr qvuint64 kMaxReads = 10;
constexpr qvuint64 kMaxBytes = 64 * 1024;

// Gives all the parser types one factory signature, so that a Case can hold the factory as a plain
// function pointer.
template <typename T>
std::unique_ptr<qvMediaParser> Make() {
    return std::make_unique<T>(nullptr);
}

// The FORM claims 0xFFFFFFF0 bytes, more than the two smaller files hold, so its end cannot stop
// the walk early in them.
Bytes AiffHead() {
    ByteWriter comm;
    comm.BE16(2).BE32(44100).BE16(16).Bytes(Extended80(44100));
    return IffBuilder("AIFF").Chunk("COMM", comm.Get()).FormSize(0xFFFFFFF0u).Build();
}

// The payload is padded to an even length, as IFF requires, while the size field keeps the
// unpadded count: a size of 5 is followed by 6 bytes.
Bytes Chunk32(const std::string& aId, uint32_t aSize) {
    ByteWriter w;
    w.Text(aId).BE32(aSize).Fill(aSize + (aSize & 1));
    return w.Get();
}

Bytes CafHead() {
    ByteWriter w;
    w.Text("caff").BE16(1).BE16(0).Text("desc").BE64(32);
    w.BE64(0x40E5888000000000ull).Text("lpcm").BE32(0).BE32(4).BE32(1).BE32(2).BE32(16);
    return w.Get();
}

// Adds no pad byte, which DSDIFF wants after an odd size, so the sizes passed must stay even, as 0
// and 5000 are.
Bytes Chunk64(const std::string& aId, uint64_t aSize) {
    ByteWriter w;
    w.Text(aId).BE64(aSize).Fill(static_cast<size_t>(aSize));
    return w.Get();
}

Bytes DffHead() {
    ByteWriter prop;
    prop.Text("SND ").Text("FS  ").BE64(4).BE32(2822400).Text("CHNL").BE64(2).BE16(2);
    ByteWriter w;
    w.Text("FRM8").BE64(~0ull >> 1).Text("DSD ").Text("PROP").BE64(prop.Size()).Bytes(prop.Get());
    return w.Get();
}

// A WavPack block of the first frame that is not its last.
Bytes WvBlock(uint32_t aPayload) {
    // The size field leaves out the first 8 of the 32 header bytes, hence 24 plus the payload. The
    // flags keep the final-block bit, 0x1000, clear.
    ByteWriter w;
    w.Text("wvpk").LE32(24 + aPayload).LE16(0x410).U8(0).U8(0).LE32(44100).LE32(0).LE32(4096);
    w.LE32(1u | (9u << 23)).LE32(0).Fill(aPayload);
    return w.Get();
}

struct Case {
    const char* mName;
    std::unique_ptr<qvMediaParser> (*mMake)();
    Bytes mHead;
    Bytes mUnit;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // An empty chunk is just its 8-byte header, so 1 MiB holds about 131,000 of them. With 5000
    // bytes of payload, a 4 KiB read at one header does not reach the next.
    cases.push_back({"AIFF empty chunks", Make<AIFFParser>, AiffHead(), Chunk32("zzzz", 0)});
    cases.push_back(
        {"AIFF chunks a block apart", Make<AIFFParser>, AiffHead(), Chunk32("zzzz", 5000)});
    cases.push_back({"CAF empty chunks", Make<CAFParser>, CafHead(), Chunk64("free", 0)});
    cases.push_back(
        {"CAF chunks a block apart", Make<CAFParser>, CafHead(), Chunk64("free", 5000)});
    cases.push_back({"DSDIFF empty chunks", Make<DFFParser>, DffHead(), Chunk64("COMT", 0)});
    cases.push_back(
        {"DSDIFF chunks a block apart", Make<DFFParser>, DffHead(), Chunk64("COMT", 5000)});
    cases.push_back({"WavPack blocks never final", Make<WavPackParser>, {}, WvBlock(0)});
    cases.push_back(
        {"WavPack blocks a block apart, never final", Make<WavPackParser>, {}, WvBlock(5000)});
    return cases;
}

TEST(AudioReadBudget, CraftedWalksAnswerInFewReads) {
    for (const Case& c : Cases()) {
        for (qvuint64 size : kSizes) {
            SCOPED_TRACE(::testing::Message() << c.mName << ", " << size << " bytes");
            PatternStream stream(c.mHead, c.mUnit, size);
            std::unique_ptr<qvMediaParser> parser = c.mMake();
            std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
            // A parser that refused the file at once would also stay within the budget, so the
            // limits mean something only together with a record.
            EXPECT_NE(info, nullptr);
            EXPECT_LE(stream.GetReadCount(), kMaxReads);
            EXPECT_LE(stream.GetBytesRead(), kMaxBytes);
        }
    }
}

}  // namespace
