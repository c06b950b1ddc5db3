/*
 * Feeds RIFFParser small AVI and WAVE files built in memory and checks the record it returns, or
 * that it returns none. Helpers assemble stream lists from byte strings, the avi builders wrap
 * them in a RIFF file, and Parse() runs a fresh parser over the result. Most tests are tables of
 * cases that compare stored keys with expected values. Others hand the parser a
 * qvMemoryMediaStream directly, so that they can also count reads and bytes, or capture log lines
 * around the parse. The last test cuts real files at many lengths and checks that no prefix claims
 * more than the whole file allows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "containers/avi/RIFFParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AviBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RiffBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using avi::Avih;
using avi::Cat;
using avi::Chunk;
using avi::kNoHandler;
using avi::List;
using avi::Strh;

// BITMAPINFOHEADER (40 bytes).
Bytes StrfVideo(const Bytes& aCompression, uint32_t aWidth, uint32_t aHeight) {
    // The fields add up to the 40 bytes that the first one declares: 4 + 4 + 4 + 2 + 2, the 4-byte
    // compression code, then 20 zero-filled or otherwise uninteresting bytes. A compression code
    // of another length would shift the rest and break the declared size.
    ByteWriter out;
    out.LE32(40).LE32(aWidth).LE32(aHeight).LE16(1).LE16(24).Bytes(aCompression).Fill(20);
    return Chunk("strf", out.Get());
}

// The bytes of the text with no terminating zero, so a four-character code stays four bytes long.
Bytes Code(const std::string& aText) {
    return Bytes(aText.begin(), aText.end());
}

// WAVEFORMATEX without extension (16 bytes).
Bytes WaveFormat(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint32_t aBytesPerSecond,
                 uint16_t aBits) {
    // Five fields of 2, 2, 4, 4 and 2 bytes, plus the bits per sample, make 16 bytes. The block
    // size is cut to 16 bits: 2 channels of 16 bits give 4, while 1 channel of 1 bit gives 0.
    ByteWriter out;
    out.LE16(aTag).LE16(aChannels).LE32(aRate).LE32(aBytesPerSecond);
    out.LE16(static_cast<uint16_t>(aChannels * aBits / 8)).LE16(aBits);
    return out.Get();
}

// The same code goes into the stream header's handler and the bitmap header's compression. The
// frame rate is aRate / aScale, so 1 and 25 mean 25 fps, and 100 and 2997 would mean 29.97. The
// strh has to come before the strf; VideoFormats has a case with the two swapped.
Bytes VideoStream(const std::string& aCompression, uint32_t aScale, uint32_t aRate,
                  uint32_t aWidth = 640, uint32_t aHeight = 480) {
    return List("strl", Cat({Strh("vids", aCompression, aScale, aRate),
                             StrfVideo(Code(aCompression), aWidth, aHeight)}));
}

// A scale of 1 with the sampling rate as the rate makes the stream header count in samples.
// aBytesPerSecond is written as given, so a case can let it disagree with bits x channels x rate.
Bytes AudioStream(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint32_t aBytesPerSecond,
                  uint16_t aBits) {
    return List("strl",
                Cat({Strh("auds", kNoHandler, 1, aRate),
                     Chunk("strf", WaveFormat(aTag, aChannels, aRate, aBytesPerSecond, aBits))}));
}

// A new parser for each call keeps one case from seeing state left by another. With afReportSize
// false the stream has no known size.
std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afReportSize = true) {
    RIFFParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// The Part's worked example: 1500 frames at 25 fps, XVID 640 x 480 and MP3 at
// 16000 bytes a second in a 10,000,000-byte file.
Bytes WorkedExample(const Bytes& aExtra = {}) {
    // aExtra lands inside hdrl, after the two stream lists, which is where the odml list of the
    // first test has to be.
    return avi::File(Cat({Avih(1500), VideoStream("XVID", 1, 25),
                          AudioStream(0x55, 2, 44100, 16000, 16), aExtra}),
                     10000000);
}

// The video rate is what remains of the overall rate. 10,000,000 bytes are 80,000,000 bits, over
// 60 s that is 1,333,333 bit/s; less 128,000 for the audio and 5000 + 8000 besides, 1,192,333 are
// left.
TEST(RIFFParser, WorkedExample) {
    auto info = Parse(WorkedExample());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 60u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitRate, 0), 1192333u);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "XVID");
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "MP3");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 640u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 480u);
    EXPECT_FLOAT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, 0), 25.0f);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_HasVideoTrack, 0), 1u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/avi");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
    // The key has to be present with an empty text, which differs from a missing key. The format
    // tag on the next lines is the reverse: a known codec such as MP3 leaves it out.
    ASSERT_TRUE(info->Has(kqvInfo_DLNA));
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "");
    EXPECT_FALSE(info->Has(kqvInfo_AudioFormatTag));

    // The OpenDML header's total replaces the main header's.
    auto odml = Parse(WorkedExample(List("odml", Chunk("dmlh", Bytes{0xB8, 0x0B, 0, 0}))));
    // 0xB8, 0x0B is 0x0BB8 in little-endian order, 3000 frames. At 25 fps they last 120 s, twice
    // what the main header's 1500 give.
    ASSERT_TRUE(odml);
    EXPECT_EQ(odml->GetUInt32(kqvInfo_Duration, 0), 120u);
}

// An empty mVideoCodec stands for a file whose video stream is not taken up: its size is then 0 x
// 0 and the video track key is absent.
struct StreamCase {
    const char* mName;
    Bytes mBytes;
    const char* mVideoCodec;
    uint32_t mWidth, mHeight;
    const char* mMime;  // nullptr: no "mt"
};

TEST(RIFFParser, VideoFormats) {
    Bytes zero(4, 0);
    // As an unsigned field -240 is 0xFFFFFF10. Read without regard to its sign it would give a
    // height of over four thousand million instead of 240.
    Bytes topDown = StrfVideo(zero, 320, static_cast<uint32_t>(-240));
    // The DV cases carry a strf of 32 zero bytes, so their size can only follow from the handler
    // and the frame rate: dvsd at 29.97 fps is 720 x 480 and at 25 fps 720 x 576, dvhd at 25 fps
    // is 1440 x 1152 and at 30 fps 1440 x 960. A strf that precedes its strh, or is too short for
    // a bitmap header, yields no video, yet the file is still accepted as an AVI.
    StreamCase cases[] = {
        {"DivX mark in JUNK",
         avi::File(VideoStream("DX50", 1, 25), 0, Chunk("JUNK", Code("DivX 5.0 "))), "DX50", 640,
         480, "video/avi"},
        {"DivX subtitles", avi::File(VideoStream("DXSB", 1, 25)), "", 0, 0, "video/avi"},
        // Uncompressed: the size comes from biWidth and biHeight, a top-down
        // bitmap's height as its magnitude.
        {"BI_RGB top-down",
         avi::File(List("strl", Cat({Strh("vids", kNoHandler, 1, 25), topDown}))), "UNKNOWN", 320,
         240, "video/avi"},
        {"strf before strh",
         avi::File(
             List("strl", Cat({StrfVideo(Code("XVID"), 64, 48), Strh("vids", "XVID", 1, 25)}))),
         "", 0, 0, "video/avi"},
        {"DV 525/60",
         avi::File(
             List("strl", Cat({Strh("iavs", "dvsd", 100, 2997), Chunk("strf", Bytes(32, 0))}))),
         "dvsd", 720, 480, "video/avi"},
        {"DV 625/50",
         avi::File(List("strl", Cat({Strh("iavs", "dvsd", 1, 25), Chunk("strf", Bytes(32, 0))}))),
         "dvsd", 720, 576, "video/avi"},
        {"DVCPRO HD 50",
         avi::File(List("strl", Cat({Strh("iavs", "dvhd", 1, 25), Chunk("strf", Bytes(32, 0))}))),
         "dvhd", 1440, 1152, "video/avi"},
        {"DVCPRO HD 60",
         avi::File(List("strl", Cat({Strh("iavs", "dvhd", 1, 30), Chunk("strf", Bytes(32, 0))}))),
         "dvhd", 1440, 960, "video/avi"},
        {"strf shorter than a bitmap header",
         avi::File(
             List("strl", Cat({Strh("vids", "XVID", 1, 25), Chunk("strf", Bytes(20, 0x41))}))),
         "", 0, 0, "video/avi"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mBytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mVideoCodec);
        // The default of 99 tells a missing key from a stored 0, so the cases without video also
        // check that a zero width and height are recorded.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 99), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 99), c.mHeight);
        EXPECT_EQ(info->Has(kqvInfo_HasVideoTrack), *c.mVideoCodec != 0);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType, "none"), c.mMime ? c.mMime : "none");
    }
}

struct WaveCase {
    const char* mName;
    uint16_t mChannels;
    uint32_t mRate;
    uint16_t mBits;
    const char* mProfile;
};

TEST(RIFFParser, WaveForm) {
    WaveCase cases[] = {
        {"44.1 kHz stereo", 2, 44100, 16, "DLNA.ORG_PN=LPCM"},
        {"22.05 kHz stereo", 2, 22050, 16, "DLNA.ORG_PN=LPCM_low"},
        {"96 kHz", 2, 96000, 16, "WAVE"},
        {"6 channels", 6, 48000, 16, "WAVE"},
        {"24 bits", 2, 48000, 24, "WAVE"},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Multiplying before dividing keeps the result exact. 44,100 x 2 x 16 / 8 is 176,400 bytes
        // a second, which the check below expects as 1,411,200 bit/s.
        uint32_t byteRate = c.mRate * c.mChannels * c.mBits / 8;
        auto info = Parse(RiffBuilder()
                              .Fmt(1, c.mChannels, c.mRate, byteRate, c.mBits)
                              .Chunk("data", Bytes(64, 0))
                              .Build());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), byteRate * 8);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "PCM");
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/wav");
        // The first two cases differ in sampling rate alone and get different LPCM profiles. Each
        // of the other three departs from plain 16-bit stereo in one way (rate, channels or bits)
        // and falls back to "WAVE".
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile);
        // Audio-only files are audio items, whatever their codec.
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
    }
}

TEST(RIFFParser, AudioFormats) {
    auto five = Parse(avi::File(AudioStream(1, 5, 48000, 480000, 16)));
    ASSERT_TRUE(five);
    // Five channels are reported as six, and the bit rate is worked out from that count: 16 x 6 x
    // 48,000 = 4,608,000 bit/s, not the 3,840,000 that the header's 480,000 bytes a second would
    // give.
    EXPECT_EQ(five->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
    EXPECT_EQ(five->GetUInt32(kqvInfo_AudioBitRate, 0), 16u * 6 * 48000);

    auto unknown = Parse(avi::File(AudioStream(0x0161, 2, 44100, 16000, 16)));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->GetCString(kqvInfo_AudioCodec), "UNKNOWN");
    // 0x0161 is 353. The raw tag is recorded here because the codec has no name of its own in the
    // record.
    EXPECT_EQ(unknown->GetInt(kqvInfo_AudioFormatTag, 0), 353);
    EXPECT_EQ(unknown->GetCString(kqvInfo_ClassName), "item.audioItem");

    // An audio-only AVI with a known codec is an audio item too.
    auto pcm = Parse(avi::File(AudioStream(1, 2, 8000, 32000, 16)));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->GetCString(kqvInfo_AudioCodec), "PCM");
    EXPECT_EQ(pcm->GetCString(kqvInfo_ClassName), "item.audioItem");
    EXPECT_EQ(pcm->GetCString(kqvInfo_MimeType), "video/avi");

    // Bits x channels x rate beyond 32 bits saturates instead of wrapping.
    auto wide = Parse(avi::File(AudioStream(1, 0xFFFF, 0xFFFFFFFFu, 0, 32)));
    // 32 bits x 65,535 channels x 4,294,967,295 Hz is about 9 x 10^15, far above what 32 bits
    // hold, so the largest 32-bit value is expected.
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
}

TEST(RIFFParser, OtherForms) {
    // A null second member means that the form is accepted but gets no MIME type.
    const std::pair<const char*, const char*> forms[] = {
        {"RMID", nullptr}, {"PAL ", nullptr}, {"RDIB", nullptr},
        {"RMMP", nullptr}, {"AVIX", nullptr}, {"AVI ", "video/avi"},
    };
    for (const auto& [form, mime] : forms) {
        SCOPED_TRACE(form);
        auto info = Parse(RiffBuilder(form).Chunk("data", Bytes(40, 0)).Build());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType, "none"), mime ? mime : "none");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 99), 0u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 99), 0u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec, "none"), "");
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec, "none"), "");
        // This parser has parsed nothing, so AdjustDLNAInfo() has to decide from the record it is
        // handed. It succeeds just for the form that has a MIME type.
        RIFFParser parser(nullptr);
        EXPECT_EQ(parser.AdjustDLNAInfo(info.get()), mime != nullptr);
    }
    // Forms of other formats are refused, not described as empty RIFF files.
    for (const char* form : {"WEBP", "CDXA", "ACON"}) {
        SCOPED_TRACE(form);
        EXPECT_FALSE(Parse(RiffBuilder(form).Chunk("VP8 ", Bytes(40, 0)).Build()));
    }
}

// With afTerminate false the chunk's size is the only thing that ends the text.
Bytes InfoItem(const std::string& aId, const std::string& aText, bool afTerminate = true) {
    return Chunk(aId, RiffBuilder::TextBytes(aText, afTerminate));
}

TEST(RIFFParser, InfoTags) {
    // IPRD is present to show that an AVI's record leaves the album empty. The date comes back
    // with ";;;" appended to its text.
    Bytes info = List("INFO", Cat({InfoItem("INAM", "Clip"), InfoItem("IART", "Someone"),
                                   InfoItem("IGNR", "Drama"), InfoItem("ICRD", "2019-04-02"),
                                   InfoItem("IPRD", "not for AVI")}));
    auto record = Parse(avi::File(VideoStream("XVID", 1, 25), 0, info));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mTitle, "Clip");
    EXPECT_EQ(record->mCreator, "Someone");
    EXPECT_EQ(record->mGenre, "Drama");
    EXPECT_EQ(record->GetCString(kqvInfo_MediaReleasedDateTime), "2019-04-02;;;");
    EXPECT_EQ(record->mAlbum, "");

    // Text without a terminating zero ends with its chunk (odd size, pad byte
    // after it); an item directly in hdrl is read as an INFO item too.
    Bytes unterminated =
        List("INFO", Cat({InfoItem("INAM", "Abc", false), InfoItem("IART", "Xy")}));
    auto cut = Parse(
        avi::File(Cat({VideoStream("XVID", 1, 25), InfoItem("IGNR", "Pop")}), 0, unterminated));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->mTitle, "Abc");
    EXPECT_EQ(cut->mCreator, "Xy");
    EXPECT_EQ(cut->mGenre, "Pop");
}

// Faults of the literal derivation: each of these divided by zero, wrapped
// or read outside the bitmap header.
TEST(RIFFParser, DerivationEdges) {
    // Where no frame count times the file, its size is divided by the audio rate in whole bytes: 8
    // bit/s is 1 byte a second, so 20,000 bytes last 20,000 s. 5 bit/s comes to 0 whole bytes, a
    // divisor that must not be used, and the duration key stays absent instead of holding 0.
    struct EdgeCase {
        const char* mName;
        Bytes mBytes;
        int64_t mDuration;  // -1: none
        uint32_t mVideoRate;
    } cases[] = {
        // 1 bit x 1 channel x 5 Hz = 5 bit/s: less than a byte a second.
        {"audio rate of 5 bit/s", avi::File(AudioStream(1, 1, 5, 0, 1), 20000), -1, 0},
        {"audio rate of 8 bit/s", avi::File(AudioStream(1, 1, 8, 0, 1), 20000), 20000, 0},
        // 100 frames at 25 fps in 60,000 bytes: 120,000 bit/s overall, less
        // than 5000 + 8000 + 1,411,200 for the audio. The duration is the
        // main header's 100 frames of 40 ms.
        {"overall rate below the audio's",
         avi::File(
             Cat({Avih(100), VideoStream("XVID", 1, 25), AudioStream(1, 2, 44100, 176400, 16)}),
             60000),
         4, 0},
        // 1500 frames at 1/10^9 fps: 1.5 x 10^15 ms does not fit 32 bits. No
        // rates; the duration is still the main header's 1500 x 40 ms.
        {"duration beyond 32 bits",
         avi::File(Cat({Avih(1500), VideoStream("XVID", 1000000000, 1)}), 50000), 60, 0},
        {"zero scale", avi::File(Cat({Avih(1500), VideoStream("XVID", 0, 25)}), 50000), 60, 0},
        {"zero rate", avi::File(Cat({Avih(1500), VideoStream("XVID", 1, 0)}), 50000), 60, 0},
        {"zero frames", avi::File(Cat({Avih(0), VideoStream("XVID", 1, 25)}), 50000), -1, 0},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mBytes);
        ASSERT_TRUE(info);
        if (c.mDuration < 0) {
            EXPECT_FALSE(info->Has(kqvInfo_Duration));
        } else {
            EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), static_cast<uint32_t>(c.mDuration));
        }
        // Each case expects a stored rate of 0, and the default of 99 would expose a missing key.
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitRate, 99), c.mVideoRate);
    }
}

// Sizes that lie: the walk ends, never steps back, never reads outside the head.
TEST(RIFFParser, LyingSizes) {
    // 44 bytes: RIFF, AVI, then a JUNK chunk whose end wraps 32 bits.
    ByteWriter junk;
    // The JUNK data starts at offset 20, and 20 + 0xFFFFFFF8 wraps to 12 in 32 bits. That is where
    // the JUNK chunk itself begins, so a walk that used the wrapped sum would visit it forever.
    junk.Text("RIFF").LE32(36).Text("AVI ").Text("JUNK").LE32(0xFFFFFFF8u).Fill(24);
    ASSERT_EQ(junk.Size(), 44u);
    auto info = Parse(junk.Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/avi");

    // The small values fall around the 4-byte list type and the 12-byte list header; the large
    // ones come close to the signed and unsigned 32-bit limits, where adding an offset can
    // overflow.
    const uint32_t sizes[] = {0, 1, 3, 4, 11, 12, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu};
    for (uint32_t size : sizes) {
        SCOPED_TRACE(size);
        Bytes good = WorkedExample();
        // The headers lie well inside 4096 bytes, and the shorter copy keeps the many parses below
        // cheap.
        good.resize(4096);
        // The RIFF size, hdrl's, strl's, strh's and strf's in turn.
        for (size_t at : {4u, 16u, 92u, 104u, 168u}) {
            // The offsets depend on the layout of WorkedExample(): the hdrl list starts at 12, a
            // 64-byte avih chunk at 24, strl at 88, strh at 100 and, after 64 bytes more, strf at
            // 164. Each size field is 4 bytes further on. Changing what precedes the video stream
            // means working them out again.
            Bytes bytes = good;
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(size >> (8 * i));
            auto partial = Parse(bytes);
            ASSERT_TRUE(partial);
            // A false size may lose the video stream, leaving a width of 0, but must not make
            // other bytes pass for a larger width.
            EXPECT_LE(partial->GetUInt32(kqvInfo_Width, 0), 640u);
        }
    }

    // A LIST nested 1000 deep inside hdrl: hdrl's children are leaves there.
    Bytes nested = Chunk("avih", Bytes(56, 0));
    // Each level adds 12 bytes, so the whole nest takes about 12,000 and fits in the first block
    // read. The parse has to return without using stack for every level.
    for (int i = 0; i < 1000; ++i) nested = List("hdrl", nested);
    EXPECT_TRUE(Parse(avi::File(nested)));
    Bytes strls = Strh("vids", "XVID", 1, 25);
    for (int i = 0; i < 1000; ++i) strls = List("strl", strls);
    EXPECT_TRUE(Parse(avi::File(strls)));
}

// Chunks that run past the head buffer are not decoded; the walk ends there.
TEST(RIFFParser, ChunksAcrossTheHeadEnd) {
    // The head is 0x20000 = 131,072 bytes. The RIFF, hdrl and avih headers take 88 and the JUNK
    // chunk ends at 130,968, so the strh still fits, while the strf runs from 131,044 to 131,092,
    // 20 bytes too far. That is why no codec is expected.
    Bytes padding = Chunk("JUNK", Bytes(0x20000 - 200, 0));
    Bytes bytes = avi::File(Cat({Avih(1500), padding, VideoStream("XVID", 1, 25)}), 300000);
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "");
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/avi");

    // A leaf that ends exactly 4 bytes before the head's end still fits.
    Bytes exact = RiffBuilder("AVI ").Raw(List("hdrl", Cat({VideoStream("XVID", 1, 25)}))).Build();
    exact.resize(exact.size() + 4, 0);
    auto fits = Parse(exact);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->GetCString(kqvInfo_VideoCodec), "XVID");
}

TEST(RIFFParser, RefusesWhatIsNotRiff) {
    EXPECT_FALSE(Parse(Bytes{}));
    EXPECT_FALSE(Parse(Bytes(31, 'R')));
    // The leading codes are right here, so the length alone must cause the refusal: 32 bytes is
    // the least that Parse() accepts.
    Bytes shortRiff = RiffBuilder("AVI ").Build();
    shortRiff.resize(31);
    EXPECT_FALSE(Parse(shortRiff));
    Bytes notRiff = WorkedExample();
    notRiff[0] = 'X';
    EXPECT_FALSE(Parse(notRiff));
}

TEST(RIFFParser, Probe) {
    struct ProbeCase {
        const char* mName;
        Bytes mHead;
        bool mfSizeKnown;
        qvProbeScore mScore;
    } cases[] = {
        {"AVI", WorkedExample(), true, kqvProbe_Yes},
        {"RMID", RiffBuilder("RMID").Chunk("data", Bytes(40, 0)).Build(), true, kqvProbe_Yes},
        {"WAVE", RiffBuilder().Fmt(1, 2, 8000, 32000, 16).Build(), true, kqvProbe_Maybe},
        {"other form", RiffBuilder("WEBP").Chunk("VP8 ", Bytes(40, 0)).Build(), true, kqvProbe_Yes},
        {"not RIFF", Bytes(100, 'x'), true, kqvProbe_No},
        {"short file", Bytes{'R', 'I', 'F', 'F', 0, 0}, true, kqvProbe_No},
        {"short head of unknown size", Bytes{'R', 'I', 'F', 'F', 0, 0}, false, kqvProbe_Maybe},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The probe gets at most the first 4096 bytes, while the size passed beside them is that
        // of the whole file.
        Bytes head(c.mHead.begin(),
                   c.mHead.begin() + static_cast<long>(std::min<size_t>(c.mHead.size(), 4096)));
        // A size of 0 stands for unknown. The same six bytes are then a Maybe instead of a No, as
        // more may follow.
        EXPECT_EQ(RIFFParser::Probe(qvByteCursor(head.data(), head.size()),
                                    c.mfSizeKnown ? c.mHead.size() : 0),
                  c.mScore);
        // A No for a file of known size has to agree with Parse(). The converse is not asked for:
        // the WEBP form probes as Yes, though OtherForms expects Parse() to refuse it.
        if (c.mScore == kqvProbe_No && c.mfSizeKnown) {
            EXPECT_FALSE(Parse(c.mHead));
        }
    }
}

// Headers that end in the first 16 KiB cost one read of 16 KiB and no tail;
// the debug lines say what happened.
TEST(RIFFParser, ReadsAndLogLines) {
    Bytes bytes = WorkedExample();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    // A capture has to exist before the parse whose lines it checks, hence a separate one for each
    // of the three parses. The parser itself is reused, which also shows that it can take one
    // stream after another.
    LogCapture log;
    RIFFParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    EXPECT_EQ(stream.GetReadCount(), 1u);
    EXPECT_EQ(stream.GetBytesRead(), 16384u);
    EXPECT_TRUE(log.Contains("RIFFParser::Parse()\n"));
    EXPECT_TRUE(log.Contains("RIFFParser::Parse() - returned Succeed\n"));
    EXPECT_TRUE(log.Contains("RIFFParser::FillInfo() - mVideoCodec = XVID - mAudioCodec = MP3\n"));
    EXPECT_FALSE(log.Contains("ReadFromEnd() returned false"));

    qvMemoryMediaStream unknown(bytes.data(), bytes.size(), false);
    LogCapture unknownLog;
    std::unique_ptr<qvMediaInfo> noTail(parser.Parse(unknown));
    ASSERT_TRUE(noTail);
    EXPECT_TRUE(unknownLog.Contains("RIFFParser::Parse() - ReadFromEnd() returned false\n"));
    // No rates without the size; the main header still times the file.
    EXPECT_EQ(noTail->GetUInt32(kqvInfo_Duration, 0), 60u);

    Bytes empty;
    qvMemoryMediaStream none(empty.data(), 0);
    LogCapture failLog;
    EXPECT_FALSE(parser.Parse(none));
    EXPECT_TRUE(failLog.Contains("RIFFParser::Parse() - Read() returned false\n"));
}

// Headers that run past the first 16 KiB (a JUNK chunk before movi, as
// writers leave for a rewritten header) get the rest of the 128 KiB head in
// one more read; the tail is never read, and no byte is read twice.
TEST(RIFFParser, HeadIsReadAsFarAsTheHeadersGo) {
    // mBytes and mReads are totals for the whole parse. With 30,000 bytes of JUNK the second read
    // fetches 131,072 - 16,384 = 114,688 bytes, or 23,616 when the file ends at 40,000. The large
    // files are three heads long, so a read of the tail would show up in both counts.
    struct Case {
        const char* mName;
        size_t mJunk;
        size_t mFileSize;
        qvuint64 mBytes;
        qvuint64 mReads;
    } cases[] = {
        {"small file", 0, 5000, 5000, 1},
        {"headers in the first block", 0, 3 * 0x20000, 16384, 1},
        {"headers past the first block", 30000, 3 * 0x20000, 0x20000, 2},
        {"headers past the first block, short file", 30000, 40000, 40000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Bytes junk = c.mJunk ? Chunk("JUNK", Bytes(c.mJunk, 0)) : Bytes();
        Bytes bytes = avi::File(Cat({Avih(10), VideoStream("XVID", 1, 25)}), c.mFileSize, junk);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        RIFFParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "XVID");
        EXPECT_EQ(stream.GetBytesRead(), c.mBytes);
        EXPECT_EQ(stream.GetReadCount(), c.mReads);
    }
    // An INFO list after a long JUNK is still read.
    Bytes tags = Cat({Chunk("JUNK", Bytes(30000, 0)),
                      List("INFO", Chunk("INAM", RiffBuilder::TextBytes("Late", true)))});
    auto late = Parse(avi::File(Cat({Avih(10), VideoStream("XVID", 1, 25)}), 3 * 0x20000, tags));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->mTitle, "Late");
}

TEST(RIFFParser, RegistryRow) {
    // The lookup ignores case and a leading dot. "wav" belongs to another type even though this
    // parser can read WAVE files, which matches the mere Maybe that Probe() gives them.
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("avi"), "RIFF");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension(".DIVX"), "RIFF");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("wav"), "WAV");
    RIFFParser parser(nullptr);
    EXPECT_EQ(parser.GetDLNAInfo(), "");
}

// The ASSERT lines leave this function only, so a file that fails here does not keep the caller
// from trying the next.
void ExpectPrefixesWithinTheWhole(const Bytes& bytes) {
    ASSERT_FALSE(bytes.empty());
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    const uint32_t width = info->GetUInt32(kqvInfo_Width, 0);
    // A prefix too small for a video rate is timed by its audio rate.
    uint32_t bound = info->GetUInt32(kqvInfo_Duration, 99);
    uint32_t audioRate = info->GetUInt32(kqvInfo_AudioBitRate, 0);
    // At 128,000 bit/s a 10,000,000-byte file lasts 625 s by its audio rate, and that is the bound
    // if it exceeds the file's own duration. A rate below 8 would make the divisor 0.
    if (audioRate >= 8)
        bound = std::max<uint32_t>(bound, static_cast<uint32_t>(bytes.size() / (audioRate / 8)));
    // Every length up to 1024 is tried, since the early headers lie there; after that steps of 61,
    // an odd number, reach odd and even offsets without parsing each length of a large file.
    for (size_t cut = 0; cut <= bytes.size(); cut += (cut < 1024 ? 1 : 61)) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        auto partial = Parse(prefix);
        // Having no record is allowed just below the 32-byte minimum. From there on, a cut file
        // must still give one.
        if (!partial) {
            EXPECT_LT(cut, 32u);
            continue;
        }
        EXPECT_LE(partial->GetUInt32(kqvInfo_Width, 0), width);
        EXPECT_LE(partial->GetUInt32(kqvInfo_Duration, 0), bound);
    }
}

// Every prefix of the real files: a record (or none) that claims no more
// than the whole file.
TEST(RIFFParser, EveryPrefixOfTheRealFiles) {
    size_t files = 0;
    for (const fixture::Family& family : fixture::Records()) {
        if (std::string(family.mParser) != "RIFF") continue;
        for (const fixture::Row& row : family.mRows) {
            // rfind() with position 0 can match at the start only, so this keeps the paths that
            // begin with "avi/".
            if (std::string(row.mPath).rfind("avi/", 0) != 0) continue;
            SCOPED_TRACE(row.mPath);
            ++files;
            ExpectPrefixesWithinTheWhole(ReadDataFile(row.mPath));
        }
    }
    // Without this count the test would pass with nothing checked if the table were empty or its
    // names no longer matched.
    EXPECT_GE(files, 6u);
}

}  // namespace
