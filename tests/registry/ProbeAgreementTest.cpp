// A probe may exclude a file only where its parser would refuse it anyway:
// every real fixture, every prefix of one, and seeded random buffers (some
// opened with a parser's own signature) go through both the probe and the
// full parse, with the size known and unknown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/qvProbe.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Every input is made and visited one at a time: the prefixes of the larger
// fixtures held together would fill a 32-bit address space. Past the first 64
// bytes, prefixes are at least 97 bytes apart and at most 256 to a fixture.
template <typename Visit>
void ForEachInput(Visit aVisit) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QV_TEST_DATA_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".sh") continue;
        const std::vector<uint8_t> bytes =
            ReadDataFile(std::filesystem::relative(entry.path(), QV_TEST_DATA_DIR).string());
        const size_t step = std::max<size_t>(97, bytes.size() / 256);
        for (size_t size = 0; size < bytes.size(); size += size < 64 ? 1 : step)
            aVisit(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
        aVisit(bytes);
    }
    const char* const heads[] = {"",
                                 "\x89PNG\r\n\x1A\n",
                                 "GIF89a",
                                 "\xFF\xD8\xFF",
                                 "MM\0*",
                                 "II*\0",
                                 "BM",
                                 "\0\0\0\x18"
                                 "ftyp",
                                 "\x1A\x45\xDF\xA3"};
    const size_t headSizes[] = {0, 8, 6, 3, 4, 4, 2, 8, 4};
    std::mt19937 random(1234);
    for (int i = 0; i < 400; ++i) {
        size_t which = i % (sizeof heads / sizeof heads[0]);
        std::vector<uint8_t> bytes(heads[which], heads[which] + headSizes[which]);
        size_t extra = random() % 6000;
        for (size_t j = 0; j < extra; ++j) bytes.push_back(static_cast<uint8_t>(random()));
        aVisit(bytes);
    }
}

TEST(ParserProbe, SaysNoOnlyWhereTheParserRefuses) {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    size_t excluded = 0;
    ForEachInput([&](const std::vector<uint8_t>& bytes) {
        for (bool fReportSize : {true, false}) {
            size_t headSize = std::min<size_t>(bytes.size(), kqvProbe_HeadSize);
            for (size_t i = 0; i < count; ++i) {
                if (!entries[i].mProbe) continue;
                qvByteCursor head(bytes.data(), headSize);
                if (entries[i].mProbe(head, fReportSize ? bytes.size() : 0) != kqvProbe_No)
                    continue;
                ++excluded;
                SCOPED_TRACE(::testing::Message() << entries[i].mType << ", " << bytes.size()
                                                  << " bytes, size known " << fReportSize);
                std::unique_ptr<qvMediaParser> parser(entries[i].mCreate(nullptr));
                qvMemoryMediaStream stream(bytes.data(), bytes.size(), fReportSize);
                std::unique_ptr<qvMediaInfo> info(parser->Parse(stream));
                EXPECT_EQ(info, nullptr);
            }
        }
    });
    EXPECT_GT(excluded, 1000u);
}

// Each probe recognises its own real files.
TEST(ParserProbe, SaysYesToItsOwnFiles) {
    struct Case {
        const char* mName;
        const char* mType;
    };
    const Case cases[] = {
        {"image/rgba.png", "PNG"},
        {"image/image.gif", "GIF"},
        {"image/exif.jpg", "JPEG"},
        {"image/exif.jpg", "JPS"},
        {"image/exif.jpg", "MPO"},
        {"image/big.tif", "TIFF"},
        {"image/little.tif", "TIFF"},
        {"image/image.bmp", "BMP"},
        {"mp4/avc_main_sd.mp4", "MPG4"},
        {"mp4/quicktime.mov", "MPG4"},
        {"mkv/h264_aac.mkv", "MKV"},
        {"mkv/webm_vp9_opus.webm", "MKV"},
        {"image/bigtiff_mm.tif", "TIFF"},
        {"image/bigtiff_im.tif", "TIFF"},
        {"image/cwebp_lossy.webp", "WEBP"},
        {"image/ff_anim.webp", "WEBP"},
        {"image/heifenc_10bit.heic", "HEIF"},
        {"image/avifenc_420.avif", "HEIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " " + c.mType);
        std::vector<uint8_t> bytes = ReadDataFile(c.mName);
        const qvParserEntry* entry = qvParserRegistry_Find(c.mType);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->mProbe, nullptr);
        qvByteCursor head(bytes.data(), std::min<size_t>(bytes.size(), kqvProbe_HeadSize));
        EXPECT_EQ(entry->mProbe(head, bytes.size()), kqvProbe_Yes);
    }
}

}  // namespace
