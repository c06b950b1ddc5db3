// Files that are not media must not be listed as media. Buffers of one
// repeated byte carry no signature and no valid frame header (all ones gives
// reserved layer, rate and bit-rate codes in the MPEG audio and ADTS headers),
// so no registered parser may take one for its format. Streams of unknown size
// are left out: a parser may take those on trust (MP3 does, without a frame
// check, for streams it cannot measure).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"

namespace {

TEST(ParserRegistry, NoParserTakesABlankFileForMedia) {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    ASSERT_GT(count, 0u);
    for (uint8_t fill : {0x00, 0xFF}) {
        for (size_t size : {0u, 1u, 3u, 188u, 4096u, 200000u}) {
            std::vector<uint8_t> bytes(size, fill);
            for (size_t i = 0; i < count; ++i) {
                SCOPED_TRACE(::testing::Message()
                             << entries[i].mType << ", " << size << " bytes of " << int(fill));
                std::unique_ptr<qvMediaParser> parser(entries[i].mCreate(nullptr));
                ASSERT_NE(parser, nullptr);
                qvMemoryMediaStream stream(bytes.data(), bytes.size());
                std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
                EXPECT_EQ(info, nullptr);
            }
        }
    }
}

// Seeded random buffers of many sizes: a frame sync or a two-byte mark turns
// up by chance in them, and must not be enough for any parser.
TEST(ParserRegistry, NoParserTakesRandomBytesForMedia) {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    uint32_t seed = 20250101;
    for (int buffer = 0; buffer < 300; ++buffer) {
        std::vector<uint8_t> bytes(64 + buffer * 173 % 24000);
        for (uint8_t& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(::testing::Message() << entries[i].mType << ", buffer " << buffer);
            std::unique_ptr<qvMediaParser> parser(entries[i].mCreate(nullptr));
            ASSERT_NE(parser, nullptr);
            qvMemoryMediaStream stream(bytes.data(), bytes.size());
            std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
            EXPECT_EQ(info, nullptr);
        }
    }
}

}  // namespace
