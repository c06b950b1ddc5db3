/*
 * Builds WAV files in memory, runs them through WAVParser and checks what it reports: codec,
 * channels, rate, duration, MIME type, profile and tags. RiffBuilder writes the chunks, Parse
 * hands the bytes to a fresh parser, and the test reads the resulting qvMediaInfo, where a null
 * result means the file was refused. Table-driven tests loop over local structs and use
 * SCOPED_TRACE so that a failure names its case. Tests that count stream reads or hide the stream
 * size set up their own parser instead of calling Parse. Two tests also cut fixture files at many
 * lengths to check that a shortened file gives no inflated duration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/riff/WAVParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RiffBuilder.h"

namespace {

// The sample size is fixed at 16 bits, so the byte rate is rate * channels * 2: 16000 Hz mono
// gives 32000. The result has a fmt chunk but no data chunk, which is enough for tests that look
// at the format alone.
std::vector<uint8_t> PcmFile(const std::string& aForm, uint16_t aChannels, uint32_t aRate,
                             uint16_t aTag = 1) {
    return RiffBuilder(aForm).Fmt(aTag, aChannels, aRate, aRate * aChannels * 2, 16).Build();
}

// A new property list and parser are made for each call, so no setting leaks from one case to the
// next. The list is declared before the parser that is given its address, and is therefore
// destroyed after it. Without the flag the property stays unset rather than being set to 0.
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
    // The bit rate comes from the byte rate in the fmt chunk: 176400 * 8 = 1411200.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 1411200u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    // The fallback 9 matches neither tag value used in these tests, 0 or 1, so a missing key can't
    // pass for a real tag.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 9), 1u);
    // Ordinary little-endian 44.1 kHz files get no LPCM profile.
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/wav");
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    EXPECT_FALSE(info->Has(kqvInfo_ClassName));
}

// One input and its expected labelling. The form is the four-character type after the RIFF size:
// "WAVE", or "EVAW" for the byte-swapped variant.
struct ProfileCase {
    const char* mName;
    const char* mForm;
    uint16_t mChannels;
    uint32_t mRate;
    bool mfHandleAsPcm;
    const char* mMime;
    const char* mProfile;  // nullptr: none
};

// A profile needs the HandleWavAsPCM property, a channel count of one or two, and a rate that
// suits the form. 16 kHz WAVE and 48 kHz EVAW get an audio/L16 type that carries rate and
// channels, while 44.1 kHz WAVE and 22.05 kHz EVAW stay audio/wav. The last two rows repeat the
// accepted 16 kHz WAVE case with one condition broken each.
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
        // A failed ASSERT leaves the whole test, not just this round of the loop. It is needed
        // here because the lines below dereference info.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        // A key that isn't there is expected to read as an empty string, so "" stands for "no
        // profile".
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile ? c.mProfile : "");
        // PcmFile writes tag 1 for both forms, yet an EVAW file must report 0: the reported tag
        // depends on the form as well as on the fmt chunk.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 9),
                  std::string(c.mForm) == "WAVE" ? 1u : 0u);
    }
}

// Uses the same 16 kHz mono input that earns LPCM_low when the property is set, so the null
// property list is what makes the difference. The parser has to cope with that null pointer.
TEST(WAVParser, NoPropertyListMeansNoProfile) {
    WAVParser parser(nullptr);
    auto info = ParseBytes(parser, PcmFile("WAVE", 1, 16000));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/wav");
    EXPECT_FALSE(info->Has(kqvInfo_DLNA));
}

TEST(WAVParser, DurationFromWholeFileSize) {
    std::vector<uint8_t> bytes = RiffBuilder().Fmt(1, 2, 44100, 176400, 16).Build();
    // 1764044 bytes are 10 seconds at 176400 bytes a second plus 44 bytes. The resize appends
    // zeros and leaves the RIFF size field as it was built, so the 10 has to come from the length
    // of the stream. There is no data chunk to count instead.
    bytes.resize(1764044);
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 10u);

    // A byte rate of 0 can't be divided by, so the duration key must be absent rather than 0.
    auto noRate = Parse(RiffBuilder().Fmt(1, 2, 44100, 0, 16).Build());
    ASSERT_TRUE(noRate);
    EXPECT_FALSE(noRate->Has(kqvInfo_Duration));

    WAVParser parser(nullptr);
    // The same bytes with the stream size withheld: with no data chunk and no known length there
    // is nothing to compute a duration from.
    auto unknownSize = ParseBytes(parser, bytes, false);
    ASSERT_TRUE(unknownSize);
    EXPECT_FALSE(unknownSize->Has(kqvInfo_Duration));
}

TEST(WAVParser, FormatTagsAndFiveChannels) {
    // Tag 0xFFFE says that the real format is in an extension. This fmt chunk carries none, so the
    // codec stays UNKNOWN, and the channel count is passed on as 5.
    auto extensible = Parse(RiffBuilder().Fmt(0xFFFE, 5, 48000, 480000, 16).Build());
    ASSERT_TRUE(extensible);
    EXPECT_EQ(extensible->GetUInt32(kqvInfo_AudioChannelCount, 0), 5u);
    EXPECT_EQ(extensible->GetCString(kqvInfo_AudioCodec), "UNKNOWN");

    // With the plain PCM tag a count of five is reported as six. The extensible file above differs
    // in its tag alone and keeps 5, so the adjustment must stay tied to the tag.
    auto pcm = Parse(RiffBuilder().Fmt(1, 5, 48000, 480000, 16).Build());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);

    const std::pair<uint16_t, const char*> names[] = {
        {0x0000, "UNKNOWN"}, {0x0002, "ADPCM"},    {0x0055, "MP3"},    {0x00FF, "AAC"},
        {0x0AAC, "AAC"},     {0x0241, "AC3_ESST"}, {0x1234, "UNKNOWN"}};
    for (const auto& [tag, name] : names) EXPECT_EQ(WAVParser::GetWaveFormat(tag), name) << tag;
}

// Checks how the parser steps from chunk to chunk until it finds a usable fmt. It must pass over
// foreign chunks and a fmt that is too short, and it gives up once the next header lies beyond
// 0x20000: a junk payload of that size puts fmt at 12 + 8 + 131072 = 131092.
TEST(WAVParser, ChunkWalk) {
    // An odd length, because RIFF pads chunks to even sizes but some files omit the pad. After the
    // 12-byte file header and the 8-byte chunk header, fmt starts at 34 with the pad and at 33
    // without it. Both must be found, so the parser can't skip the pad byte blindly.
    std::vector<uint8_t> list(13, 'x');
    // Two bytes short of the 16-byte format record. The parser must ignore this chunk and carry on
    // to the next fmt instead of refusing the file or using the zeros.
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
            // The rate shows that the intended fmt chunk was read, for example the second one
            // where a short, zero-filled one comes first.
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 8000u);
        }
    }
}

TEST(WAVParser, ProtocolInfoList) {
    WAVParser parser(nullptr);
    std::string list = parser.GetDLNAInfo().Str();
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The order of the list matters: audio/wav has to come first.
    EXPECT_EQ(list.rfind("audio/wav:*,audio/L16;rate=44100;channels=1:DLNA.ORG_PN=LPCM,", 0), 0u);
    const std::string last = ",audio/L16;rate=32000;channels=2:DLNA.ORG_PN=LPCM_low";
    // Guards the subtraction below: with a shorter list the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GT(list.size(), last.size());
    EXPECT_EQ(list.substr(list.size() - last.size()), last);
    // Entries are separated by commas, so 19 entries have 18 of them and the count starts at 1.
    // Parameters inside an entry are separated by semicolons and don't disturb it.
    size_t entries = 1;
    for (char c : list) entries += c == ',';
    EXPECT_EQ(entries, 19u);
}

// These values would give LPCM_low for a WAV file, as the first row of ProfileChoice shows. With
// the MIME type of another format, AdjustDLNAInfo must return false and add no profile, even
// though the property is set.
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

// No prefix of a real file read as PCM reports more than the whole file.
TEST(WAVParser, EveryShortPrefixOfTheRealFiles) {
    for (const char* file : {"wav/pcm16_stereo_44100.wav", "wav/pcm16_mono_16000.wav",
                             "wav/pcm24_stereo_48000.wav", "wav/list_before_fmt.wav"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = ReadDataFile(file);
        auto whole = Parse(bytes, true);
        ASSERT_TRUE(whole);
        const uint32_t duration = whole->GetUInt32(kqvInfo_Duration, 99);
        // Cuts at each byte of the first 200, starting with the empty file, so that the end falls
        // inside the file header, chunk headers and the fmt payload in turn.
        for (size_t cut = 0; cut < bytes.size() && cut < 200; ++cut) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            auto partial = Parse(prefix, true);
            // A null result is accepted here: a prefix may be refused, but if it is recognised it
            // must not claim a longer duration.
            if (partial) {
                EXPECT_LE(partial->GetUInt32(kqvInfo_Duration, 0), duration);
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
        // If false, the test passes 0 as the file size, which tells Probe that the size is
        // unknown. The same 10 bytes then score Maybe instead of No, since the missing end of the
        // 12-byte signature may still arrive. A wrong byte among those already there is a No
        // either way.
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
        {"RF64", RiffBuilder().Magic("RF64").Fmt(1, 2, 8000, 32000, 16).Build(), true,
         kqvProbe_Yes},
        {"RF64 EVAW", RiffBuilder("EVAW").Magic("RF64").Fmt(1, 2, 8000, 32000, 16).Build(), true,
         kqvProbe_No},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.mName);
        qvByteCursor head(c.mHead.data(), c.mHead.size());
        // Because 0 means "unknown", an empty file of known size can't be told apart from a stream
        // that has delivered nothing yet. The empty case therefore expects Maybe.
        EXPECT_EQ(WAVParser::Probe(head, c.mfSizeKnown ? c.mHead.size() : 0), c.mScore);
        // Checked in one direction: a definite No for a complete file must be matched by a refusal
        // from Parse, or a playable file would be lost. Yes and Maybe make no promise that Parse
        // succeeds.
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
        // An upper limit, not an exact count, so a larger block would still pass. The 3 KiB case
        // must fit the first block; in the last case fmt starts at 12 + 8 + 10000 = 10020 and may
        // cost a second read.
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
        // The stream is created here rather than in ParseBytes because its read counter is needed
        // after parsing.
        qvMemoryMediaStream stream(c.mBytes.data(), c.mBytes.size());
        WAVParser parser(nullptr);
        // Parse returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 8000u);
        EXPECT_LE(stream.GetReadCount(), c.mMaxReads);
    }
}

// Filler payload; the tests depend on its length. Used as the content of a LIST chunk, it doesn't
// begin with "INFO" and so holds no tags.
std::vector<uint8_t> Samples(size_t aCount) {
    return std::vector<uint8_t>(aCount, 0x11);
}

std::vector<uint8_t> Le32(uint32_t aValue) {
    ByteWriter out;
    out.LE32(aValue);
    return out.Get();
}

// Payload of the RF64 chunk that carries 64-bit sizes where the 32-bit fields hold 0xFFFFFFFF. The
// final zero is the length of the optional table of further chunk sizes, so none follows.
std::vector<uint8_t> Ds64(uint64_t aRiffSize, uint64_t aDataSize, uint64_t aSampleCount) {
    ByteWriter out;
    out.LE64(aRiffSize).LE64(aDataSize).LE64(aSampleCount).LE32(0);
    return out.Get();
}

// The duration counts the sound in "data" (or the "fact" sample count of a
// compressed format), not the tags and pictures around it.
TEST(WAVParser, DurationFromDataAndFact) {
    // 8000 Hz mono 16-bit: 16000 bytes a second.
    struct DurationCase {
        // At 16000 bytes a second, 48000 bytes of data make 3 s, while the whole file with its id3
        // chunk would give 13. A data chunk that claims 160000 bytes but holds 32000 counts as 2
        // s, not 10. For IMA ADPCM the fact count decides: 24400 / 8000 gives 3, where 4000 bytes
        // at 4000 a second would give 1. In the RF64 cases ds64 replaces the 0xFFFFFFFF fields:
        // 48000 / 16000 = 3 and 40000 / 8000 = 5.
        const char* mName;
        std::vector<uint8_t> mBytes;
        // If false, the parser isn't told the stream's length. A data size of 0xFFFFFFFF then
        // can't be cut to the end of the file and gives no duration, while a plausible size is
        // still used as it stands.
        bool mfReportSize;
        // Signed, because 0 is a real expectation (16 bytes at 0x20000001 a second) and "no
        // duration" needs a value of its own.
        int64_t mDuration;  // -1: none
    } cases[] = {
        {"3 s of data before a 160 KB id3 chunk",
         RiffBuilder()
             .Fmt(1, 1, 8000, 16000, 16)
             .Chunk("data", Samples(48000))
             .Chunk("id3 ", Samples(160000))
             .Build(),
         true, 3},
        {"data after a large LIST before it",
         RiffBuilder()
             .Fmt(1, 1, 8000, 16000, 16)
             .Chunk("LIST", Samples(40000))
             .Chunk("data", Samples(32000))
             .Build(),
         true, 2},
        {"data claiming more than the file holds",
         RiffBuilder().Fmt(1, 1, 8000, 16000, 16).LyingChunk("data", 160000, 32000).Build(), true,
         2},
        {"data size never filled in, size unknown",
         RiffBuilder().Fmt(1, 1, 8000, 16000, 16).LyingChunk("data", 0xFFFFFFFFu, 32000).Build(),
         false, -1},
        {"data size known, stream size unknown",
         RiffBuilder().Fmt(1, 1, 8000, 16000, 16).Chunk("data", Samples(32000)).Build(), false, 2},
        // IMA ADPCM, 4000 bytes a second by its header, 24400 samples at 8000 Hz.
        {"fact of a compressed format",
         RiffBuilder()
             .Fmt(0x11, 1, 8000, 4000, 4)
             .Chunk("fact", Le32(24400))
             .Chunk("data", Samples(4000))
             .Build(),
         true, 3},
        {"fact of PCM is not used",
         RiffBuilder()
             .Fmt(1, 1, 8000, 16000, 16)
             .Chunk("fact", Le32(80000))
             .Chunk("data", Samples(32000))
             .Build(),
         true, 2},
        {"no data chunk: the whole file",
         RiffBuilder().Fmt(1, 1, 8000, 16000, 16).Chunk("junk", Samples(48000)).Build(), true, 3},
        // The byte rate times 8 does not fit 32 bits: no wrapped rate, no
        // 60-second duration for a 60-byte file.
        {"byte rate 0x20000001",
         RiffBuilder().Fmt(1, 1, 8000, 0x20000001u, 16).Chunk("data", Samples(16)).Build(), true,
         0},
        {"RF64 sizes from ds64",
         RiffBuilder()
             .Magic("RF64")
             .RiffSize(0xFFFFFFFFu)
             .Chunk("ds64", Ds64(0, 48000, 24000))
             .Fmt(1, 1, 8000, 16000, 16)
             .LyingChunk("data", 0xFFFFFFFFu, 48000)
             .Chunk("junk", Samples(100000))
             .Build(),
         true, 3},
        {"RF64 fact from ds64",
         RiffBuilder()
             .Magic("RF64")
             .Chunk("ds64", Ds64(0, 4000, 40000))
             .Fmt(0x11, 1, 8000, 4000, 4)
             .Chunk("fact", Le32(0xFFFFFFFFu))
             .LyingChunk("data", 0xFFFFFFFFu, 4000)
             .Build(),
         true, 5},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.mName);
        WAVParser parser(nullptr);
        auto info = ParseBytes(parser, c.mBytes, c.mfReportSize);
        ASSERT_TRUE(info);
        if (c.mDuration < 0) {
            EXPECT_FALSE(info->Has(kqvInfo_Duration));
        } else {
            // The fallback 99 equals none of the expected durations, so an expected 0 still
            // requires the key to be present.
            EXPECT_EQ(info->GetUInt64(kqvInfo_Duration, 99), static_cast<uint64_t>(c.mDuration));
        }
    }
    // 0x20000001 * 8 = 0x100000008, which would wrap to 8 in 32 bits. The reported bit rate must
    // stop at the largest 32-bit value instead. With the wrapped rate, one byte a second, this
    // 60-byte file would seem to last 60 s.
    auto wide =
        Parse(RiffBuilder().Fmt(1, 1, 8000, 0x20000001u, 16).Chunk("data", Samples(16)).Build());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
}

// An extensible file takes its codec from the tag inside the GUID of its extension, and only if
// the rest of the GUID is the standard one. A foreign GUID or a missing extension gives UNKNOWN,
// but the file is still recognised and keeps its channel count.
TEST(WAVParser, CodecNames) {
    struct NameCase {
        const char* mName;
        std::vector<uint8_t> mBytes;
        const char* mCodec;
        uint32_t mChannels;
    } cases[] = {
        {"extensible PCM", RiffBuilder().ExtensibleFmt(1, 2, 48000, 24).Build(), "PCM", 2},
        {"extensible IEEE float", RiffBuilder().ExtensibleFmt(3, 2, 48000, 32).Build(), "PCM", 2},
        {"extensible, 5 channels kept", RiffBuilder().ExtensibleFmt(1, 5, 48000, 16).Build(), "PCM",
         5},
        {"extensible with a foreign GUID",
         RiffBuilder().ExtensibleFmt(1, 2, 48000, 16, false).Build(), "UNKNOWN", 2},
        {"extensible without its extension",
         RiffBuilder().Fmt(0xFFFE, 2, 48000, 192000, 16).Build(), "UNKNOWN", 2},
        {"mu-law", RiffBuilder().Fmt(7, 1, 8000, 8000, 8).Build(), "MULAW", 1},
        {"A-law", RiffBuilder().Fmt(6, 1, 8000, 8000, 8).Build(), "ALAW", 1},
        {"IMA ADPCM", RiffBuilder().Fmt(0x11, 1, 8000, 4055, 4).Build(), "IMA_ADPCM", 1},
        {"IEEE float", RiffBuilder().Fmt(3, 1, 8000, 32000, 32).Build(), "PCM", 1},
    };
    // A file cut inside the extension still gives the first 16 bytes' record.
    std::vector<uint8_t> cut = RiffBuilder().ExtensibleFmt(1, 2, 48000, 24).Build();
    // 12 bytes of file header, 8 of chunk header and 30 of payload. The basic 16-byte record is
    // complete, but the GUID starts at payload byte 24 and only 6 of its 16 bytes are left. The
    // codec is therefore UNKNOWN while the sampling rate is still reported.
    cut.resize(12 + 8 + 30);
    auto truncated = Parse(cut);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->GetCString(kqvInfo_AudioCodec), "UNKNOWN");
    EXPECT_EQ(truncated->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);

    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mBytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
    }
}

// Joins the items into the payload of an INFO list. Some have odd sizes ("Artist" with its
// terminating zero is 7 bytes), so finding the next item depends on stepping over odd sizes
// correctly. ICMT is an item whose text no test looks for.
std::vector<uint8_t> InfoItems() {
    std::vector<uint8_t> items;
    for (const auto& [id, text] :
         std::vector<std::pair<std::string, std::string>>{{"INAM", "Title"},
                                                          {"IART", "Artist"},
                                                          {"IPRD", "Album"},
                                                          {"IGNR", "Genre"},
                                                          {"ICRD", "2021-06-01"},
                                                          {"ITRK", "3/12"},
                                                          {"ICMT", "not recorded"}}) {
        std::vector<uint8_t> chunk = RiffBuilder::ChunkBytes(id, RiffBuilder::TextBytes(text));
        items.insert(items.end(), chunk.begin(), chunk.end());
    }
    return items;
}

// The same tags must come out whether the list lies before fmt, before data or behind it. Finding
// fmt or data therefore can't end the search, and the position after an odd data chunk of 16001
// bytes must take in its pad byte.
TEST(WAVParser, InfoTagsWhereverTheyLie) {
    struct TagCase {
        const char* mName;
        std::vector<uint8_t> mBytes;
    } cases[] = {
        {"before fmt", RiffBuilder()
                           .List("INFO", InfoItems())
                           .Fmt(1, 1, 8000, 16000, 16)
                           .Chunk("data", Samples(16000))
                           .Build()},
        {"between fmt and data", RiffBuilder()
                                     .Fmt(1, 1, 8000, 16000, 16)
                                     .List("INFO", InfoItems())
                                     .Chunk("data", Samples(16000))
                                     .Build()},
        {"after 100 KB of data", RiffBuilder()
                                     .Fmt(1, 1, 8000, 16000, 16)
                                     .Chunk("data", Samples(100000))
                                     .List("INFO", InfoItems())
                                     .Build()},
        {"after an odd data chunk and its pad", RiffBuilder()
                                                    .Fmt(1, 1, 8000, 16000, 16)
                                                    .Chunk("data", Samples(16001))
                                                    .List("INFO", InfoItems())
                                                    .Build()},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mBytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mTitle, "Title");
        EXPECT_EQ(info->mCreator, "Artist");
        EXPECT_EQ(info->mAlbum, "Album");
        EXPECT_EQ(info->mGenre, "Genre");
        // The date is stored with three semicolons after it, and the track number is the part of
        // "3/12" before the slash.
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2021-06-01;;;");
        EXPECT_EQ(info->GetTrackNumber(), 3u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "PCM");
    }
}

TEST(WAVParser, InfoTextIsCutAtItsChunk) {
    // No terminating zero: the text ends with the item, the next item stays whole.
    std::vector<uint8_t> items =
        RiffBuilder::ChunkBytes("INAM", RiffBuilder::TextBytes("Abc", false));
    std::vector<uint8_t> artist = RiffBuilder::ChunkBytes("IART", RiffBuilder::TextBytes("Xy"));
    items.insert(items.end(), artist.begin(), artist.end());
    auto info = Parse(RiffBuilder()
                          .Fmt(1, 1, 8000, 16000, 16)
                          .List("INFO", items)
                          .Chunk("data", Samples(100))
                          .Build());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mTitle, "Abc");
    EXPECT_EQ(info->mCreator, "Xy");

    // An item claiming more than its list holds is cut at the list's end.
    ByteWriter lying;
    // The item claims 5000 bytes but 10 follow. The data chunk comes right after the list, so
    // reading on would pull its header into the title.
    lying.Text("INAM").LE32(5000).Text("Long title");
    auto cut = Parse(RiffBuilder()
                         .Fmt(1, 1, 8000, 16000, 16)
                         .List("INFO", lying.Get())
                         .Chunk("data", Samples(100))
                         .Build());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->mTitle, "Long title");
}

// Tags after "data" cost one more read; a file that ends with its "data"
// chunk is still read in one call.
TEST(WAVParser, TailReadCalls) {
    struct ReadCase {
        const char* mName;
        std::vector<uint8_t> mBytes;
        // An exact count, unlike the limit in HeadReadCalls. With data running to the end of the
        // file no second read may be made; with INFO behind it the 100000 bytes of sound must be
        // skipped rather than read through.
        uint64_t mReads;
    } cases[] = {
        {"data to the end",
         RiffBuilder().Fmt(1, 1, 8000, 16000, 16).Chunk("data", Samples(100000)).Build(), 1},
        {"INFO after data",
         RiffBuilder()
             .Fmt(1, 1, 8000, 16000, 16)
             .Chunk("data", Samples(100000))
             .List("INFO", InfoItems())
             .Build(),
         2},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMemoryMediaStream stream(c.mBytes.data(), c.mBytes.size());
        WAVParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(stream.GetReadCount(), c.mReads);
    }
    // Thousands of empty chunks after fmt: the walk gives up after a few.
    RiffBuilder many;
    many.Fmt(1, 1, 8000, 16000, 16);
    // At 608 bytes a chunk with its header, these cover about 3 MB. A walk through to the end
    // would need far more than the 8 reads allowed below.
    for (int i = 0; i < 5000; ++i) many.Chunk("junk", Samples(600));
    std::vector<uint8_t> bytes = many.Chunk("data", Samples(16000)).Build();
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    WAVParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    // Giving up the walk must not lose the file: fmt was already found, so a result is still due.
    ASSERT_TRUE(info);
    EXPECT_LE(stream.GetReadCount(), 8u);
}

// Files of other writers, checked against ffprobe at fixture-making time.
TEST(WAVParser, OtherWriters) {
    struct WriterCase {
        const char* mFile;
        const char* mCodec;
        uint32_t mChannels;
        // Whole seconds; 0 stands for a file shorter than one second, not for a missing duration,
        // since the check below falls back to 99.
        uint64_t mDuration;
        const char* mTitle;
        const char* mAlbum;
        uint16_t mTrack;
    } cases[] = {
        {"wav/ffmpeg_ima_adpcm.wav", "IMA_ADPCM", 1, 3, "", "", 0},
        {"wav/sox_ima_adpcm.wav", "IMA_ADPCM", 1, 1, "", "", 0},
        {"wav/ffmpeg_mulaw.wav", "MULAW", 1, 0, "", "", 0},
        {"wav/sox_alaw.wav", "ALAW", 1, 0, "", "", 0},
        {"wav/ffmpeg_extensible_4ch.wav", "PCM", 4, 0, "", "", 0},
        {"wav/pcm24_stereo_48000.wav", "PCM", 2, 0, "", "", 0},
        {"wav/ffmpeg_rf64.wav", "PCM", 1, 0, "", "", 0},
        {"wav/ffmpeg_info.wav", "PCM", 1, 0, "Tone", "Tests", 7},
        {"wav/gst_info_after_data.wav", "PCM", 1, 0, "Tone", "Alb", 0},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::vector<uint8_t> bytes = ReadDataFile(c.mFile);
        // Stops at an empty fixture here, where the cause is plain, instead of at a failed parse
        // below.
        ASSERT_FALSE(bytes.empty());
        auto info = Parse(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        // The expected rate is taken from the file name: 48000 if the name contains it, otherwise
        // 8000. A new fixture with another rate needs more than a new row.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0),
                  std::string(c.mFile).find("48000") != std::string::npos ? 48000u : 8000u);
        EXPECT_EQ(info->GetUInt64(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mAlbum, c.mAlbum);
        EXPECT_EQ(info->GetTrackNumber(), c.mTrack);
        // An odd step keeps the number of parses low and still lets the cuts fall on both even and
        // odd offsets.
        for (size_t cut = 0; cut < bytes.size(); cut += 97) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            auto partial = Parse(prefix);
            if (partial) {
                // One second of slack, because a prefix can lose the chunk that gave the exact
                // figure. Without a data chunk the duration comes from the file size, which counts
                // headers too.
                EXPECT_LE(partial->GetUInt64(kqvInfo_Duration, 0), c.mDuration + 1);
            }
        }
    }
    // Covers the tags that the table has no column for. A date of just a year keeps the same three
    // semicolons as a full one.
    auto info = Parse(ReadDataFile("wav/ffmpeg_info.wav"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mCreator, "Someone");
    EXPECT_EQ(info->mGenre, "Noise");
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2024;;;");
}

}  // namespace
