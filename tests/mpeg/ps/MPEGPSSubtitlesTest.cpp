#include <gtest/gtest.h>

#include "frame/qvInfoKeys.h"
#include "mpeg/ps/MPEGPSParser2.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/TrackCheck.h"

// dvdauthor's spumux added sub-picture streams 0x20 and 0x21 to an ffmpeg
// DVD program stream (make_tracks.sh); ffprobe lists two dvd_subtitle streams.
TEST(MPEGPSSubtitles, DvdSubPictureStreams) {
    MPEGPSParser2 parser(nullptr);
    auto info = ParseBytes(parser, ReadDataFile("mpegps/spumux_two_subpictures.vob"), true);
    ASSERT_NE(info, nullptr);
    ExpectSubtitleTracks(*info, {{"VOBSUB", nullptr, 0}, {"VOBSUB", nullptr, 0}});
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=MPEG_PS_PAL");

    MPEGPSParser2 plain(nullptr);
    auto none = ParseBytes(plain, ReadDataFile("mpegps/ff_dvd_mpeg2_ac3_pal.vob"), true);
    ASSERT_NE(none, nullptr);
    ExpectSubtitleTracks(*none, {});
}
