// The raw audio fixtures against every registered file parser: each is taken
// by its own parser only, and the stream-only formats by none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"

namespace {

TEST(RawAudioRecognition, EachFixtureByItsOwnParserOnly) {
    struct Case {
        const char* mFile;
        const char* mType;  // nullptr: no file parser
        // Frame-sync parsers that take the file too (the MP3 frame walk).
        std::vector<std::string> mAlso = {};
    };
    const Case cases[] = {
        {"aac/ff_lc_stereo_44100.aac", "AAC"},   {"aac/ff_lc_mono_22050.aac", "AAC"},
        {"aac/ff_lc_51_48000.aac", "AAC"},       {"aac/vo_lc_stereo_32000.aac", "AAC"},
        {"ac3/ff_20_48000.ac3", "AC3"},          {"ac3/ff_20_44100.ac3", "AC3"},
        {"ac3/ff_51_48000.ac3", "AC3"}, {"ac3/gst_10_32000.ac3", "AC3"},
        {"ac3/ff_20_48000.ec3", "AC3"},          {"ac3/ff_51_48000.ec3", "AC3"},
        {"ac3/gst_20_44100.ec3", "AC3"},         {"aac/ff_lc_stereo_48000.latm", nullptr},
        {"dts/ff_51_48000.dts", nullptr},        {"dts/ff_20_48000.dts", nullptr},
    };
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    for (const Case& c : cases) {
        std::vector<uint8_t> file = ReadDataFile(c.mFile);
        ASSERT_FALSE(file.empty()) << c.mFile;
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(c.mFile) + " offered to " + entries[i].mType);
            std::unique_ptr<qvMediaParser> parser(entries[i].mCreate(nullptr));
            bool own = (c.mType && std::string(c.mType) == entries[i].mType) ||
                       std::find(c.mAlso.begin(), c.mAlso.end(), entries[i].mType) != c.mAlso.end();
            EXPECT_EQ(ParseBytes(*parser, file) != nullptr, own);
        }
    }
}

}  // namespace
