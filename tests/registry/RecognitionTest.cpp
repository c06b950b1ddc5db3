// Every fixture offered to every registered parser: only the parsers of its
// format give a record. Every prefix of every fixture through those parsers:
// none reads more than the prefix holds or places a picture outside it.
//
// Both run through the registry with the type forced, as a caller that knows
// the type does: the registry's head block serves the first bytes from
// memory, so a parser that reads a small file's head and then its tail reads
// no byte of the file twice. A read that runs past the head block goes to the
// file whole (one round trip rather than two), so a file larger than the head
// may cost the head's bytes once more.
#include <gtest/gtest.h>

#include <memory>

#include "frame/qvProbe.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FixtureTable.h"

namespace {

std::vector<qvParserEntry> Parsers() {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    return std::vector<qvParserEntry>(entries, entries + count);
}

// Runs one parser over aSize bytes and checks what every run must keep to:
// no more bytes read than the file holds (plus the head block where the file
// is larger than it) and no picture outside the file.
bool RunParser(const qvParserEntry& aEntry, const uint8_t* aData, size_t aSize) {
    qvMemoryMediaStream stream(aData, aSize);
    qvPropertyList properties;
    qvParseRequest request;
    request.mForcedType = aEntry.mType;
    request.mProperties = &properties;
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    qvuint64 allowed = aSize <= kqvProbe_HeadSize ? aSize : aSize + kqvProbe_HeadSize;
    // The program- and transport-stream drivers scan the tail backwards after
    // the start phase read forwards; on a small file the two overlap, so what
    // they read is bounded by twice the file, never by more.
    const std::string type = aEntry.mType;
    if (type == "MPEGPS" || type == "MPEGTS")
        allowed = 2 * static_cast<qvuint64>(aSize) + kqvProbe_HeadSize;
    EXPECT_LE(stream.GetBytesRead(), allowed) << aEntry.mType << " read more than the file holds";
    if (info && info->mPictureSize) {
        EXPECT_LE(info->mPictureOffset + info->mPictureSize, aSize)
            << aEntry.mType << " placed the picture outside the file";
    }
    return info != nullptr;
}

// A fixture of a new kind needs a row in the table, an allowance names a
// fixture that is there, and no parser goes without real files.
TEST(Recognition, TheTableCoversEveryFixture) {
    std::vector<Fixture> fixtures = AllFixtures();
    ASSERT_GT(fixtures.size(), 100u);
    std::set<std::string> paths;
    for (const Fixture& fixture : fixtures) {
        EXPECT_TRUE(fixture.mfListed) << fixture.mPath << " has no row in the fixture table";
        paths.insert(fixture.mPath);
    }
    for (const FixtureAllowance& allowance : FixtureAllowances())
        EXPECT_EQ(paths.count(allowance.mPath), 1u) << allowance.mPath;
    // Every parser has real files of its own, but the INI reader, which
    // opens its file by path.
    for (const qvParserEntry& entry : Parsers()) {
        if (std::string(entry.mType) == "INI") continue;
        size_t own = 0;
        for (const Fixture& fixture : fixtures) own += fixture.mParsers.count(entry.mType);
        EXPECT_GT(own, 0u) << entry.mType << " has no fixture";
    }
}

// One case for each folder of tests/data, so the folders run side by side.
class RecognitionOf : public ::testing::TestWithParam<std::string> {
  protected:
    std::vector<Fixture> FolderFixtures() const {
        std::vector<Fixture> fixtures;
        for (Fixture& fixture : AllFixtures()) {
            if (FolderOf(fixture) == GetParam()) fixtures.push_back(std::move(fixture));
        }
        return fixtures;
    }
};

TEST_P(RecognitionOf, OnlyTheFormatsOwnParsersTakeEachFixture) {
    std::vector<Fixture> fixtures = FolderFixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const Fixture& fixture : fixtures) {
        std::set<std::string> taken, expected;
        for (const qvParserEntry& entry : Parsers()) {
            if (RunParser(entry, fixture.mBytes.data(), fixture.mBytes.size()))
                taken.insert(entry.mType);
            if (fixture.mParsers.count(entry.mType)) expected.insert(entry.mType);
        }
        EXPECT_EQ(taken, expected) << fixture.mPath;
    }
}

// Prefixes: every length through the first kilobyte, every seventh through
// the first 4 KiB, where the headers and the metadata of these files lie,
// then lengths growing by a sixty-fourth.
std::vector<size_t> Cuts(size_t aSize) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n < aSize; n += (n < 1024 ? 1 : n < 4096 ? 7 : n / 64)) cuts.push_back(n);
    return cuts;
}

TEST_P(RecognitionOf, EveryPrefixStaysInsideWhatItHolds) {
    for (const Fixture& fixture : FolderFixtures()) {
        for (const qvParserEntry& entry : Parsers()) {
            if (!fixture.mParsers.count(entry.mType)) continue;
            for (size_t cut : Cuts(fixture.mBytes.size())) {
                SCOPED_TRACE(fixture.mPath + " cut at " + std::to_string(cut));
                // The stream serves only the prefix: its bytes need no copy.
                RunParser(entry, fixture.mBytes.data(), cut);
            }
        }
    }
}

std::vector<std::string> Folders() {
    std::set<std::string> folders;
    for (const Fixture& fixture : AllFixtures()) folders.insert(FolderOf(fixture));
    return std::vector<std::string>(folders.begin(), folders.end());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecognitionOf, ::testing::ValuesIn(Folders()),
                         [](const ::testing::TestParamInfo<std::string>& aInfo) {
                             return aInfo.param;  // folder names are letters, digits and '_'
                         });

}  // namespace
