// What the program- and transport-stream parsers read of real files: no
// byte twice, and a file the stream cache can hold in one call.
#include <gtest/gtest.h>

#include <memory>

#include "mpeg/ps/MPEGPSParser2.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ParseHelpers.h"

namespace {

TEST(MPEGReads, NoByteIsReadTwice) {
    struct Case {
        const char* mFile;
        bool mfTS;
        uint32_t mReads;  // with the file's size known
        bool mfWhole;     // read whole
    } const cases[] = {
        // What the two phases read covers the file: one read.
        {"ts/ffmpeg_dvbsub.ts", true, 1, true},
        {"ts/gst_h264_ac3.m2ts", true, 1, true},
        {"mpegps/gst_mpegpsmux_h264_aac.mpg", false, 1, true},
        {"mpegps/ff_dvd_mpeg2_ac3_pal.vob", false, 1, true},
        // Within a few KB of that: read whole all the same.
        {"ts/h264_lpcm.m2ts", true, 1, true},
        {"mpegps/dvdauthor_pal_ac3.vob", false, 1, true},
        // Longer: the first window, then the tail section.
        {"ts/mpeg2_pal_ac3.ts", true, 2, false},
        {"mpegps/mplex_dvd_ntsc_mp2.mpg", false, 4, false},
        // The start phase's first 64 KiB in one call.
        {"mpegps/mplex_vcd_pal.mpg", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::vector<uint8_t> bytes = ReadDataFile(c.mFile);
        ASSERT_FALSE(bytes.empty());
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        MPEGTSParser2 ts(nullptr);
        MPEGPSParser2 ps(nullptr);
        std::unique_ptr<qvMediaInfo> info(c.mfTS ? ts.Parse(stream) : ps.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_LE(stream.GetBytesRead(), bytes.size());
        EXPECT_EQ(stream.GetReadCount(), c.mReads);
        if (c.mfWhole) {
            EXPECT_EQ(stream.GetBytesRead(), bytes.size());
        }
    }
}

}  // namespace
