/*
 * Checks which picture parsers accept which bytes, using stored image files and random data.
 * Parsers are first created by type name and tried one at a time, then the registry is left to
 * choose from a path and the content, and last the prober runs on a whole file. The type names in
 * the tables are the strings the registry looks up and reports, so both sides must agree on them.
 */
#include <gtest/gtest.h>

#include <random>

#include "frame/qvBlockCache.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"
#include "tools/qvprobe/Probe.h"

namespace {

struct Fixture {
    const char* mName;
    const char* mType;
};

const Fixture sFixtures[] = {
    {"image/exif.jpg", "JPEG"}, {"image/progressive.jpg", "JPEG"}, {"image/palette.png", "PNG"},
    {"image/rgba.png", "PNG"},  {"image/image.gif", "GIF"},        {"image/image.bmp", "BMP"},
    {"image/big.tif", "TIFF"},  {"image/little.tif", "TIFF"},
};

// Every picture parser answers only for its own files; JPS and MPO, which
// cannot tell their files from plain JPEG, answer for every JPEG.
TEST(ImageSniff, EachParserAnswersOnlyForItsOwnFiles) {
    const char* types[] = {"JPEG", "JPS", "MPO", "PNG", "GIF", "BMP", "TIFF"};
    for (const Fixture& fixture : sFixtures) {
        std::vector<uint8_t> bytes = ReadDataFile(fixture.mName);
        ASSERT_FALSE(bytes.empty()) << fixture.mName;
        for (const char* type : types) {
            SCOPED_TRACE(std::string(fixture.mName) + " as " + type);
            std::unique_ptr<qvMediaParser> parser(qvParserRegistry_Create(type, nullptr));
            ASSERT_TRUE(parser);
            // The exception covers JPEG fixtures alone: a PNG or GIF offered to JPS or MPO must
            // still be refused.
            bool fJPEGFamily = std::string(fixture.mType) == "JPEG" &&
                               (std::string(type) == "JPS" || std::string(type) == "MPO");
            bool fExpected = std::string(fixture.mType) == type || fJPEGFamily;
            EXPECT_EQ(ParseBytes(*parser, bytes) != nullptr, fExpected);
        }
    }
}

TEST(ImageSniff, RandomBytesAreNoPicture) {
    // The fixed seed gives the same bytes on each run, so the round number in a failure message is
    // enough to find the input again.
    std::mt19937 random(20121);
    for (int round = 0; round < 300; ++round) {
        // The length runs from 1 to 600, as the remainder is 0 to 599.
        std::vector<uint8_t> bytes(1 + random() % 600);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        for (const char* type : {"JPEG", "PNG", "GIF", "BMP", "TIFF"}) {
            std::unique_ptr<qvMediaParser> parser(qvParserRegistry_Create(type, nullptr));
            EXPECT_FALSE(ParseBytes(*parser, bytes)) << type << " round " << round;
        }
    }
}

TEST(ImageSniff, RegistryPicksByExtensionThenBySignature) {
    struct Case {
        const char* mName;
        const char* mPath;
        const char* mType;
    };
    // With an empty path the content decides, and JPEG must win over JPS and MPO, which would
    // accept the file too. "a.mpo" over PNG bytes shows the fallback: the parser picked by
    // extension refuses and the signature leads to PNG. "a.JPE" shows that case does not matter.
    const Case cases[] = {
        {"image/exif.jpg", "", "JPEG"},     {"image/exif.jpg", "a.JPE", "JPEG"},
        {"image/exif.jpg", "a.jps", "JPS"}, {"image/exif.jpg", "a.mpo", "MPO"},
        {"image/rgba.png", "a.mpo", "PNG"}, {"image/image.gif", "", "GIF"},
        {"image/image.bmp", "", "BMP"},     {"image/little.tif", "a.tiff", "TIFF"},
        {"image/big.tif", "", "TIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " " + c.mPath);
        std::vector<uint8_t> bytes = ReadDataFile(c.mName);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        qvParseRequest request;
        request.mPath = c.mPath;
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // The result carries a plain pointer; it is taken over before the assertion so that the
        // record is freed on every way out.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        ASSERT_TRUE(info);
        EXPECT_EQ(result.mType, c.mType);
    }
}

// The EXIF thumbnail is shown where a cover picture would be.
TEST(ImageSniff, ProberShowsTheThumbnailLikeACover) {
    ProbeOptions options;
    options.mfStats = true;
    ProbeOutcome outcome = ProbeFile(DataPath("image/exif.jpg"), options);
    EXPECT_EQ(outcome.mStatus, kProbe_Recognised);
    EXPECT_EQ(outcome.mParser, "JPEG");
    EXPECT_NE(outcome.mJson.find(
                  "\"picture\": {\"mime\": \"image/jpeg\", \"offset\": 322, \"size\": 702,"),
              std::string::npos)
        << outcome.mJson;
    EXPECT_NE(outcome.mText.find("image/jpeg at offset 322, 702 bytes"), std::string::npos)
        << outcome.mText;
    // The file fits in the registry's head block: one read call for every
    // probe and the parse.
    EXPECT_EQ(outcome.mReads, 1u);
}

}  // namespace
