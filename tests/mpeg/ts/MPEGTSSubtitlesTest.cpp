/*
 * Builds small transport streams in memory, runs MPEGTSParser2 over them and checks which subtitle
 * tracks the PMT descriptors lead to. Subtitling and Teletext make the raw descriptor bytes,
 * ParseProgram puts each block on a private-data stream of its own beside one video stream, and
 * the tests compare the resulting track list or count. A last test reads a real file instead of
 * built bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/PesBuilder.h"
#include "tests/support/TrackCheck.h"
#include "tests/support/TsBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPmtPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;

Bytes VideoPes() {
    MpegSequenceHeader sequence;
    sequence.mWidth = 720;
    sequence.mHeight = 576;
    // The sequence extension makes this MPEG-2; a sequence header without one means MPEG-1, and
    // the codec check would see another name.
    MpegSequenceExtension extension;
    PesBuilder pes;
    pes.mStreamID = 0xE0;
    pes.mfPTS = true;
    // One second on the 90 kHz clock.
    pes.mPTS = 90000;
    pes.mPayload =
        Concat({sequence.Build(), extension.Build(), MpegGopHeader(), MpegPictureHeader()});
    return pes.Build();
}

// A program of MPEG-2 video and private-data streams with these descriptors.
std::unique_ptr<qvMediaInfo> ParseProgram(const std::vector<Bytes>& aSubtitleDescriptors) {
    TsBuilder ts;
    // Program number 0 in a PAT points to the network PID, not to a PMT, so the program under test
    // is number 1.
    ts.Pat({{0, 0x10}, {1, kPmtPID}});
    std::vector<TsStream> streams = {{0x02, kVideoPID, {}}};
    // PIDs count up in the order of the descriptor blocks, so the PMT lists the streams in the
    // order in which the tests expect the tracks. An empty block still makes a stream, just one
    // without descriptors.
    uint16_t pid = 0x200;
    for (const Bytes& descriptors : aSubtitleDescriptors)
        streams.push_back({0x06, pid++, descriptors});
    ts.Pmt(kPmtPID, kVideoPID, streams);
    ts.Pes(kVideoPID, VideoPes(), true, 90000);
    ts.Padding(20);
    MPEGTSParser2 parser(nullptr);
    return ParseBytes(parser, ts.Get(), true);
}

// DVB subtitling descriptor (ETSI EN 300 468 6.2.41): language, type,
// composition and ancillary page.
Bytes Subtitling(const std::vector<std::pair<const char*, uint8_t>>& aEntries) {
    // The length byte leaves out the tag and itself: two entries give 0x59, 16 and then 16 bytes.
    // It holds at most 255, so 31 entries of 8 bytes are the limit here.
    Bytes out = {0x59, static_cast<uint8_t>(aEntries.size() * 8)};
    for (const auto& entry : aEntries) {
        out.insert(out.end(), entry.first, entry.first + 3);
        out.insert(out.end(), {entry.second, 0x00, 0x01, 0x00, 0x01});
    }
    return out;
}

// Teletext descriptor (6.2.43): language, type and magazine, page.
Bytes Teletext(const std::vector<std::pair<const char*, uint8_t>>& aEntries) {
    Bytes out = {0x56, static_cast<uint8_t>(aEntries.size() * 5)};
    for (const auto& entry : aEntries) {
        out.insert(out.end(), entry.first, entry.first + 3);
        // The type fills the upper five bits and the magazine the lower three: type 2 gives 2 << 3
        // | 1 = 0x11. Magazine 1 with page digits 0x88 is page 188.
        out.insert(out.end(), {static_cast<uint8_t>(entry.second << 3 | 1), 0x88});
    }
    return out;
}

}  // namespace

TEST(MPEGTSSubtitles, DvbSubtitlesAndTeletextPages) {
    // "GER" must come back in lower case, and the "und" page is expected without a language. The
    // third stream carries just an ISO 639 language descriptor (0x0A), which names no subtitles
    // and must add no track.
    auto info = ParseProgram({Subtitling({{"eng", 0x10}, {"GER", 0x20}}),
                              // Only the subtitle pages of teletext: not the initial page.
                              Teletext({{"fin", 0x01}, {"swe", 0x02}, {"und", 0x05}}),
                              {0x0A, 0x04, 'f', 'r', 'e', 0x00}});
    ASSERT_NE(info, nullptr);
    ExpectSubtitleTracks(*info, {{"DVBSUB", "eng", 0},
                                 {"DVBSUB", "ger", 0},
                                 {"TELETEXT", "swe", 0},
                                 {"TELETEXT", nullptr, 0}});
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
}

TEST(MPEGTSSubtitles, EntriesBeyondTheKeptOnesAreCounted) {
    std::vector<std::pair<const char*, uint8_t>> entries(12, {"spa", 0x10});
    // Track numbers start at 1, so index 8 is track 9, the last with keys of its own. Entries 10
    // to 12 show up in the count alone.
    entries[8].first = "ita";
    // A trailing partial entry is no entry.
    Bytes descriptor = Subtitling(entries);
    descriptor.insert(descriptor.end(), {'p', 'o', 'r'});
    // The length must grow with the three extra bytes, from 96 to 99; otherwise they would lie
    // outside the descriptor and not test a partial entry.
    descriptor[1] = static_cast<uint8_t>(descriptor.size() - 2);
    auto info = ParseProgram({descriptor});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_SubtitleTrackCount, 0), 12u);
    EXPECT_EQ(info->GetCString(qvInfoSubtitleID(9, kqvInfo_SubtitleLanguage)), "ita");

    // Neither an initial teletext page nor a private stream without descriptors is a subtitle
    // track, yet the parse itself must still succeed.
    auto none = ParseProgram({Teletext({{"eng", 0x01}}), {}});
    ASSERT_NE(none, nullptr);
    ExpectSubtitleTracks(*none, {});
}

// ffmpeg's DVB subtitles (make_tracks.sh); ffprobe lists two dvb_subtitle
// streams, eng and fin.
TEST(MPEGTSSubtitles, RealFile) {
    MPEGTSParser2 parser(nullptr);
    auto info = ParseBytes(parser, ReadDataFile("ts/ffmpeg_dvbsub.ts"), true);
    ASSERT_NE(info, nullptr);
    ExpectSubtitleTracks(*info, {{"DVBSUB", "eng", 0}, {"DVBSUB", "fin", 0}});
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
}
