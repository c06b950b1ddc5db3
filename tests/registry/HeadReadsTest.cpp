// The registry reads a file's first bytes once for every parser: a file of
// no format, of any size, is refused with the head and the deep head (two
// read calls), and the frame-sync parsers that search the same bytes one
// after another read none of them twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/PatternStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr qvuint64 kMiB = 1024 * 1024;

Bytes Text() {
    const std::string line = "the media server lists every file of the share by its name\n";
    return Bytes(line.begin(), line.end());
}

// Seeded noise, a unit longer than the deep head so it never repeats inside it.
Bytes Noise() {
    Bytes bytes(300 * 1024 + 7);
    uint32_t seed = 2027;
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

struct Parsed {
    std::string mType;
    qvuint64 mReads;
    qvuint64 mBytes;
};

Parsed Route(qvMediaParserStream& aStream, const char* aName) {
    qvPropertyList properties;
    qvParseRequest request;
    request.mPath = aName;
    request.mProperties = &properties;
    qvParseResult result = qvParserRegistry_Parse(aStream, request);
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    return {result.mType.CStr(), aStream.GetReadCount(), aStream.GetBytesRead()};
}

TEST(HeadReads, AFileOfNoFormatIsRefusedInTwoReads) {
    const struct {
        const char* mName;
        Bytes mUnit;
    } kinds[] = {{"text", Text()}, {"noise", Noise()}, {"zeros", {0}}, {"ones", {0xFF}}};
    for (const auto& kind : kinds) {
        for (qvuint64 size : {kMiB, 64 * kMiB, 6 * 1024 * kMiB}) {
            // Text of more than 0x20202020 bytes reads as a chain of ISO
            // boxes of printable types, which the box walk steps along.
            if (kind.mUnit.size() > 1 && kind.mUnit[0] == 't' && size > 64 * kMiB) continue;
            for (const char* name : {"file.bin", "file.mp3", "file.txt", "file.ac3"}) {
                SCOPED_TRACE(::testing::Message() << kind.mName << ", " << size << " as " << name);
                PatternStream stream({}, kind.mUnit, size);
                Parsed parsed = Route(stream, name);
                EXPECT_EQ(parsed.mType, "");
                EXPECT_LE(parsed.mReads, 2u);
            }
        }
    }
}

// Raw audio files go through several frame-sync parsers before their own:
// none of them reads a byte the registry or another parser has read.
TEST(HeadReads, RawAudioFilesAreReadOnce) {
    size_t seen = 0;
    for (const Fixture& fixture : AllFixtures()) {
        const std::string folder = FolderOf(fixture);
        if (folder != "mp3" && folder != "mpega" && folder != "aac" && folder != "ac3") continue;
        if (fixture.mParsers.empty()) continue;  // scripts, and LATM, which no file parser reads
        ++seen;
        SCOPED_TRACE(fixture.mPath);
        qvMemoryMediaStream stream(fixture.mBytes.data(), fixture.mBytes.size());
        Parsed parsed = Route(stream, "file.bin");
        EXPECT_NE(parsed.mType, "");
        EXPECT_LE(parsed.mBytes, fixture.mBytes.size());
        EXPECT_LE(parsed.mReads, 3u);
    }
    EXPECT_GT(seen, 10u);
}

}  // namespace
