/*
 * Tests the raw MPEG video file parser on real files and on built streams, from Probe() through
 * Parse() to the choice made by the registry. The kFiles table drives three tests: complete files,
 * their prefixes, and sniffing without a helpful extension. Built streams cover what the files do
 * not, such as headers too far into the data and the log messages. Throughout, Probe() and Parse()
 * have to agree on whether a stream is recognised.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "video/mpegv/MPEGVideoParser.h"

namespace {

// Expected values from ffprobe -show_streams on each file (codec, size,
// r_frame_rate, field_order, profile, level, display aspect ratio), read
// through the rules of the record: interlaced MPEG-2 at 25 or 29.97 frames/s
// gives the field rate; aspect code 1 (square samples) gives 1.0; a
// bit_rate_value of 0x3FFFF (what FFmpeg writes) is a variable rate. The
// mjpegtools rates are the files' bit_rate_value × 400.
struct RealFile {
    const char* mName;
    const char* mCodec;
    uint32_t mWidth, mHeight;
    float mAspect;
    float mFrameRate;
    uint32_t mMaxBitRate;
    int mProfile, mLevel;  // -1: none
    uint32_t mChroma;
};

// The rates that are not variable follow from units of 400 bit/s: 2880 × 400 = 1152000 and 2813 ×
// 400 = 1125200. Square samples give 720 / 576 = 1.25 for the PAL file, not 4:3.
const RealFile kFiles[] = {
    {"ff_mpeg1_cif25.m1v", "MPEG-1", 352, 288, 352.0f / 288, 25, 0xFFFFFFFFu, -1, -1, 10},
    {"mjpeg_vcd.m1v", "MPEG-1", 352, 288, 352.0f / 288, 25, 1152000, -1, -1, 10},
    {"ff_mpeg2_pal_i.m2v", "MPEG-2", 720, 576, 4.0f / 3, 50, 0xFFFFFFFFu, 4, 8, 10},
    {"ff_mpeg2_ntsc_i.m2v", "MPEG-2", 720, 480, 16.0f / 9, 60000.0f / 1001, 0xFFFFFFFFu, 4, 8, 10},
    {"ff_mpeg2_1080i.m2v", "MPEG-2", 1920, 1080, 16.0f / 9, 50, 0xFFFFFFFFu, 4, 4, 10},
    // 4:2:2 profile: signalled with the escape bit, so no "vp"/"vl".
    {"ff_mpeg2_422_720p50.m2v", "MPEG-2", 1280, 720, 16.0f / 9, 50, 0xFFFFFFFFu, -1, -1, 20},
    {"mjpeg_dvd_pal.m2v", "MPEG-2", 720, 576, 720.0f / 576, 50, 1125200, 4, 8, 10},
    {"mjpeg_dvd_ntsc.m2v", "MPEG-2", 720, 480, 16.0f / 9, 60000.0f / 1001, 1125200, 4, 8, 10},
};

std::vector<uint8_t> Data(const char* aName) {
    return ReadDataFile(std::string("mpegv/") + aName);
}

TEST(MPEGVideoParser, RealFilesFromTwoWriters) {
    for (const RealFile& f : kFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> bytes = Data(f.mName);
        // An empty result would make the checks below fail for the wrong reason, so the test stops
        // here.
        ASSERT_FALSE(bytes.empty());
        MPEGVideoParser parser(nullptr);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), f.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), f.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), f.mHeight);
        EXPECT_FLOAT_EQ(info->GetFloat(kqvInfo_VideoAspectRatio, 0), f.mAspect);
        EXPECT_FLOAT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, 0), f.mFrameRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoMaxBitRate, 0), f.mMaxBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoChroma, 0), f.mChroma);
        // The default of -1 equals the table's mark for "none", so one comparison covers both a
        // missing key and a wrong value.
        EXPECT_EQ(info->GetInt(kqvInfo_VideoProfile, -1), f.mProfile);
        EXPECT_EQ(info->GetInt(kqvInfo_VideoLevel, -1), f.mLevel);
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
        // One read of the head, nothing else.
        EXPECT_EQ(stream.GetReadCount(), 1u);
        // The parse must work from the head alone, however long the file is.
        EXPECT_LE(stream.GetBytesRead(), MPEGVideoParser::kHeadSize);
        // Probe() sees at most the first 4096 bytes but is told the full size. The min keeps the
        // cursor inside files shorter than that.
        EXPECT_EQ(
            MPEGVideoParser::Probe(qvByteCursor(bytes.data(), std::min<size_t>(bytes.size(), 4096)),
                                   bytes.size()),
            kqvProbe_Yes);
    }
}

// Every prefix of every file: a record only once the header and the start
// code after it are in, and never a crash or a read past the data.
TEST(MPEGVideoParser, EveryPrefixOfEveryFile) {
    for (const RealFile& f : kFiles) {
        std::vector<uint8_t> bytes = Data(f.mName);
        size_t limit = std::min<size_t>(bytes.size(), 1100);
        // Starts at 0, so the empty file is covered too.
        for (size_t size = 0; size <= limit; ++size) {
            SCOPED_TRACE(::testing::Message() << f.mName << ", " << size << " bytes");
            // A separate copy for each size, so that a read past the end does not land in the
            // remaining bytes of the file.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);
            MPEGVideoParser parser(nullptr);
            std::unique_ptr<qvMediaInfo> info = ParseBytes(parser, prefix);
            qvProbeScore probe = MPEGVideoParser::Probe(qvByteCursor(prefix.data(), size), size);
            // Holds in both directions: a probe of No goes with no record, and every other score
            // goes with a record.
            EXPECT_EQ(probe == kqvProbe_No, info == nullptr);
            if (info) {
                // The codec must be right in the very first record that appears. For an MPEG-2
                // file this means that no prefix ending before the extension may be reported as
                // MPEG-1.
                EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), f.mCodec);
            }
        }
    }
}

TEST(MPEGVideoParser, BuiltMPEG2StreamWithLog) {
    std::vector<uint8_t> bytes =
        Concat({MpegSequenceHeader().Build(), MpegSequenceExtension().Build(), MpegGopHeader()});
    MPEGVideoParser parser(nullptr);
    // Has to exist before the parse starts, or the "Starting" line would be missed.
    LogCapture log;
    std::unique_ptr<qvMediaInfo> info = ParseBytes(parser, bytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
    EXPECT_TRUE(log.Contains("MPEGVideoParser: Starting\n"));
    EXPECT_TRUE(log.Contains("MPEGVideoParser: Done\n"));
    EXPECT_FALSE(parser.AdjustDLNAInfo(info.get()));
    // No specification level from 0 to 4 gives this parser a DLNA profile name.
    for (uint32 level = 0; level <= 4; ++level) {
        // Declared before the parser that is given its address, so it outlives that parser.
        qvPropertyList properties;
        properties.SetUInt32(kProperty_Parser_SpecsLevel, level);
        MPEGVideoParser leveled(&properties);
        EXPECT_EQ(leveled.GetDLNAInfo(), "") << level;
    }
}

TEST(MPEGVideoParser, HeadThatDoesNotHoldTheHeaderIsRefused) {
    MpegSequenceHeader both;
    both.mfIntraMatrix = both.mfNonIntraMatrix = true;
    // With both matrices a header takes 12 + 2 × 64 = 140 bytes, and the start code after it takes
    // 4 more. Placed at 800 it is complete after 944 bytes and is recognised; placed at 900 it
    // needs 1044, more than the head provides. The other rows are refused for their content, not
    // their length.
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfRecognised;
    } cases[] = {
        {"header at 900 with both matrices",
         Concat({std::vector<uint8_t>(900, 0x11), both.Build(), MpegGopHeader()}), false},
        {"header at 800 with both matrices",
         Concat({std::vector<uint8_t>(800, 0x11), both.Build(), MpegGopHeader()}), true},
        {"no sequence header", Concat({MpegGopHeader(), MpegPictureHeader()}), false},
        {"program stream pack", {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}, false},
        {"five stuffing zeros",
         Concat({MpegSequenceHeader().Build(), {0, 0, 0, 0, 0}, MpegGopHeader()}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MPEGVideoParser parser(nullptr);
        LogCapture log;
        std::unique_ptr<qvMediaInfo> info = ParseBytes(parser, c.mBytes);
        EXPECT_EQ(info != nullptr, c.mfRecognised);
        // The refusal message must appear exactly when there is no record, so it is checked for
        // absence in the recognised row as well.
        EXPECT_EQ(log.Contains("MPEGVideoParser: Can't parse. Probably not a raw MPEG video "
                               "stream\n"),
                  !c.mfRecognised);
        qvProbeScore probe =
            MPEGVideoParser::Probe(qvByteCursor(c.mBytes.data(), c.mBytes.size()), c.mBytes.size());
        // The recognised row has its header behind 800 other bytes and gets Maybe, where the real
        // files get Yes.
        EXPECT_EQ(probe, c.mfRecognised ? kqvProbe_Maybe : kqvProbe_No);
    }
}

}  // namespace

namespace {

// Raw video is found by sniffing too: a file without a known extension goes
// to the raw video parser, not to the MPEG audio frame search.
TEST(MPEGVideoParser, ChosenByExtensionAndBySniffing) {
    // The lookup ignores case and accepts a leading dot.
    for (const char* extension : {"m1v", "M2V", ".mpv"})
        EXPECT_STREQ(qvParserRegistry_TypeForExtension(extension), kqvMediaType_MPEGV) << extension;
    const qvParserEntry* entry = qvParserRegistry_Find(kqvMediaType_MPEGV);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->mfWeakSignature);
    // The registry must sniff with the same function the tests above check, or their results would
    // say nothing about this path.
    EXPECT_EQ(entry->mProbe, &MPEGVideoParser::Probe);
    for (const RealFile& f : kFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> bytes = Data(f.mName);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        qvParseRequest request;
        // The extension does not point to MPEG video, so the type has to come from the content.
        request.mPath = "/media/clip.bin";
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // Takes ownership of the raw pointer at once, so the record is freed even if a check below
        // ends the test.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(result.mType, kqvMediaType_MPEGV);
    }
}

}  // namespace
