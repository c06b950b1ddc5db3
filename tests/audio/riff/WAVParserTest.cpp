#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/riff/WAVParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RiffBuilder.h"

namespace {

std::vector<uint8_t> PcmFile(const std::string& aForm, uint16_t aChannels, uint32_t aRate,
                             uint16_t aTag = 1) {
    return RiffBuilder(aForm).Fmt(aTag, aChannels, aRate, aRate * aChannels * 2, 16).Build();
}

std::unique_ptr<qvMediaInfo> Parse(const std::vector<uint8_t>& aBytes, bool afHandleAsPcm = false) {
    qvPropertyList properties;
    if (afHandleAsPcm) properties.SetUInt32("HandleWavAsPCM", 1);
    WAVParser parser(&properties);
    return ParseBytes(parser, aBytes);
}

TEST(WAVParser, MinimalStereoFile) {
    auto info = Parse(RiffBuilder().Fmt(1, 2, 44100, 176400, 16).Build(), true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "PCM");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 1411200u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 9), 1u);
    // Ordinary little-endian 44.1 kHz files get no LPCM profile.
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/wav");
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    EXPECT_FALSE(info->Has(kqvInfo_ClassName));
}

struct ProfileCase {
    const char* mName;
    const char* mForm;
    uint16_t mChannels;
    uint32_t mRate;
    bool mfHandleAsPcm;
    const char* mMime;
    const char* mProfile;  // nullptr: none
};

TEST(WAVParser, ProfileChoice) {
    const ProfileCase cases[] = {
        {"wave 16 kHz mono", "WAVE", 1, 16000, true, "audio/L16;rate=16000;channels=1",
         "DLNA.ORG_PN=LPCM_low"},
        {"evaw 48 kHz stereo", "EVAW", 2, 48000, true, "audio/L16;rate=48000;channels=2",
         "DLNA.ORG_PN=LPCM"},
        {"wave 44.1 kHz", "WAVE", 2, 44100, true, "audio/wav", nullptr},
        {"evaw 22.05 kHz", "EVAW", 2, 22050, true, "audio/wav", nullptr},
        {"not handled as PCM", "WAVE", 1, 16000, false, "audio/wav", nullptr},
        {"three channels", "WAVE", 3, 16000, true, "audio/wav", nullptr},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(PcmFile(c.mForm, c.mChannels, c.mRate), c.mfHandleAsPcm);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile ? c.mProfile : "");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 9),
                  std::string(c.mForm) == "WAVE" ? 1u : 0u);
    }
}

TEST(WAVParser, NoPropertyListMeansNoProfile) {
    WAVParser parser(nullptr);
    auto info = ParseBytes(parser, PcmFile("WAVE", 1, 16000));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/wav");
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
}

TEST(WAVParser, DurationFromWholeFileSize) {
    std::vector<uint8_t> bytes = RiffBuilder().Fmt(1, 2, 44100, 176400, 16).Build();
    bytes.resize(1764044);
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 10u);

    auto noRate = Parse(RiffBuilder().Fmt(1, 2, 44100, 0, 16).Build());
    ASSERT_TRUE(noRate);
    EXPECT_FALSE(noRate->Has(kqvInfo_Duration));

    WAVParser parser(nullptr);
    auto unknownSize = ParseBytes(parser, bytes, false);
    ASSERT_TRUE(unknownSize);
    EXPECT_FALSE(unknownSize->Has(kqvInfo_Duration));
}

TEST(WAVParser, FormatTagsAndFiveChannels) {
    auto extensible = Parse(RiffBuilder().Fmt(0xFFFE, 5, 48000, 480000, 16).Build());
    ASSERT_TRUE(extensible);
    EXPECT_EQ(extensible->GetUInt32(kqvInfo_AudioChannelCount, 0), 5u);
    EXPECT_EQ(extensible->GetCString(kqvInfo_AudioCodec), "UNKNOWN");

    auto pcm = Parse(RiffBuilder().Fmt(1, 5, 48000, 480000, 16).Build());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);

    const std::pair<uint16_t, const char*> names[] = {
        {0x0000, "UNKNOWN"}, {0x0002, "ADPCM"},    {0x0055, "MP3"},    {0x00FF, "AAC"},
        {0x0AAC, "AAC"},     {0x0241, "AC3_ESST"}, {0x1234, "UNKNOWN"}};
    for (const auto& [tag, name] : names) EXPECT_EQ(WAVParser::GetWaveFormat(tag), name) << tag;
}

TEST(WAVParser, ChunkWalk) {
    std::vector<uint8_t> list(13, 'x');
    std::vector<uint8_t> shortFmt(14, 0);
    struct WalkCase {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfRecognised;
    } cases[] = {
        {"LIST before fmt",
         RiffBuilder()
             .Chunk("LIST", std::vector<uint8_t>(40, 1))
             .Fmt(1, 2, 8000, 32000, 16)
             .Build(),
         true},
        {"odd chunk with its pad byte",
         RiffBuilder().Chunk("LIST", list, true).Fmt(1, 2, 8000, 32000, 16).Build(), true},
        {"odd chunk without a pad byte",
         RiffBuilder().Chunk("bext", list, false).Fmt(1, 2, 8000, 32000, 16).Build(), true},
        {"fmt of 14 bytes, then a valid one",
         RiffBuilder().Chunk("fmt ", shortFmt).Fmt(1, 2, 8000, 32000, 16).Build(), true},
        {"fmt with extension", RiffBuilder().Fmt(1, 2, 8000, 32000, 16, 18).Build(), true},
        {"fmt beyond 0x20000",
         RiffBuilder()
             .Chunk("junk", std::vector<uint8_t>(0x20000, 0))
             .Fmt(1, 2, 8000, 32000, 16)
             .Build(),
         false},
        // 0xFFFFFFF8 + 8 wraps to 0 in 32 bits and would pass the bound.
        {"chunk size near 4 GiB",
         RiffBuilder().LyingChunk("junk", 0xFFFFFFF8u, 0).Fmt(1, 2, 8000, 32000, 16).Build(),
         false},
        {"no fmt chunk", RiffBuilder().Chunk("data", std::vector<uint8_t>(100, 0)).Build(), false},
        {"truncated fmt payload", RiffBuilder().LyingChunk("fmt ", 16, 10).Build(), false},
        {"RIFF but not WAVE", RiffBuilder("AVI ").Fmt(1, 2, 8000, 32000, 16).Build(), false},
        {"too short", {'R', 'I', 'F', 'F', 0, 0}, false},
        {"empty", {}, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mBytes);
        EXPECT_EQ(info != nullptr, c.mfRecognised);
        if (info) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 8000u);
        }
    }
}

TEST(WAVParser, ProtocolInfoList) {
    WAVParser parser(nullptr);
    std::string list = parser.GetDLNAInfo().Str();
    EXPECT_EQ(list.rfind("audio/wav:*,audio/L16;rate=44100;channels=1:DLNA.ORG_PN=LPCM,", 0), 0u);
    const std::string last = ",audio/L16;rate=32000;channels=2:DLNA.ORG_PN=LPCM_low";
    ASSERT_GT(list.size(), last.size());
    EXPECT_EQ(list.substr(list.size() - last.size()), last);
    size_t entries = 1;
    for (char c : list) entries += c == ',';
    EXPECT_EQ(entries, 19u);
}

TEST(WAVParser, AdjustIgnoresOtherMimeTypes) {
    qvPropertyList properties;
    properties.SetUInt32("HandleWavAsPCM", 1);
    WAVParser parser(&properties);
    qvMediaInfo info;
    info.Set(kqvInfo_MimeType, "audio/mpeg");
    info.Set(kqvInfo_AudioChannelCount, 1u);
    info.Set(kqvInfo_AudioSamplingRate, 16000u);
    info.Set(kqvInfo_AudioBitsPerSample, 16u);
    info.Set(kqvInfo_AudioFormatTag, 1u);
    EXPECT_FALSE(parser.AdjustDLNAInfo(&info));
    EXPECT_FALSE(info.Has(kqvInfo_DLNA));
}

TEST(WAVParser, RealFiles) {
    struct RealCase {
        const char* mFile;
        uint32_t mChannels, mRate, mBits;
        const char* mProfile;
        uint32_t mDuration;
    } cases[] = {
        {"wav/pcm16_stereo_44100.wav", 2, 44100, 16, "", 0},
        {"wav/pcm16_mono_16000.wav", 1, 16000, 16, "DLNA.ORG_PN=LPCM_low", 1},
        {"wav/pcm24_stereo_48000.wav", 2, 48000, 24, "", 0},
        {"wav/list_before_fmt.wav", 1, 8000, 16, "DLNA.ORG_PN=LPCM_low", 2},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::vector<uint8_t> bytes = ReadDataFile(c.mFile);
        ASSERT_FALSE(bytes.empty());
        auto info = Parse(bytes, true);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        for (size_t cut = 0; cut < bytes.size() && cut < 200; ++cut) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            auto partial = Parse(prefix, true);
            if (partial) {
                EXPECT_LE(partial->GetUInt32(kqvInfo_Duration, 0), c.mDuration);
            }
        }
    }
}

// The probe answers "no" only where Parse refuses, and "yes" on the signature.
TEST(WAVParser, ProbeAgreesWithParse) {
    std::vector<uint8_t> wave = PcmFile("WAVE", 2, 8000);
    struct ProbeCase {
        const char* mName;
        std::vector<uint8_t> mHead;
        bool mfSizeKnown;
        qvProbeScore mScore;
    } cases[] = {
        {"wave", wave, true, kqvProbe_Yes},
        {"evaw", PcmFile("EVAW", 2, 8000), true, kqvProbe_Yes},
        {"avi form", RiffBuilder("AVI ").Build(), true, kqvProbe_No},
        {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, true, kqvProbe_No},
        {"whole file of 10 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, true, kqvProbe_No},
        {"10 bytes of a stream of unknown size",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'},
         false,
         kqvProbe_Maybe},
        {"short and wrong, size unknown",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V'},
         false,
         kqvProbe_No},
        {"empty, size unknown", {}, false, kqvProbe_Maybe},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.mName);
        qvByteCursor head(c.mHead.data(), c.mHead.size());
        EXPECT_EQ(WAVParser::Probe(head, c.mfSizeKnown ? c.mHead.size() : 0), c.mScore);
        if (c.mScore == kqvProbe_No && c.mfSizeKnown) {
            EXPECT_FALSE(Parse(c.mHead));
        }
    }
}

// Chunk headers come from one block: a file whose fmt chunk follows a few
// kilobytes of other chunks is read in as few calls as the block allows.
TEST(WAVParser, HeadReadCalls) {
    struct ReadCase {
        const char* mName;
        std::vector<uint8_t> mBytes;
        uint64_t mMaxReads;
    } cases[] = {
        {"fmt first", PcmFile("WAVE", 2, 8000), 1},
        {"fmt after 3 KiB of chunks",
         RiffBuilder()
             .Chunk("bext", std::vector<uint8_t>(1001, 1))
             .Chunk("LIST", std::vector<uint8_t>(2000, 2))
             .Fmt(1, 2, 8000, 32000, 16)
             .Build(),
         1},
        {"fmt after 10 KiB",
         RiffBuilder()
             .Chunk("junk", std::vector<uint8_t>(10000, 0))
             .Fmt(1, 2, 8000, 32000, 16)
             .Build(),
         2},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream stream(c.mBytes.data(), c.mBytes.size());
        WAVParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 8000u);
        EXPECT_LE(stream.GetReadCount(), c.mMaxReads);
    }
}

}  // namespace
