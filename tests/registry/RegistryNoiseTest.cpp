// Files that are not media must not be listed as media. Buffers of one
// repeated byte carry no signature and no valid frame header (all ones gives
// reserved layer, rate and bit-rate codes in the MPEG audio and ADTS headers),
// so no registered parser may take one for its format. Streams of unknown size
// are left out: a parser may take those on trust (MP3 does, without a frame
// check, for streams it cannot measure).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "registry/qvParserRegistry.h"
#include "platform/streams/qvMemoryMediaStream.h"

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

}  // namespace
