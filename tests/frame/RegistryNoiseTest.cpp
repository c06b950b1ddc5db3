// Files that are not media must not be listed as media. Buffers of one
// repeated byte carry no signature and no valid frame header (all ones gives
// reserved layer, rate and bit-rate codes in the MPEG audio and ADTS headers),
// so no registered parser may take one for its format.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/qvParserRegistry.h"
#include "platform/streams/qvMemoryMediaStream.h"

namespace {

TEST(ParserRegistry, NoParserTakesABlankFileForMedia) {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    ASSERT_GT(count, 0u);
    for (uint8_t fill : {0x00, 0xFF}) {
        for (size_t size : {0u, 1u, 3u, 188u, 4096u, 200000u}) {
            std::vector<uint8_t> bytes(size, fill);
            for (bool reportSize : {true, false}) {
                for (size_t i = 0; i < count; ++i) {
                    SCOPED_TRACE(::testing::Message()
                                 << entries[i].mType << ", " << size << " bytes of " << int(fill)
                                 << (reportSize ? "" : ", size unknown"));
                    std::unique_ptr<qvMediaParser> parser(entries[i].mCreate(nullptr));
                    ASSERT_NE(parser, nullptr);
                    qvMemoryMediaStream stream(bytes.data(), bytes.size(), reportSize);
                    std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
                    EXPECT_EQ(info, nullptr);
                }
            }
        }
    }
}

}  // namespace
