/*
 * Checks MPEG audio parsing at four levels: decoding a single header, parsing a whole file,
 * probing a file's head, and feeding an elementary stream in packets. Most inputs are built in
 * memory from a frame description, so each expected rate or duration can be worked out from the
 * same numbers that made the bytes. The small helpers turn bytes into a qvMediaInfo, and a null
 * result means the parser refused the input. Recorded samples then repeat the checks on real
 * encoder output, both whole and cut short. The stream parser shares no state with the file parser
 * here and is tested with its own inputs and codec names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/mpega/MPEGAudioEltStreamParser.h"
#include "audio/mpega/MPEGAudioHeader.h"
#include "audio/mpega/MPEGAudioParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/MpegAudioFrames.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Marks a variable rate in kqvInfo_AudioBitRate, where the average goes to
// kqvInfo_AudioEstimatedBitRate instead. The estimated key can hold the same number with another
// meaning: there it is a saturated average.
constexpr uint32_t kVariable = 0xFFFFFFFFu;

// With afReportSize false the stream does not tell its length, which leaves the parser without the
// size a constant-rate duration needs.
std::unique_ptr<qvMediaInfo> Parse(const std::vector<uint8_t>& aBytes, bool afReportSize = true) {
    MPEGAudioParser parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// Version, layer, indexes and mode are the raw header fields: version 3 is MPEG-1, 2 is MPEG-2 and
// 0 is MPEG-2.5, while layer 3 is Layer I, 2 is Layer II and 1 is Layer III. Mode 1 is joint
// stereo and 3 is mono. Each index comes with the value it stands for, and the two must agree,
// because the tests compute expected results from the value while the header carries the index.
MpegFrameForm Frame(uint32_t aVersion, uint32_t aLayer, uint32_t anIndex, uint32_t aKbps,
                    uint32_t aSamplingIndex, uint32_t aRate, uint32_t aMode = 1) {
    MpegFrameForm form;
    form.mVersionId = aVersion;
    form.mLayerId = aLayer;
    form.mBitRateIndex = anIndex;
    form.mBitRateKbps = aKbps;
    form.mSamplingIndex = aSamplingIndex;
    form.mSamplingRate = aRate;
    form.mChannelMode = aMode;
    return form;
}

// A frame of these forms is 144 × rate / 44100 bytes, rounded down: 626 for 192 kbps and 417 for
// 128 kbps. The worked sizes in the tests below rest on the 417.
const MpegFrameForm kL3_192 = Frame(3, 1, 11, 192, 0, 44100);
const MpegFrameForm kL3_128 = Frame(3, 1, 9, 128, 0, 44100);

// The first header byte ends up in the top bits, so the result compares with literals such as
// 0xFFFB9064. aHeader must hold at least four bytes.
uint32_t Word(const std::vector<uint8_t>& aHeader) {
    return qvMPEGAudio_Word(aHeader.data());
}

TEST(MPEGAudioHeader, FrameSizes) {
    struct Case {
        const char* mName;
        uint32_t mWord;
        uint32_t mSize;
    };
    // The padding bit adds one slot, which is one byte in Layers II and III, hence 418 instead of
    // 417.
    MpegFrameForm padded = kL3_128;
    padded.mPadding = 1;
    const Case cases[] = {
        {"MPEG-1 Layer III 128k 44.1 kHz", Word(MpegFrameHeader(kL3_128)), 417},
        {"the same, padded", Word(MpegFrameHeader(padded)), 418},
        {"MPEG-2 Layer II 64k 24 kHz", Word(MpegFrameHeader(Frame(2, 2, 8, 64, 1, 24000))), 384},
        {"MPEG-2.5 Layer III 8k 8 kHz", Word(MpegFrameHeader(Frame(0, 1, 1, 8, 2, 8000))), 72},
        {"MPEG-1 Layer I 32k 48 kHz", Word(MpegFrameHeader(Frame(3, 3, 1, 32, 1, 48000))), 32},
        {"MPEG-1 Layer I 448k 32 kHz", Word(MpegFrameHeader(Frame(3, 3, 14, 448, 2, 32000))), 672},
        // No length to step by: free format, index 15, reserved fields.
        {"free format", 0xFFFB0000u, 0xFFFFFFFFu},
        {"bit-rate index 15", 0xFFFBF000u, 0xFFFFFFFFu},
        {"reserved sampling index", 0xFFFB9C00u, 0xFFFFFFFFu},
        {"reserved version", 0xFFEB9000u, 0xFFFFFFFFu},
        {"reserved layer", 0xFFF99000u, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(MPEGAudioParser::GetFrameSize(c.mWord), c.mSize);
    }
    // The third byte, 0x90, holds bit-rate index 9 and sampling index 0, which is 128 kbps at
    // 44100 Hz in MPEG-1 Layer III. The top two bits of 0x64 are 01, joint stereo. mBitRate is in
    // kbps, unlike the info keys, which are in bits per second.
    const qvMPEGAudioHeader h = qvMPEGAudio_Decode(0xFFFB9064u);
    EXPECT_EQ(h.mBitRate, 128u);
    EXPECT_EQ(h.mSamplingRate, 44100u);
    EXPECT_EQ(h.mChannelMode, 1u);
    EXPECT_EQ(qvMPEGAudio_SamplesPerFrame(h), 1152u);
    // The table is indexed by the header's channel mode, so its order must follow the two-bit
    // field.
    EXPECT_STREQ(MPEGAudioParser_Codec_Profile[1], "Joint stereo");
    EXPECT_STREQ(MPEGAudioParser_Codec_Profile[2], "Dual mono");
}

// The MP3 profile is Layer III's: Layers I and II get none.
void ExpectMp3Profile(const qvMediaInfo& anInfo, bool afLayer3 = true) {
    EXPECT_EQ(anInfo.GetCString(kqvInfo_MimeType), "audio/mpeg");
    EXPECT_EQ(anInfo.GetCString(kqvInfo_DLNA), afLayer3 ? "DLNA.ORG_PN=MP3" : "");
    EXPECT_EQ(anInfo.GetCString(kqvInfo_ClassName), "item.audioItem");
    EXPECT_EQ(anInfo.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    // An MPEG audio header has no sample depth, so 16 is a fixed value and not something read from
    // the frames.
    EXPECT_EQ(anInfo.GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
}

// The frames carry no Xing, Info or VBRI tag, so the rate comes from the frame headers and the
// duration from the file size.
TEST(MPEGAudioParser, ConstantRateLayersAndVersions) {
    struct Case {
        const char* mName;
        MpegFrameForm mFrame;
        const char* mCodec;
        uint32_t mChannels;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III", kL3_192, "MPEG1-L3", 2},
        {"MPEG-1 Layer II mono", Frame(3, 2, 8, 128, 1, 48000, 3), "MPEG1-L2", 1},
        {"MPEG-1 Layer I", Frame(3, 3, 4, 128, 2, 32000, 0), "MPEG1-L1", 2},
        {"MPEG-2 Layer II", Frame(2, 2, 8, 64, 1, 24000, 2), "MPEG2-L2", 2},
        {"MPEG-2.5 Layer III", Frame(0, 1, 1, 8, 2, 8000, 3), "MPEG2.5-L3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        // Two hundred frames make each duration at least two seconds, so a result of zero cannot
        // pass for a rounded one.
        AppendMpegFrames(file, c.mFrame, 200);
        auto info = Parse(file);
        ASSERT_TRUE(info);
        ExpectMp3Profile(*info, c.mFrame.mLayerId == 1);
        const uint32_t rate = c.mFrame.mBitRateKbps * 1000;
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), rate);
        // At a constant rate both keys hold the same number; they part only for variable-rate
        // files.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), rate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mFrame.mSamplingRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        // Whole seconds, rounded down: 200 frames of 626 bytes at 192 kbps are 125200 × 8 / 192000
        // = 5.2, so 5. The default of 99 matches none of the cases, so a missing duration fails.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), file.size() * 8 / rate);
    }
}

// The first frame with a tag at aTagAt, then aFrames frames.
std::vector<uint8_t> TaggedStream(const MpegFrameForm& aForm, size_t aTagAt,
                                  const std::vector<uint8_t>& aTag, int aFrames) {
    std::vector<uint8_t> file;
    AppendMpegFrames(file, aForm, 1);
    // The tag overwrites the body of the first frame without changing its length, so the next
    // header stays where the first one says it is. aTagAt plus the tag's size must fit in that one
    // frame, since the later frames are not appended yet.
    std::memcpy(file.data() + aTagAt, aTag.data(), aTag.size());
    AppendMpegFrames(file, aForm, aFrames);
    return file;
}

std::vector<uint8_t> XingTag(const char* aName, uint32_t aFlags, uint32_t aFrames,
                             uint32_t aBytes) {
    ByteWriter tag;
    // The flags word tells which fields follow: bit 0 for the frame count, bit 1 for the byte
    // count. A field whose bit is clear is left out altogether, so flags 1 give a 12-byte tag and
    // flags 0 an 8-byte one.
    tag.Text(aName).BE32(aFlags);
    if (aFlags & 1) tag.BE32(aFrames);
    if (aFlags & 2) tag.BE32(aBytes);
    return tag.Get();
}

// The tag's own counts, not the 101 frames really present, must drive the results: the files hold
// about 42 KB while their tags claim up to 5,000,000 bytes and more.
TEST(MPEGAudioParser, XingInfoAndVbriHeaders) {
    // MPEG-1 Layer III stereo: the Xing tag after 32 bytes of side information.
    auto xing = Parse(TaggedStream(kL3_128, 36, XingTag("Xing", 3, 10000, 5000000), 100));
    ASSERT_TRUE(xing);
    // 5,000,000 / 10000 = 500 bytes a frame; 44100 × 500 / 144.
    EXPECT_EQ(xing->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 153125u);
    EXPECT_EQ(xing->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
    // 10000 frames of 1152 samples at 44100 Hz last 261.2 seconds, reported as 261.
    EXPECT_EQ(xing->GetUInt32(kqvInfo_Duration, 0), 10000u * 1152 / 44100);

    // Without a byte count the media size stands in.
    std::vector<uint8_t> noBytes = TaggedStream(kL3_128, 36, XingTag("Xing", 1, 50, 0), 100);
    auto framesOnly = Parse(noBytes);
    ASSERT_TRUE(framesOnly);
    // The file is 101 frames of 417 bytes, 42117 in all. The division by 50 is done in integers
    // first and gives 842 bytes a frame, so the rate is 44100 × 842 / 144 = 257862 after
    // truncation. Dividing in float would give a different number.
    EXPECT_EQ(framesOnly->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0),
              static_cast<uint32_t>(44100.0f * (noBytes.size() / 50) / 144));

    // "Info" is a constant rate: the first frame's table rate.
    MpegFrameForm mono = Frame(3, 1, 5, 64, 0, 44100, 3);
    // In MPEG-1 mono the side information is 17 bytes, not 32, so the tag sits at 4 + 17 = 21. The
    // counts are those of the Xing case above, which would give another rate if they were used.
    auto info = Parse(TaggedStream(mono, 21, XingTag("Info", 3, 10000, 5000000), 100));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 64000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 64000u);

    // VBRI, 36 bytes after the header: version 1, delay, quality, bytes, frames.
    ByteWriter vbri;
    vbri.Text("VBRI").BE16(1).BE16(0).BE16(75).BE32(2000000).BE32(4000);
    auto fraunhofer = Parse(TaggedStream(kL3_128, 36, vbri.Get(), 100));
    ASSERT_TRUE(fraunhofer);
    // 2,000,000 / 4000 is again 500 bytes a frame, so the rate matches the Xing case although the
    // counts differ.
    EXPECT_EQ(fraunhofer->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 153125u);
    EXPECT_EQ(fraunhofer->GetUInt32(kqvInfo_Duration, 0), 4000u * 1152 / 44100);

    // An average of 0 bytes a frame gives no rate of its own: the first
    // frame's table rate, and the rate is not announced as constant.
    auto zero = Parse(TaggedStream(kL3_128, 36, XingTag("Xing", 3, 1000, 500), 100));
    ASSERT_TRUE(zero);
    // 500 / 1000 is 0 in integer division, which would make the average rate 0.
    EXPECT_EQ(zero->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 128000u);
    EXPECT_EQ(zero->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);

    // One frame for four billion bytes: the average rate is far past 32 bits
    // and saturates, the same on every target.
    auto huge = Parse(TaggedStream(kL3_128, 36, XingTag("Xing", 3, 1, 0xFFFFFFFFu), 100));
    ASSERT_TRUE(huge);
    // 44100 × 4294967295 / 144 is about 1.3 × 10^12. Converting a float that large to a 32-bit
    // integer is undefined in C++, so the limit has to be applied before the conversion.
    EXPECT_EQ(huge->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 0xFFFFFFFFu);
}

// Each frame's length predicts where the next header starts, and the parser accepts a header one
// byte to either side of that place. Two bytes off breaks the chain and refuses the file, even
// with fifty good frames after the gap.
TEST(MPEGAudioParser, FrameChain) {
    struct Case {
        const char* mName;
        size_t mGap;  // stray bytes between frames 5 and 6
        bool mfTaken;
    };
    const Case cases[] = {{"no gap", 0, true}, {"one stray byte", 1, true}, {"two", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        AppendMpegFrames(file, kL3_128, 5);
        file.insert(file.end(), c.mGap, 0);
        AppendMpegFrames(file, kL3_128, 50);
        EXPECT_EQ(static_cast<bool>(Parse(file)), c.mfTaken);
    }
    // A frame one byte shorter than its header says: the next header starts
    // at the 0xFF just before where it was looked for.
    std::vector<uint8_t> shortFrame;
    AppendMpegFrames(shortFrame, kL3_128, 5);
    // The sixth header now starts at 5 × 417 - 1 = 2084, where the fifth frame's length points to
    // 2085.
    shortFrame.pop_back();
    AppendMpegFrames(shortFrame, kL3_128, 50);
    EXPECT_TRUE(Parse(shortFrame));
    // An ID3v1 block after the last frame ends the chain.
    std::vector<uint8_t> tagged;
    AppendMpegFrames(tagged, kL3_128, 3);
    std::vector<uint8_t> v1 = Id3v1Block("T", "A", "B", 1);
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    // Three frames are a short chain, so the tag block after them must count as a proper end and
    // not as a failed header.
    EXPECT_TRUE(Parse(tagged));
}

TEST(MPEGAudioParser, RefusedInputs) {
    // A free-format header followed by a Xing tag: no length to step by.
    std::vector<uint8_t> freeFormat(200, 0);
    const uint8_t header[] = {0xFF, 0xFB, 0x00, 0x00};
    std::memcpy(freeFormat.data(), header, 4);
    // Offset 36 is where an MPEG-1 stereo Xing tag belongs, so only the missing frame length
    // stands in the way.
    std::memcpy(freeFormat.data() + 36, "Xing", 4);
    // A single header near the end of a buffer has no frames to chain with.
    std::vector<uint8_t> lateHeader(3000, 0x11);
    std::vector<uint8_t> frame;
    AppendMpegFrames(frame, kL3_128, 1);
    // Only the four header bytes are copied. The frame would end at 2800 + 417 = 3217, past the
    // 3000 bytes of the buffer.
    std::memcpy(lateHeader.data() + 2800, frame.data(), 4);
    // A Xing frame with nothing after it but junk.
    std::vector<uint8_t> xingThenJunk = TaggedStream(kL3_128, 36, XingTag("Xing", 0, 0, 0), 0);
    xingThenJunk.insert(xingThenJunk.end(), 500, 0x11);
    // An ID3v2 tag larger than the head.
    std::vector<uint8_t> bigTag = Id3Builder(3).TagSize(200000).Build();
    AppendMpegFrames(bigTag, kL3_128, 20);
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
    };
    const Case cases[] = {
        {"nine bytes", std::vector<uint8_t>(9, 0xFF)},
        {"zeros", std::vector<uint8_t>(5000, 0)},
        {"ones", std::vector<uint8_t>(5000, 0xFF)},
        {"free format and Xing", freeFormat},
        {"a lone header near the end", lateHeader},
        {"Xing frame then junk", xingThenJunk},
        {"tag larger than the head", bigTag},
        {"reserved sampling index first", {0xFF, 0xFB, 0x9C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(Parse(c.mBytes));
    }
    // The fixed seed makes the buffers the same on each run, so a reported index can be
    // reproduced. The seed runs on from one buffer to the next, so buffer i depends on those
    // before it.
    uint32_t seed = 77;
    for (int i = 0; i < 300; ++i) {
        // The remainder is taken before the 100 is added, so sizes run from 100 up to just under
        // 30100 bytes.
        std::vector<uint8_t> bytes(100 + i * 151 % 30000);
        for (uint8_t& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            byte = static_cast<uint8_t>(seed >> 24);
        }
        EXPECT_FALSE(Parse(bytes)) << "random buffer " << i;
    }
}

TEST(MPEGAudioParser, TagsAndShortFiles) {
    // The ID3v2 tag is skipped; the constant-rate duration leaves it out.
    std::vector<uint8_t> file = Id3Builder(4).Text("TIT2", "Song").Padding(300).Build();
    // Everything before this offset is the ID3v2 tag; the 300 frames after it are 125100 bytes, or
    // 7 whole seconds at 128 kbps.
    const size_t tag = file.size();
    AppendMpegFrames(file, kL3_128, 300);
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), (file.size() - tag) * 8 / 128000);
    // Two frames that are the whole file are enough; of unknown size, no
    // duration.
    std::vector<uint8_t> two;
    AppendMpegFrames(two, kL3_128, 2);
    EXPECT_TRUE(Parse(two));
    // The same bytes are parsed again without a reported size. The duration key must be absent,
    // not zero.
    auto unknown = Parse(file, false);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->Has(kqvInfo_Duration));
    // The search never looks before the buffer: a first byte that would be
    // a second header byte.
    std::vector<uint8_t> odd{0xFB};
    AppendMpegFrames(odd, kL3_128, 10);
    EXPECT_TRUE(Parse(odd));
}

// Expected values for one Layer II sample in mpega/, with the bit rate in bits per second and the
// duration in whole seconds, as the info keys hold them.
struct RealFile {
    const char* mName;
    uint32_t mSamplingRate;
    uint32_t mChannels;
    uint32_t mBitRate;
    uint32_t mDuration;
};

// Values from ffprobe.
const RealFile sRealFiles[] = {
    {"ff_48k_stereo.mp2", 48000, 2, 64000, 2}, {"ff_44k_stereo.mpa", 44100, 2, 64000, 2},
    {"ff_32k_mono.mp2", 32000, 1, 32000, 2},   {"ff_24k_mono.mp2", 24000, 1, 32000, 2},
    {"gst_id3_32k.mp2", 32000, 1, 32000, 2},   {"tl_48k_stereo.mp2", 48000, 2, 64000, 2},
    {"tl_48k_dual.mp2", 48000, 2, 64000, 2},   {"gst_twolame_44k.mp2", 44100, 2, 64000, 2},
    {"gst_avenc_32k.mp2", 32000, 1, 32000, 2},
};

TEST(MPEGAudioParser, RealFiles) {
    for (const RealFile& f : sRealFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> file = ReadDataFile(std::string("mpega/") + f.mName);
        ASSERT_FALSE(file.empty());
        auto info = Parse(file);
        ASSERT_TRUE(info);
        ExpectMp3Profile(*info, false);
        // 24000 Hz exists only in MPEG-2; the other rates in the table, 32000 and up, belong to
        // MPEG-1.
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec),
                  f.mSamplingRate == 24000 ? "MPEG2-L2" : "MPEG1-L2");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), f.mSamplingRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), f.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), f.mBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), f.mDuration);
    }
}

// An ID3v2 tag in front of the frames gives its fields, as the peers read
// them (ffprobe, ExifTool); the frames after it give the rest.
TEST(MPEGAudioParser, TagInFrontOfTheFrames) {
    // Zero for the track, picture offset and picture size is the expected result where the sample
    // yields none.
    struct Case {
        const char* mFile;
        const char* mTitle;
        const char* mArtist;
        const char* mAlbum;
        uint16_t mTrack;
        uint64_t mPictureOffset;
        uint32_t mPictureSize;
    };
    const Case cases[] = {
        {"mpega/gst_id3_32k.mp2", "Tagged", "Someone", "", 0, 0, 0},
        {"mpega/eyed3_cover.mp2", "Cover Song", "An Artist", "An Album", 7, 34, 1001},
        {"aac/ff_id3_lc_44100.aac", "Tagged ADTS", "Someone", "Album", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::vector<uint8_t> file = ReadDataFile(c.mFile);
        ASSERT_FALSE(file.empty());
        qvMemoryMediaStream stream(file.data(), file.size());
        qvParseRequest request;
        request.mPath = c.mFile;
        // This goes through the registry, not straight to one parser, because the cases include an
        // AAC file as well as Layer II ones.
        qvParseResult result = qvParserRegistry_Parse(stream, request);
        // The result holds a plain pointer, and the unique_ptr takes over deleting it.
        std::unique_ptr<qvMediaInfo> info(result.mInfo);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mTitle, c.mTitle);
        EXPECT_EQ(info->mCreator, c.mArtist);
        EXPECT_EQ(info->mAlbum, c.mAlbum);
        EXPECT_EQ(info->GetTrackNumber(), c.mTrack);
        EXPECT_EQ(info->mPictureOffset, c.mPictureOffset);
        EXPECT_EQ(info->mPictureSize, c.mPictureSize);
        // A nonzero sampling rate shows that the frames behind the tag were read too, not just the
        // tag.
        EXPECT_NE(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 0u);
    }
}

TEST(MPEGAudioParser, EveryTruncationOfTheRealFiles) {
    for (const RealFile& f : sRealFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> file = ReadDataFile(std::string("mpega/") + f.mName);
        // Byte by byte at first, so that cuts fall at each position inside the first headers and
        // frames, then in steps of 37 to keep the run short.
        for (size_t length = 0; length < file.size(); length += (length < 1200 ? 1 : 37)) {
            std::vector<uint8_t> prefix(file.begin(), file.begin() + length);
            auto info = Parse(prefix);
            // A prefix may be refused; what is accepted must not claim more than the whole file
            // does. A missing duration passes as 0, but a missing sampling rate fails.
            if (!info) continue;
            EXPECT_LE(info->GetUInt32(kqvInfo_Duration, 0), f.mDuration) << length;
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), f.mSamplingRate) << length;
        }
    }
}

// Gives the probe what it would get for a file: at most kqvProbe_HeadSize bytes, along with the
// full size. A size of 0 means unknown.
qvProbeScore ProbeOf(const std::vector<uint8_t>& aBytes, bool afReportSize = true) {
    size_t head = std::min<size_t>(aBytes.size(), kqvProbe_HeadSize);
    return MPEGAudioParser::Probe(qvByteCursor(aBytes.data(), head),
                                  afReportSize ? aBytes.size() : 0);
}

TEST(MPEGAudioParser, Probe) {
    std::vector<uint8_t> few;
    AppendMpegFrames(few, kL3_128, 5);
    std::vector<uint8_t> many;
    AppendMpegFrames(many, kL3_128, 50);
    // Three bytes cannot hold a four-byte header.
    EXPECT_EQ(ProbeOf({0xFF, 0xFB, 0x90}), kqvProbe_No);
    EXPECT_EQ(ProbeOf(std::vector<uint8_t>(3000, 0)), kqvProbe_No);
    // Five frames are 2085 bytes, all within the head. Fifty are 20850, so the probe sees only the
    // start of them.
    EXPECT_EQ(ProbeOf(few), kqvProbe_Maybe);
    EXPECT_EQ(ProbeOf(many), kqvProbe_Beyond);  // longer than the head
    // The same zeros gave a no when the size was known. Without a size the probe cannot tell that
    // the head is the whole file, so it must leave the question open.
    EXPECT_EQ(ProbeOf(std::vector<uint8_t>(3000, 0), false), kqvProbe_Maybe);
    // Larger than the head: the parser searches past it.
    EXPECT_EQ(ProbeOf(std::vector<uint8_t>(kqvProbe_HeadSize + 5000, 0)), kqvProbe_Beyond);
    // A "no" never turns away a file the parser takes.
    for (const RealFile& f : sRealFiles) {
        std::vector<uint8_t> file = ReadDataFile(std::string("mpega/") + f.mName);
        for (size_t length = 0; length < file.size(); length += 53) {
            std::vector<uint8_t> prefix(file.begin(), file.begin() + length);
            // Only this direction is checked: the probe may answer maybe for a file that the
            // parser then refuses, but a wrong no would keep the parser from being tried.
            if (ProbeOf(prefix) == kqvProbe_No) {
                EXPECT_FALSE(Parse(prefix)) << length;
            }
        }
    }
}

TEST(MPEGAudioParser, Registry) {
    // The upper-case entry checks that the extension lookup ignores case.
    for (const char* extension : {"mp1", "mp2", "MPA"})
        EXPECT_STREQ(qvParserRegistry_TypeForExtension(extension), "MPEGA");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("mp3"), "MP3");
    MPEGAudioParser parser(nullptr);
    EXPECT_EQ(parser.GetType(), "MPEGA");
    EXPECT_FALSE(parser.MayHavePicture());
    qvMediaInfo other;
    // A MIME type that is not this parser's own must make AdjustDLNAInfo decline.
    other.Set(kqvInfo_MimeType, "audio/mp4");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
}

// Feeds aBytes to the stream parser in packets of aCut bytes.
std::unique_ptr<qvMediaInfo> FeedStream(const std::vector<uint8_t>& aBytes, size_t aCut,
                                        int* aStatus = nullptr) {
    // Declared before the parser that holds its address, so it is destroyed after it.
    qvElementaryStreamInfo stream("audio", 0xC0);
    MPEGAudioEltStreamParser parser(&stream, new qvMediaInfo());
    int status = parser.Open();
    // Feeding stops at the first status other than kStatus_Parsing, so a finished parser gets no
    // more packets.
    for (size_t at = 0; at < aBytes.size() && status == qvElementaryStreamParser::kStatus_Parsing;
         at += aCut) {
        // The last packet holds what is left and may be shorter than aCut.
        size_t count = std::min(aCut, aBytes.size() - at);
        status = parser.AddPacket(aBytes.data() + at, static_cast<uint32>(count), false);
    }
    // The status is that of the last AddPacket, or of Open for empty input, taken before Close.
    if (aStatus) *aStatus = status;
    return std::unique_ptr<qvMediaInfo>(parser.Close());
}

// In each case the wanted header is the last four bytes, so the parser must finish on one header
// alone, with no following frame to confirm it. The codec names are the short MP1 to MP3, not the
// MPEG1-L3 style of the file parser.
TEST(MPEGAudioEltStreamParser, FirstPlausibleHeader) {
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        const char* mCodec;
        uint32_t mSamplingRate;
        uint32_t mBitRate;
        uint32_t mChannels;
    };
    const Case cases[] = {
        {"Layer III", {0xFF, 0xFB, 0x90, 0x64}, "MP3", 44100, 128000, 2},
        {"Layer II mono after junk",
         {0x00, 0xFF, 0x12, 0xFF, 0xFD, 0x84, 0xC0},
         "MP2",
         48000,
         128000,
         1},
        // Reserved version, reserved layer, sampling index 3, index 15 and
        // the reserved emphasis are passed over.
        {"reserved fields first",
         {0xFF, 0xEB, 0x90, 0x00, 0xFF, 0xF9, 0x90, 0x00, 0xFF, 0xFB, 0x9C, 0x00,
          0xFF, 0xFB, 0xF0, 0x00, 0xFF, 0xFB, 0x90, 0x02, 0xFF, 0xFF, 0x90, 0xC0},
         "MP1",
         44100,
         288000,
         1},
    };
    for (const Case& c : cases) {
        // Each packet size from one byte to the whole input is tried, so the header gets split at
        // each of its byte boundaries and the parser has to carry the start over to the next
        // packet.
        for (size_t cut = 1; cut <= c.mBytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.mName) + ", packets of " + std::to_string(cut));
            int status = -1;
            auto info = FeedStream(c.mBytes, cut, &status);
            EXPECT_EQ(status, qvElementaryStreamParser::kStatus_Finished);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mSamplingRate);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), c.mBitRate);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        }
    }
    int status = -1;
    auto none = FeedStream(std::vector<uint8_t>(5000, 0), 188, &status);
    // With no header found the parser keeps asking for data, and Close still returns an info
    // object, just without a codec.
    EXPECT_EQ(status, qvElementaryStreamParser::kStatus_Parsing);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->Has(kqvInfo_AudioCodec));
    qvElementaryStreamInfo stream("audio", 0xC0);
    MPEGAudioEltStreamParser parser(&stream, new qvMediaInfo());
    EXPECT_STREQ(parser.GetName(), "MPEGAudio");
    EXPECT_EQ(parser.GetBufferSize(), 4096u);
}

}  // namespace
