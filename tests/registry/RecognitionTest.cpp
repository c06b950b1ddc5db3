// Every fixture offered to every registered parser: only the parsers of its
// format give a record. Every prefix of every fixture through those parsers:
// none reads more than the prefix holds or places a picture outside it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/FixtureTable.h"

namespace {

std::vector<qvParserEntry> Parsers() {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    return std::vector<qvParserEntry>(entries, entries + count);
}

std::unique_ptr<qvMediaInfo> RunParser(const qvParserEntry& aEntry, const uint8_t* aData,
                                       size_t aSize) {
    qvPropertyList properties;
    std::unique_ptr<qvMediaParser> parser(aEntry.mCreate(&properties));
    qvMemoryMediaStream stream(aData, aSize);
    std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
    EXPECT_LE(stream.GetBytesRead(), static_cast<qvuint64>(aSize))
        << aEntry.mType << " read more than the file holds";
    if (info && info->mPictureSize) {
        EXPECT_LE(info->mPictureOffset + info->mPictureSize, aSize)
            << aEntry.mType << " placed the picture outside the file";
    }
    return info;
}

TEST(Recognition, OnlyTheFormatsOwnParsersTakeEachFixture) {
    std::vector<Fixture> fixtures = AllFixtures();
    ASSERT_GT(fixtures.size(), 20u);
    for (const Fixture& fixture : fixtures) {
        std::set<std::string> taken;
        for (const qvParserEntry& entry : Parsers()) {
            if (RunParser(entry, fixture.mBytes.data(), fixture.mBytes.size())) taken.insert(entry.mType);
        }
        std::set<std::string> expected;
        for (const qvParserEntry& entry : Parsers()) {
            if (fixture.mParsers.count(entry.mType)) expected.insert(entry.mType);
        }
        EXPECT_EQ(taken, expected) << fixture.mPath;
    }
}

// Prefixes: every length up to 512 bytes, then lengths growing by an eighth.
std::vector<size_t> Cuts(size_t aSize) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n < aSize; n += (n < 512 ? 1 : n / 8)) cuts.push_back(n);
    return cuts;
}

TEST(Recognition, EveryPrefixStaysInsideWhatItHolds) {
    for (const Fixture& fixture : AllFixtures()) {
        for (const qvParserEntry& entry : Parsers()) {
            if (!fixture.mParsers.count(entry.mType)) continue;
            for (size_t cut : Cuts(fixture.mBytes.size())) {
                SCOPED_TRACE(fixture.mPath + " cut at " + std::to_string(cut));
                std::vector<uint8_t> prefix(fixture.mBytes.begin(), fixture.mBytes.begin() + cut);
                RunParser(entry, prefix.data(), prefix.size());
            }
        }
    }
}

}  // namespace
