/*
 * Builds small MP4 movies in memory, one "trak" per TrackSpec, and checks which audio and subtitle
 * tracks MP4Parser lists, in what order and with what language. ParseMovie numbers the specs from
 * 1, Trak writes each one's boxes, and ParseBytes runs the parser over the result. The enabled
 * flag, the packed language and the extended language tag are the inputs that vary; the expected
 * lists then show which of them wins. One test runs the same list checks on real files from the
 * data directory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/TrackCheck.h"

namespace {

using box::Bytes;

// The packed ISO 639-2 letters of a media header (ISO/IEC 14496-12 8.4.2).
uint16_t PackedLanguage(const char* aCode) {
    // Each letter becomes five bits, 'a' being 1. "eng" gives 5, 14 and 7, so 5 << 10 | 14 << 5 |
    // 7 = 0x15C7. Lower case only: other characters would spill into the neighbouring fields.
    return static_cast<uint16_t>((aCode[0] - 0x60) << 10 | (aCode[1] - 0x60) << 5 |
                                 (aCode[2] - 0x60));
}

struct TrackSpec {
    std::string mHandler;
    Bytes mEntry;
    bool mfEnabled;
    uint16_t mLanguage;  // packed
    // A tag that names a language stands over mLanguage: "fr-CA" with a packed "und" is expected
    // as "fre". A tag of "und" leaves the packed code in force.
    std::string mElng;   // none when empty
};

// Writes version 0 headers by hand because the enabled bit and the language have to vary. Bit 0 of
// the track header's flags is the enabled bit, hence 7 against 6.
Bytes Trak(uint32_t anId, const TrackSpec& aSpec) {
    ByteWriter tkhd;
    tkhd.BE32(0).BE32(0).BE32(anId).BE32(0).BE32(10000).Fill(8).BE16(0).BE16(0).BE16(0).BE16(0);
    tkhd.Fill(36).BE32(0).BE32(0);
    ByteWriter mdhd;
    mdhd.BE32(0).BE32(0).BE32(44100).BE32(441000).BE16(aSpec.mLanguage).BE16(0);
    Bytes mdia = box::Cat({box::FullBox("mdhd", 0, 0, mdhd.Get()), box::Hdlr(aSpec.mHandler)});
    if (!aSpec.mElng.empty()) {
        Bytes tag(aSpec.mElng.begin(), aSpec.mElng.end());
        tag.push_back(0);
        mdia = box::Cat({mdia, box::FullBox("elng", 0, 0, tag)});
    }
    // The 431 samples match the media header: 441000 / 1024 samples an AAC frame is 430.7, so the
    // last frame is partly used.
    Bytes stbl = box::Box("stbl", box::Cat({box::Stsd({aSpec.mEntry}), box::Stsz(400, 431)}));
    mdia = box::Cat({mdia, box::Box("minf", stbl)});
    return box::Box("trak",
                    box::Cat({box::FullBox("tkhd", 0, aSpec.mfEnabled ? 7u : 6u, tkhd.Get()),
                              box::Box("mdia", mdia)}));
}

// The same stereo configuration goes into each entry whatever aChannels says, so the tests expect
// 2 channels even from entries that claim 1 or 6, while the sampling rate expected is aRate.
Bytes Aac(uint16_t aChannels, uint32_t aRate) {
    const Bytes asc = {0x12, 0x10};
    return box::AudioEntry("mp4a", aChannels, aRate, box::Esds(0x40, 128000, 128000, asc));
}

Bytes TextEntry(const std::string& aFormat) {
    return box::Box(aFormat, Bytes(40, 0));
}

std::unique_ptr<qvMediaInfo> ParseMovie(const std::vector<TrackSpec>& aTracks) {
    Bytes traks;
    for (size_t i = 0; i < aTracks.size(); ++i)
        traks = box::Cat({traks, Trak(static_cast<uint32_t>(i + 1), aTracks[i])});
    Bytes moov = box::Box("moov", box::Cat({box::Mvhd(1000, 10000), traks}));
    Bytes file =
        box::Cat({box::Ftyp("isom", {"isom", "mp42"}), moov, box::Box("mdat", Bytes(64, 0))});
    MP4Parser parser(nullptr);
    return ParseBytes(parser, file);
}

}  // namespace

// ffmpeg's and GStreamer's files with several tracks (make_tracks.sh), as
// ffprobe -show_streams lists them; the primary audio track is the first
// enabled (default) one.
TEST(MP4TracksTest, RealFilesListEveryTrack) {
    // Audio is listed with the primary track first. A null language means that none may be
    // recorded.
    struct Case {
        const char* mFile;
        std::vector<ExpectedAudio> mAudio;
        std::vector<ExpectedSubtitle> mSubtitles;
    };
    const Case cases[] = {
        {"mp4/ffmpeg_tracks.mp4",
         {{"AAC_LC", 44100, 1, "fre"}, {"AAC_LC", 48000, 2, "eng"}},
         {{"TX3G", "spa", 0}, {"TX3G", "ita", kSubtitleFlag_Default}}},
        {"mp4/ffmpeg_stpp.mp4",
         {{"AAC_LC", 48000, 1, "swe"}},
         {{"TTML", "kor", kSubtitleFlag_Default}}},
        {"mp4/gst_two_audio.m4a", {{"AAC_LC", 48000, 2, "deu"}, {"AAC_LC", 44100, 1, "nld"}}, {}},
        // A single track with "und": no language.
        {"mp4/avc_main_sd.mp4", {{"AAC_LC", 48000, 1, nullptr}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        MP4Parser parser(nullptr);
        auto info = ParseBytes(parser, ReadDataFile(c.mFile));
        ASSERT_NE(info, nullptr);
        ExpectAudioTracks(*info, c.mAudio);
        ExpectSubtitleTracks(*info, c.mSubtitles);
    }
}

// The first enabled audio track takes the plain keys, the others follow in
// file order (channels from the stereo AudioSpecificConfig);
// without any enabled track the first stays first.
TEST(MP4TracksTest, PrimaryAudioTrackAndLanguages) {
    const uint16_t und = PackedLanguage("und");
    // The third track is the first enabled one, so it moves to the front and the order becomes 3,
    // 1, 2, 4. The fourth is enabled too but keeps its place, and its language field of 0 holds no
    // letters.
    auto info = ParseMovie({{"soun", Aac(2, 48000), false, PackedLanguage("eng"), ""},
                            {"soun", Aac(1, 22050), false, und, "fr-CA"},
                            {"soun", Aac(2, 32000), true, PackedLanguage("ger"), "und"},
                            {"soun", Aac(6, 44100), true, 0, ""}});
    ASSERT_NE(info, nullptr);
    ExpectAudioTracks(*info, {{"AAC_LC", 32000, 2, "ger"},
                              {"AAC_LC", 48000, 2, "eng"},
                              {"AAC_LC", 22050, 2, "fre"},
                              {"AAC_LC", 44100, 2, nullptr}});
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(3, kqvInfo_AudioMaxBitRate), 0), 128000u);

    auto none = ParseMovie({{"soun", Aac(2, 48000), false, PackedLanguage("eng"), ""},
                            {"soun", Aac(1, 22050), false, PackedLanguage("jpn"), ""}});
    ASSERT_NE(none, nullptr);
    ExpectAudioTracks(*none, {{"AAC_LC", 48000, 2, "eng"}, {"AAC_LC", 22050, 2, "jpn"}});
}

// Subtitle sample entries under any text handler; a QuickTime text track
// (chapters) is none.
TEST(MP4TracksTest, SubtitleTracks) {
    // Only the second track is enabled, so it alone carries the default flag below. The third
    // shows the tag "sv-FI" winning over the packed "fin".
    auto info = ParseMovie({{"text", TextEntry("text"), false, PackedLanguage("eng"), ""},
                            {"sbtl", TextEntry("tx3g"), true, PackedLanguage("eng"), ""},
                            {"text", TextEntry("wvtt"), false, PackedLanguage("fin"), "sv-FI"},
                            {"subt", TextEntry("stpp"), false, PackedLanguage("und"), ""},
                            {"soun", Aac(2, 48000), true, 0, ""}});
    ASSERT_NE(info, nullptr);
    ExpectSubtitleTracks(
        *info,
        {{"TX3G", "eng", kSubtitleFlag_Default}, {"WEBVTT", "swe", 0}, {"TTML", nullptr, 0}});
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
}
