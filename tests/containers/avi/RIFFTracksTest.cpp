/*
 * Checks what RIFFParser reports about the audio streams of AVI files: codec, sampling rate,
 * channels, bit rate, language and duration. One test reads sample files from disk; the others
 * assemble a header list from a main header, a video stream and audio streams, and ParseAvi turns
 * it into a file of a chosen size. Results are read from the plain keys, from the numbered track
 * keys, or through ExpectAudioTracks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/avi/RIFFParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/AviBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RiffBuilder.h"
#include "tests/support/TrackCheck.h"

namespace {

typedef std::vector<uint8_t> Bytes;
using avi::Cat;
using avi::Chunk;
using avi::List;

// AVIMAINHEADER: a frame period of 40 ms and aFrames frames of 64 x 48.
Bytes Avih(uint32_t aFrames) {
    return avi::Avih(aFrames, 64, 48);
}

Bytes Strh(const std::string& aType, uint32_t aScale, uint32_t aRate) {
    return avi::Strh(aType, avi::kNoHandler, aScale, aRate);
}

// Rate 25 over scale 1 gives the same 40 ms frame period as the main header, so the two never
// disagree. The format block is 40 bytes long, as its first field says: 20 bytes of fields and
// codec tag, then 20 of fill.
Bytes VideoStream() {
    ByteWriter bitmap;
    bitmap.LE32(40).LE32(64).LE32(48).LE16(1).LE16(24).Text("XVID").Fill(20);
    return List("strl", Cat({Strh("vids", 1, 25), Chunk("strf", bitmap.Get())}));
}

// A WAVEFORMATEX; a SubFormat tag makes it WAVE_FORMAT_EXTENSIBLE.
Bytes AudioStream(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint32_t aBytesPerSecond,
                  uint16_t aBits, const std::string& aName = "", int aSubFormat = -1) {
    ByteWriter format;
    // With a SubFormat the real tag moves into the extension, so aTag is ignored.
    format.LE16(aSubFormat >= 0 ? 0xFFFE : aTag).LE16(aChannels).LE32(aRate).LE32(aBytesPerSecond);
    // Block alignment is derived: 2 channels of 16 bits give 4 bytes. Compressed formats passed
    // with 0 bits get 0.
    format.LE16(static_cast<uint32_t>(aChannels * aBits / 8)).LE16(aBits);
    if (aSubFormat >= 0) {
        // The 22 extra bytes are 2 for the valid bits, 4 for the channel mask and 16 for the
        // SubFormat GUID, whose first two bytes carry the format tag.
        format.LE16(22).LE16(aBits).LE32(3).LE16(static_cast<uint32_t>(aSubFormat));
        format.Bytes(
            {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    Bytes strl = Cat({Strh("auds", 1, aRate), Chunk("strf", format.Get())});
    if (!aName.empty()) strl = Cat({strl, Chunk("strn", Bytes(aName.begin(), aName.end() + 1))});
    return List("strl", strl);
}

std::unique_ptr<qvMediaInfo> ParseAvi(const Bytes& aHdrl, size_t aFileSize) {
    RIFFParser parser(nullptr);
    return ParseBytes(parser, avi::File(aHdrl, aFileSize), true);
}

}  // namespace

// ffmpeg's AVI files with compressed audio (make_tracks.sh), three seconds
// each; codecs, rates and languages as ffprobe -show_streams gives them.
TEST(RIFFTracksTest, CompressedAudioRatesAndDurations) {
    struct Case {
        const char* mFile;
        std::vector<ExpectedAudio> mAudio;
        uint32 mAudioRate;
    };
    const Case cases[] = {
        {"avi/ff_ac3.avi", {{"AC3", 48000, 2, nullptr}}, 192000},
        {"avi/ff_dts.avi", {{"DTS", 48000, 2, nullptr}}, 320000},
        {"avi/ff_aac.avi", {{"AAC", 48000, 2, nullptr}}, 64000},
        {"avi/ff_two_audio.avi", {{"MP3", 48000, 2, "eng"}, {"AC3", 44100, 1, "fre"}}, 64000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        RIFFParser parser(nullptr);
        auto info = ParseBytes(parser, ReadDataFile(c.mFile), true);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mAudioRate);
        EXPECT_NE(info->GetUInt32(kqvInfo_VideoBitRate, 0), 0u);
        // A raw format tag is not expected for a recognised codec; the last test finds one for a
        // stream reported as UNKNOWN.
        EXPECT_FALSE(info->Has(kqvInfo_AudioFormatTag));
        ExpectAudioTracks(*info, c.mAudio);
    }
}

TEST(RIFFTracksTest, AudioFormatsAndRates) {
    struct Case {
        const char* mName;
        Bytes mStream;
        const char* mCodec;
        uint32 mBitRate;
    };
    // The PCM case passes a byte rate of 1, which would give 8 bits per second, so 1536000 can
    // only come from 48000 * 2 * 16. Compressed streams use the byte rate times 8: 56000 gives
    // 448000 for AC-3.
    const Case cases[] = {
        {"PCM from its sample format", AudioStream(0x0001, 2, 48000, 1, 16), "PCM", 1536000},
        {"IEEE float", AudioStream(0x0003, 2, 48000, 384000, 32), "PCM", 3072000},
        {"AC-3 at its byte rate", AudioStream(0x2000, 6, 48000, 56000, 0), "AC3", 448000},
        {"MP3", AudioStream(0x0055, 2, 44100, 16000, 0), "MP3", 128000},
        {"AAC (0xFF)", AudioStream(0x00FF, 2, 44100, 12000, 16), "AAC", 96000},
        {"extensible PCM", AudioStream(0, 2, 48000, 192000, 16, "", 0x0001), "PCM", 1536000},
        {"extensible AC-3", AudioStream(0, 2, 48000, 24000, 16, "", 0x2000), "AC3", 192000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseAvi(Cat({Avih(75), VideoStream(), c.mStream}), 200000);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        // 75 frames of 40 ms, whatever the rates say.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);
    }
}

// The first audio stream keeps the plain keys; stream names that are
// language codes give languages, other names none.
TEST(RIFFTracksTest, EveryAudioStreamWithItsLanguage) {
    auto info =
        ParseAvi(Cat({Avih(75), VideoStream(), AudioStream(0x0055, 2, 44100, 16000, 0, "de"),
                      AudioStream(0x2000, 6, 48000, 56000, 0, "Commentary"),
                      AudioStream(0x0161, 2, 32000, 4000, 16, "spa")}),
                 200000);
    ASSERT_NE(info, nullptr);
    // The two-letter "de" is reported as the three-letter "ger", while "spa" is kept as it is.
    ExpectAudioTracks(
        *info,
        {{"MP3", 44100, 2, "ger"}, {"AC3", 48000, 6, nullptr}, {"UNKNOWN", 32000, 2, "spa"}});
    // Track numbers count from 1, so 3 is the stream with the unrecognised tag and 2 is the AC-3
    // stream, at 56000 * 8 bits per second.
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(3, kqvInfo_AudioFormatTag), 0), 0x0161u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Audio_2_BitRate, 0), 448000u);
}
