#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/mpega/MP3Parser.h"
#include "frame/qvInfoKeys.h"
#include "platform/framework/qvMediaParserManager.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MediaStreamDoubles.h"
#include "tests/support/MpegAudioFrames.h"
#include "tests/support/ParseHelpers.h"
#ifdef QVPROBE_PATH
#include "tools/qvprobe/Options.h"
#endif

namespace {

constexpr uint32_t kVariable = 0xFFFFFFFFu;

std::unique_ptr<qvMediaInfo> Parse(const std::vector<uint8_t>& aBytes, bool afFullFile = false,
                                   bool afReportSize = true, qvuint64* aBytesRead = nullptr) {
    qvMediaParserManager manager;
    if (afFullFile) {
        qvMimeTypesDotIniParser settings;
        settings.SetParseFullFileIfVBR(true);
        manager.SetMimeTypes(settings);
    }
    MP3Parser parser(nullptr);
    parser.SetParserManager(&manager);
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size(), afReportSize);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    if (aBytesRead) *aBytesRead = stream.GetBytesRead();
    return info;
}

MpegFrameForm Rate(uint32_t aIndex, uint32_t aKbps) {
    MpegFrameForm frame;
    frame.mBitRateIndex = aIndex;
    frame.mBitRateKbps = aKbps;
    return frame;
}

void ExpectTagFreeRecord(const qvMediaInfo& anInfo) {
    EXPECT_EQ(anInfo.GetCString(kqvInfo_MimeType), "audio/mpeg");
    EXPECT_EQ(anInfo.GetCString(kqvInfo_AudioCodec), "MP3");
    EXPECT_EQ(anInfo.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_EQ(anInfo.GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=MP3");
    EXPECT_EQ(anInfo.GetCString(kqvInfo_ClassName), "item.audioItem");
}

TEST(MP3Parser, ConstantRateIsDecidedAfterSixteenFrames) {
    // A tag ending at 4096, then 128 kbit/s joint-stereo frames; 4,000,000 bytes in all.
    std::vector<uint8_t> file = Id3Builder(3).Text("TIT2", "Song").Padding(4086 - 15).Build();
    ASSERT_EQ(file.size(), 4096u);
    AppendMpegFrames(file, Rate(9, 128), 40);
    file.resize(4000000, 0);
    qvuint64 bytesRead = 0;
    auto info = Parse(file, false, true, &bytesRead);
    ASSERT_TRUE(info);
    ExpectTagFreeRecord(*info);
    EXPECT_EQ(info->mTitle, "Song");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), (4000000u - 4096u) / 128u / 125u);
    // Kilobytes, not megabytes: the tag, one search window and one read-ahead block.
    EXPECT_LT(bytesRead, 16384u);
}

TEST(MP3Parser, LengthFrameReplacesTheWalk) {
    std::vector<uint8_t> file = Id3Builder(3).Text("TLEN", "215000").Build();
    AppendMpegFrames(file, Rate(9, 128), 20);
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 215u);
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
    EXPECT_FALSE(info->Has(kqvInfo_AudioChannelCount));
    EXPECT_FALSE(info->Has(kqvInfo_AudioBitRate));
}

TEST(MP3Parser, HeaderRatesAndChannels) {
    struct Case {
        const char* mName;
        MpegFrameForm mForm;
        uint32_t mChannels;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III 320k 48k stereo", {3, 1, 14, 1, 0, 0, 320, 48000}, 2},
        {"MPEG-1 Layer III 32k 32k mono", {3, 1, 1, 2, 3, 0, 32, 32000}, 1},
        {"MPEG-1 Layer II 384k dual channel", {3, 2, 14, 0, 2, 0, 384, 44100}, 2},
        {"MPEG-1 Layer I 448k", {3, 3, 14, 0, 0, 0, 448, 44100}, 2},
        {"MPEG-2 Layer III 64k 22050", {2, 1, 8, 0, 3, 0, 64, 22050}, 1},
        {"MPEG-2 Layer III 160k 16k padded", {2, 1, 14, 2, 1, 1, 160, 16000}, 2},
        {"MPEG-2 Layer I 256k 24k", {2, 3, 14, 1, 0, 0, 256, 24000}, 2},
        {"MPEG-2.5 Layer III 8k 8000", {0, 1, 1, 2, 3, 0, 8, 8000}, 1},
        {"MPEG-2.5 Layer III 32k 12000", {0, 1, 4, 1, 1, 0, 32, 12000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        AppendMpegFrames(file, c.mForm, 30);
        auto info = Parse(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mForm.mBitRateKbps * 1000);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mForm.mSamplingRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), file.size() / c.mForm.mBitRateKbps / 125);
        // Named by the layer; the MP3 profile is Layer III's alone.
        const bool layer3 = c.mForm.mLayerId == 1;
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), layer3                  ? "MP3"
                                                        : c.mForm.mLayerId == 2 ? "MP2"
                                                                                : "MP1");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), layer3 ? "DLNA.ORG_PN=MP3" : "");
    }
}

TEST(MP3Parser, VariableRateAveragesFirstFramesOrAllOfThem) {
    // One 160k frame, 255 at 128k, then 256 at 320k.
    std::vector<uint8_t> file;
    AppendMpegFrames(file, Rate(10, 160), 1);
    AppendMpegFrames(file, Rate(9, 128), 255);
    AppendMpegFrames(file, Rate(14, 320), 256);
    auto first = Parse(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
    EXPECT_EQ(first->GetUInt32(kqvInfo_Duration, 0), file.size() / ((160 + 255 * 128) / 256) / 125);
    auto all = Parse(file, true);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
    EXPECT_EQ(all->GetUInt32(kqvInfo_Duration, 0),
              file.size() / ((160 + 255 * 128 + 256 * 320) / 512) / 125);
}

TEST(MP3Parser, FalseSyncs) {
    MpegFrameForm reservedLayer = Rate(9, 128);
    reservedLayer.mLayerId = 0;
    std::vector<uint8_t> before = MpegFrameHeader(reservedLayer);
    AppendMpegFrames(before, Rate(9, 128), 20);
    auto skipped = Parse(before);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);

    LogCapture log;
    std::vector<uint8_t> after;
    AppendMpegFrames(after, Rate(9, 128), 3);
    std::vector<uint8_t> bad = MpegFrameHeader(reservedLayer);
    after.insert(after.end(), bad.begin(), bad.end());
    AppendMpegFrames(after, Rate(9, 128), 20);
    EXPECT_FALSE(Parse(after));
    EXPECT_TRUE(log.Contains("MP3: This is not a valid mp3\n"));
}

TEST(MP3Parser, SearchLimits) {
    LogCapture log;
    // No sync pattern within 0x28000 bytes of the tag's end.
    std::vector<uint8_t> far = Id3Builder(3).Text("TIT2", "Song").Build();
    far.resize(far.size() + 200 * 1024, 0);
    AppendMpegFrames(far, Rate(9, 128), 20);
    EXPECT_FALSE(Parse(far));
    EXPECT_TRUE(log.Contains("MP3: Start frame not found (too far or read failed)\n"));

    // Every 100 bytes a false sync: the retries run out.
    std::vector<uint8_t> noisy(600 * 100, 0);
    for (size_t at = 0; at < noisy.size(); at += 100) {
        noisy[at] = 0xFF;
        noisy[at + 1] = 0xE3;  // MPEG-2.5 with a reserved layer
    }
    AppendMpegFrames(noisy, Rate(9, 128), 20);
    EXPECT_FALSE(Parse(noisy));
    EXPECT_TRUE(log.Contains("MP3: Too many invalid frames start\n"));
}

TEST(MP3Parser, StartDistanceCountsFromTheTagEnd) {
    // A 600 KB tag ahead of the audio takes nothing from the search distance.
    std::vector<uint8_t> bigTag = Id3Builder(4).Text("TIT2", "Song").Padding(600 * 1024).Build();
    AppendMpegFrames(bigTag, Rate(9, 128), 20);
    auto info = Parse(bigTag);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);

    // A false sync every 2000 bytes: the walk gives up once it is 0x80000
    // bytes past the tag's end, before the retries run out.
    LogCapture log;
    std::vector<uint8_t> noisy = Id3Builder(4).Text("TIT2", "Song").Build();
    size_t tagEnd = noisy.size();
    noisy.resize(tagEnd + 1100 * 1000, 0);
    for (size_t at = tagEnd; at + 1 < noisy.size(); at += 2000) {
        noisy[at] = 0xFF;
        noisy[at + 1] = 0xE3;  // free-format bit rate index
    }
    AppendMpegFrames(noisy, Rate(9, 128), 20);
    EXPECT_FALSE(Parse(noisy));
    EXPECT_TRUE(log.Contains("MP3: Start frame is too far\n"));
    EXPECT_FALSE(log.Contains("MP3: Too many invalid frames start\n"));
}

TEST(MP3Parser, EndsOfData) {
    struct Case {
        const char* mName;
        std::vector<uint8_t> mTail;
    };
    const Case cases[] = {
        {"ID3v1 block", Id3v1Block("T", "A", "B", 1)},
        {"APE tag", {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0, 0, 0, 0}},
        {"junk without a sync", std::vector<uint8_t>(100, 0x11)},
        {"a lone sync byte pair at the end", {0x00, 0xFF, 0xFB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        AppendMpegFrames(file, Rate(9, 128), 5);
        file.insert(file.end(), c.mTail.begin(), c.mTail.end());
        auto info = Parse(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    }
}

TEST(MP3Parser, FrameInTheLastBytesOfTheFile) {
    // The syncs lie where only a window cut at the end of the file holds them.
    std::vector<uint8_t> file(2046 * 3, 0);
    AppendMpegFrames(file, Rate(9, 128), 3);
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
}

// A header pattern turns up by chance in any data: a file is taken only once
// three frames follow one another (each header where the frame before it
// ends, the last one ending the file or meeting its closing tag), or when
// fewer frames make up the whole file after the tag.
TEST(MP3Parser, FramesMustChain) {
    std::vector<uint8_t> junk(700, 0x11);
    std::vector<uint8_t> broken(1000, 0);
    struct Case {
        const char* mName;
        std::vector<uint8_t> mHead;
        int mFrames;
        std::vector<uint8_t> mTail;
        bool mfTaken;
    };
    const Case cases[] = {
        {"one frame, the whole file", {}, 1, {}, true},
        {"two frames, the whole file", {}, 2, {}, true},
        {"two frames and an ID3v1 block", {}, 2, Id3v1Block("T", "A", "B", 1), true},
        {"one frame after junk", junk, 1, {}, false},
        {"two frames after junk", junk, 2, {}, false},
        {"three frames after junk", junk, 3, {}, true},
        {"one frame, then junk", {}, 1, junk, false},
        {"two frames, then junk", {}, 2, junk, false},
        {"three frames, then junk", {}, 3, junk, false},
        {"four frames, then junk", {}, 4, junk, true},
        {"a frame cut by the end of the file", {}, 2, {0xFF, 0xFB, 0x90, 0x00, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file = c.mHead;
        AppendMpegFrames(file, Rate(9, 128), c.mFrames);
        file.insert(file.end(), c.mTail.begin(), c.mTail.end());
        LogCapture log;
        auto info = Parse(file);
        EXPECT_EQ(static_cast<bool>(info), c.mfTaken);
        if (!c.mfTaken) {
            EXPECT_TRUE(log.Contains("MP3: No Valid frame\n"));
        }
    }
    // Single frames scattered through a file never chain, however many.
    std::vector<uint8_t> scattered;
    for (int i = 0; i < 40; ++i) {
        AppendMpegFrames(scattered, Rate(9, 128), 1);
        scattered.insert(scattered.end(), 50, 0x11);
    }
    EXPECT_FALSE(Parse(scattered));
}

// Seeded random buffers: a chance header must not make a file MP3.
TEST(MP3Parser, RandomBytesAreNotMpegAudio) {
    uint32_t seed = 2024;
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bytes(100 + i * 131 % 20000);
        for (uint8_t& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        EXPECT_FALSE(Parse(bytes)) << "buffer " << i;
    }
}

// The Info frame that opens a constant-rate file describes the stream and
// holds no audio; a writer gives it another bit rate than the audio when the
// tag does not fit in a frame of the audio's rate. A Xing frame (a variable
// rate) stays in the average.
TEST(MP3Parser, OpeningTagFrameIsNotAudio) {
    struct Case {
        const char* mName;
        MpegFrameForm mTagFrame;
        MpegFrameForm mAudio;
        size_t mTagAt;
        const char* mTag;
        uint32_t mBitRate;
    };
    MpegFrameForm info25;  // MPEG-2.5 Layer III 24 kbit/s, 8000 Hz, mono
    info25.mVersionId = 0;
    info25.mBitRateIndex = 3;
    info25.mBitRateKbps = 24;
    info25.mSamplingIndex = 2;
    info25.mSamplingRate = 8000;
    info25.mChannelMode = 3;
    MpegFrameForm audio25 = info25;
    audio25.mBitRateIndex = 1;
    audio25.mBitRateKbps = 8;
    const Case cases[] = {
        {"Info in MPEG-2.5 mono", info25, audio25, 4 + 9, "Info", 8000},
        {"Info in MPEG-1 stereo", Rate(5, 64), Rate(9, 128), 4 + 32, "Info", 128000},
        {"Xing in MPEG-1 stereo", Rate(5, 64), Rate(9, 128), 4 + 32, "Xing", kVariable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file;
        AppendMpegFrames(file, c.mTagFrame, 1);
        std::memcpy(file.data() + c.mTagAt, c.mTag, 4);
        AppendMpegFrames(file, c.mAudio, 43);
        auto info = Parse(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mAudio.mSamplingRate);
    }
    // Elsewhere than in the first frame the same bytes are audio data.
    std::vector<uint8_t> file;
    AppendMpegFrames(file, audio25, 1);
    AppendMpegFrames(file, info25, 1);
    std::memcpy(file.data() + 72 + 13, "Info", 4);
    AppendMpegFrames(file, audio25, 43);
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
}

TEST(MP3Parser, NotMpegAudio) {
    LogCapture log;
    EXPECT_FALSE(Parse({}));
    EXPECT_FALSE(Parse({'I', 'D', '3', 3}));
    EXPECT_FALSE(Parse(std::vector<uint8_t>(5000, 0)));
    EXPECT_TRUE(log.Contains("MP3: Start frame not found (too far or read failed)\n"));
    std::vector<uint8_t> tagOnly = Id3Builder(4).Text("TIT2", "Song").Build();
    EXPECT_FALSE(Parse(tagOnly));
}

TEST(MP3Parser, UnknownSizeIsTakenOnTheTag) {
    std::vector<uint8_t> file = Id3Builder(4).Text("TIT2", "Song").Build();
    file.resize(file.size() + 100, 0x55);
    auto info = Parse(file, false, false);
    ASSERT_TRUE(info);
    ExpectTagFreeRecord(*info);
    EXPECT_EQ(info->mTitle, "Song");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
}

TEST(MP3Parser, TagVersionSelection) {
    // Only "ID3" with major 2, 3 or 4 and revision 0 is an ID3v2 tag; the
    // ID3v1 block is then not read.
    struct Case {
        const char* mName;
        uint8_t mMajor;
        uint8_t mRevision;
        const char* mTitle;
    };
    const Case cases[] = {
        {"2.4", 4, 0, "V2"},     {"2.3", 3, 0, "V2"},        {"2.2", 2, 0, "V2"},
        {"major 5", 5, 0, "V1"}, {"revision 1", 4, 1, "V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> file =
            Id3Builder(c.mMajor == 2 ? 2 : 4).Text(c.mMajor == 2 ? "TT2" : "TIT2", "V2").Build();
        file[3] = c.mMajor;
        file[4] = c.mRevision;
        AppendMpegFrames(file, Rate(9, 128), 20);
        std::vector<uint8_t> v1 = Id3v1Block("V1", "", "", 255);
        file.insert(file.end(), v1.begin(), v1.end());
        auto info = Parse(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mTitle, c.mTitle);
    }
}

TEST(MP3Parser, Version1YearAndTrackReachTheRecord) {
    std::vector<uint8_t> file;
    AppendMpegFrames(file, Rate(9, 128), 20);
    std::vector<uint8_t> v1 = Id3v1Block("V1", "", "", 255, "1987", 12);
    file.insert(file.end(), v1.begin(), v1.end());
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "1987;;;");
    EXPECT_EQ(info->GetTrackNumber(), 12u);
}

TEST(MP3Parser, LargeCoverIsNotScannedAsAudio) {
    // A cover full of sync-like bytes in an unpadded tag: the walk starts at
    // the tag's end, so neither rate nor duration comes from the picture.
    std::vector<uint8_t> apic{0, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 3, 0};
    std::vector<uint8_t> image;
    AppendMpegFrames(image, Rate(1, 32), 300);
    apic.insert(apic.end(), image.begin(), image.end());
    std::vector<uint8_t> file = Id3Builder(3).Text("TIT2", "Song").Frame("APIC", apic).Build();
    size_t tagEnd = file.size();
    AppendMpegFrames(file, Rate(14, 320), 20);
    auto info = Parse(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 320000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), (file.size() - tagEnd) / 320 / 125);
    EXPECT_EQ(info->mPictureOffset, 10u + 15u + 10u + 13u);
    EXPECT_EQ(info->mPictureSize, image.size());
}

// A stream of 4.5 GiB made up on the fly: one 256k frame, then 384k Layer II
// frames, 32 kHz, to its end.
class LargeMpegStream : public qvMediaParserStream {
  public:
    static constexpr qvuint64 kSize = 4608ull * 1024 * 1024;
    static constexpr uint32_t kFirst = 1152;  // 144 × 256000 / 32000
    static constexpr uint32_t kOther = 1728;  // 144 × 384000 / 32000
    qvuint64 GetMediaSize() override { return kSize; }

  protected:
    // Zeros with each frame's 4 header bytes laid over them: the walk reads
    // the whole 4.5 GiB in blocks, so this must not go byte by byte.
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        static const uint8 first[4] = {0xFF, 0xFD, 0xC8, 0xC0};
        static const uint8 other[4] = {0xFF, 0xFD, 0xE8, 0xC0};
        uint8* out = static_cast<uint8*>(aBuffer);
        uint32 count =
            aOffset >= kSize ? 0 : static_cast<uint32>(std::min<qvuint64>(aCount, kSize - aOffset));
        std::memset(out, 0, count);
        const qvuint64 end = aOffset + count;
        auto put = [&](qvuint64 aStart, const uint8* aHeader) {
            for (qvuint64 at = aStart; at < aStart + 4; ++at) {
                if (at >= aOffset && at < end) out[at - aOffset] = aHeader[at - aStart];
            }
        };
        put(0, first);
        qvuint64 from = aOffset > kFirst + 3 ? aOffset - 3 : kFirst;
        qvuint64 start = kFirst + (from - kFirst + kOther - 1) / kOther * kOther;
        for (; start < end; start += kOther) put(start, other);
        *aRead = count;
        return true;
    }
};

TEST(MP3Parser, FullFileWalkBeyondFourGigabytes) {
    qvMediaParserManager manager;
    qvMimeTypesDotIniParser settings;
    settings.SetParseFullFileIfVBR(true);
    manager.SetMimeTypes(settings);
    MP3Parser parser(nullptr);
    parser.SetParserManager(&manager);
    LargeMpegStream stream;
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_TRUE(info);
    qvuint64 frames =
        1 + (LargeMpegStream::kSize - LargeMpegStream::kFirst) / LargeMpegStream::kOther;
    qvuint64 average = (256 + 384 * (frames - 1)) / frames;
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), LargeMpegStream::kSize / average / 125);
}

struct WalkIo {
    std::unique_ptr<qvMediaInfo> mInfo;
    qvuint64 mReads = 0;
};

WalkIo ParseCounted(const std::vector<uint8_t>& aBytes, bool afFullFile) {
    qvMediaParserManager manager;
    qvMimeTypesDotIniParser settings;
    settings.SetParseFullFileIfVBR(afFullFile);
    manager.SetMimeTypes(settings);
    MP3Parser parser(nullptr);
    parser.SetParserManager(&manager);
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size());
    WalkIo io;
    io.mInfo.reset(parser.Parse(stream));
    io.mReads = stream.GetReadCount();
    return io;
}

// Untagged frames alternating 128 and 160 kbit/s: 417 and 522 bytes.
std::vector<uint8_t> AlternatingFrames(int aPairs) {
    std::vector<uint8_t> file;
    for (int i = 0; i < aPairs; ++i) {
        AppendMpegFrames(file, Rate(9, 128), 1);
        AppendMpegFrames(file, Rate(10, 160), 1);
    }
    return file;
}

constexpr qvuint64 kPair = 417 + 522;

TEST(MP3Parser, WalkReadCalls) {
    // Before the walk: the first bytes and the ID3v1 block. The search reads
    // one 8 KiB block at the start, which holds the headers of frames 0-15
    // (417 × 15 + 4 bytes), and 16 frames decide a constant rate.
    std::vector<uint8_t> cbr;
    AppendMpegFrames(cbr, Rate(9, 128), 2000);
    WalkIo io = ParseCounted(cbr, false);
    ASSERT_TRUE(io.mInfo);
    EXPECT_EQ(io.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(io.mReads, 2u + 1u);

    // A variable rate, seen at the second frame, takes 256 frames or every
    // frame with the full-file setting; past the search window the headers
    // come from 8 KiB blocks, one per at most 8192 - 522 bytes of frames. A
    // read per frame would be 250 or more.
    std::vector<uint8_t> vbr = AlternatingFrames(500);
    io = ParseCounted(vbr, false);
    ASSERT_TRUE(io.mInfo);
    EXPECT_EQ(io.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
    EXPECT_LE(io.mReads, 2u + 1u + 128 * kPair / (8192 - 522) + 1);
    io = ParseCounted(vbr, true);
    ASSERT_TRUE(io.mInfo);
    EXPECT_LE(io.mReads, 2u + 1u + vbr.size() / (8192 - 522) + 1);

    // The fixture: 85 KB of frames no longer than 1044 bytes (320 kbit/s at
    // 44.1 kHz).
    std::vector<uint8_t> fixture = ReadDataFile("mp3/vbr_xing.mp3");
    ASSERT_FALSE(fixture.empty());
    for (bool fullFile : {false, true}) {
        SCOPED_TRACE(fullFile);
        io = ParseCounted(fixture, fullFile);
        ASSERT_TRUE(io.mInfo);
        EXPECT_LE(io.mReads, 2u + 1u + fixture.size() / (8192 - 1044) + 1);
    }
}

TEST(MP3Parser, ReadFailureInsideTheWalk) {
    // 1000 frames, 256 of them taken; the 16th begins at 8 pairs. Frames read
    // before a failing one stand, as they do when the search meets the end.
    std::vector<uint8_t> file = AlternatingFrames(500);
    struct Case {
        qvuint64 mFailAt;
        qvuint64 mFailedHeader;  // 0: the walk never reads there
    };
    const Case cases[] = {
        // The header of frame 10, inside the first block the walk asks for.
        {5 * kPair + 2, 5 * kPair},
        // Frame 100's header, far past where a block read first meets the
        // failing bytes: the headers before it still read.
        {50 * kPair + 3, 50 * kPair},
        // Past the header of frame 256, the last one the walk looks at.
        {128 * kPair + 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFailAt);
        LogCapture log;
        MP3Parser parser(nullptr);
        FailingTailStream stream(file, c.mFailAt);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), kVariable);
        // Pairs of 128 and 160 kbit/s frames average 144.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), file.size() / 144 / 125);
        if (c.mFailedHeader == 0) {
            EXPECT_FALSE(log.Contains("Unable to read"));
        } else {
            std::string offset = std::to_string(c.mFailedHeader);
            EXPECT_TRUE(log.Contains("MP3: cannot read 4 bytes at position " + offset + "\n"));
            EXPECT_TRUE(log.Contains("MP3: Unable to read offset: " + offset + "\n"));
        }
    }
    // Fewer than three frames before the failure are not enough.
    FailingTailStream stream(file, 417 + 522 + 417 + 2);
    MP3Parser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    EXPECT_FALSE(info);
}

TEST(MP3Parser, Registry) {
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("mp3"), "MP3");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension(".MP3"), "MP3");
    MP3Parser parser(nullptr);
    EXPECT_EQ(parser.GetType(), "MP3");
    EXPECT_TRUE(parser.MayHavePicture());
    EXPECT_EQ(parser.GetDLNAInfo(), "audio/mpeg:DLNA.ORG_PN=MP3");
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "audio/mp4");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
    EXPECT_FALSE(other.Has(kqvInfo_ClassName));
}

// Real files; expected values from ffprobe.
struct RealFile {
    const char* mName;
    uint32_t mDuration;
    uint32_t mSamplingRate;  // 0: the length frame stands for the walk
    uint32_t mChannels;
    uint32_t mBitRate;
    const char* mTitle;
    const char* mCreator;
    const char* mAlbum;
    const char* mGenre;
    const char* mDate;
    uint16_t mTrack;
    uint16_t mDisc;
    const char* mPictureMime;
};

const RealFile sRealFiles[] = {
    {"v23_apic.mp3", 2, 0, 0, 0, "Lame Title", "Lame Artist", "Lame Album", "Rock", "2001;;;", 3, 0,
     "image/jpeg"},
    {"v24_tdrc.mp3", 2, 44100, 2, 64000, "FF Title", "FF Artist", "FF Album", "Pop", "2009;;;", 5,
     1, "image/png"},
    {"v1_only.mp3", 2, 24000, 2, 64000, "V1 Title", "V1 Artist", "V1 Album", "Jazz", "", 0, 0, ""},
    {"vbr_xing.mp3", 11, 44100, 1, kVariable, "", "", "", "", "", 0, 0, ""},
    {"mpeg2_22050.mp3", 2, 22050, 1, 32000, "", "", "", "", "", 0, 0, ""},
    {"mpeg25_8000.mp3", 2, 8000, 1, 16000, "", "", "", "", "", 0, 0, ""},
    // MediaInfo: constant 8 kbit/s; ffprobe: 3.31 s, 8000 Hz mono.
    {"mpeg25_8k_info.mp3", 3, 8000, 1, 8000, "", "", "", "", "", 0, 0, ""},
};

bool IsImageAt(const std::vector<uint8_t>& aFile, const qvMediaInfo& anInfo) {
    if (anInfo.mPictureOffset + anInfo.mPictureSize > aFile.size() || anInfo.mPictureSize < 12)
        return false;
    const uint8_t* image = aFile.data() + anInfo.mPictureOffset;
    const uint8_t* end = image + anInfo.mPictureSize;
    if (anInfo.mPictureMimeType == "image/jpeg")
        return image[0] == 0xFF && image[1] == 0xD8 && end[-2] == 0xFF && end[-1] == 0xD9;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return std::memcmp(image, png, 8) == 0 && std::memcmp(end - 8, "IEND", 4) == 0;
}

TEST(MP3Parser, RealFiles) {
    for (const RealFile& f : sRealFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> file = ReadDataFile(std::string("mp3/") + f.mName);
        ASSERT_FALSE(file.empty());
        auto info = Parse(file);
        ASSERT_TRUE(info);
        ExpectTagFreeRecord(*info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), f.mDuration);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), f.mSamplingRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), f.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), f.mBitRate);
        EXPECT_EQ(info->mTitle, f.mTitle);
        EXPECT_EQ(info->mCreator, f.mCreator);
        EXPECT_EQ(info->mAlbum, f.mAlbum);
        EXPECT_EQ(info->mGenre, f.mGenre);
        EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), f.mDate);
        EXPECT_EQ(info->GetTrackNumber(), f.mTrack);
        EXPECT_EQ(info->GetDiscNumber(), f.mDisc);
        EXPECT_EQ(info->mPictureMimeType, f.mPictureMime);
        if (*f.mPictureMime) {
            EXPECT_TRUE(IsImageAt(file, *info));
        } else {
            EXPECT_FALSE(info->HasPicture());
        }
    }
}

TEST(MP3Parser, FullFileSettingReachesTheWalk) {
    std::vector<uint8_t> file = ReadDataFile("mp3/vbr_xing.mp3");
    auto info = Parse(file, true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 12u);  // ffprobe: 12.04 s
}

TEST(MP3Parser, EveryTruncationOfTheRealFiles) {
    for (const RealFile& f : sRealFiles) {
        SCOPED_TRACE(f.mName);
        std::vector<uint8_t> file = ReadDataFile(std::string("mp3/") + f.mName);
        for (size_t length = 0; length < file.size(); length += (length < 2048 ? 1 : 61)) {
            std::vector<uint8_t> prefix(file.begin(), file.begin() + length);
            auto info = Parse(prefix);
            if (!info) continue;
            EXPECT_LE(info->GetUInt32(kqvInfo_Duration, 0), f.mDuration + 1u) << length;
            if (info->HasPicture()) {
                EXPECT_LE(info->mPictureOffset + info->mPictureSize, length) << length;
            }
        }
    }
}

qvProbeScore ProbeOf(const std::vector<uint8_t>& aBytes, bool afReportSize = true) {
    size_t head = std::min<size_t>(aBytes.size(), kqvProbe_HeadSize);
    return MP3Parser::Probe(qvByteCursor(aBytes.data(), head), afReportSize ? aBytes.size() : 0);
}

TEST(MP3Parser, ProbeAnswers) {
    std::vector<uint8_t> frames;
    AppendMpegFrames(frames, Rate(9, 128), 3);
    std::vector<uint8_t> tagged = Id3Builder(3).Text("TLEN", "5000").Build();
    std::vector<uint8_t> lonelySync(3000, 0);
    lonelySync[2000] = 0xFF;
    lonelySync[2001] = 0xFB;
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mfReportSize;
        qvProbeScore mScore;
    };
    const Case cases[] = {
        {"four bytes", {0xFF, 0xFB, 0x90, 0x64}, true, kqvProbe_No},
        {"small file of zeros", std::vector<uint8_t>(3000, 0), true, kqvProbe_No},
        // The search looks 160 KiB on, past the head: the deep head decides.
        {"large file of zeros", std::vector<uint8_t>(100000, 0), true, kqvProbe_Beyond},
        {"unknown size", std::vector<uint8_t>(3000, 0), false, kqvProbe_Maybe},
        // A length frame alone gives a record.
        {"ID3v2.3 tag alone", tagged, true, kqvProbe_Maybe},
        {"one sync pattern", lonelySync, true, kqvProbe_Maybe},
        {"frames", frames, true, kqvProbe_Maybe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ProbeOf(c.mBytes, c.mfReportSize), c.mScore);
        if (c.mScore == kqvProbe_No) {
            EXPECT_FALSE(Parse(c.mBytes, false, c.mfReportSize));
        }
    }
    // The tag alone is taken on its length frame, so "maybe" is what the
    // probe must say.
    EXPECT_TRUE(Parse(tagged));
}

// A probe's "no" must never turn away a file the parser takes: every prefix
// of the real files and random buffers.
TEST(MP3Parser, ProbeNeverRefusesWhatTheParserTakes) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const RealFile& f : sRealFiles) {
        std::vector<uint8_t> file = ReadDataFile(std::string("mp3/") + f.mName);
        for (size_t length = 0; length < file.size(); length += (length < 600 ? 1 : 397))
            inputs.emplace_back(file.begin(), file.begin() + length);
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> bytes(1 + i * 37 % 5000);
        for (uint8_t& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 16);
        }
        inputs.push_back(bytes);
    }
    for (const std::vector<uint8_t>& input : inputs) {
        if (ProbeOf(input) != kqvProbe_No) continue;
        EXPECT_FALSE(Parse(input)) << input.size() << " bytes";
    }
}

#ifdef QVPROBE_PATH
std::string ProbeJson(std::vector<std::string> anArgs) {
    anArgs.insert(anArgs.begin(), {"qvprobe", "--json"});
    std::vector<char*> argv;
    for (std::string& arg : anArgs) argv.push_back(&arg[0]);
    CliOptions options;
    std::string error;
    if (!ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error)) return error;
    ApplyOptions(options);
    return ProbeFile(options.mFiles.at(0), options.mProbe).mJson;
}

TEST(MP3Parser, ProberFullFileSetting) {
    std::string first = ProbeJson({DataPath("mp3/vbr_xing.mp3")});
    std::string all = ProbeJson({"--full-vbr", DataPath("mp3/vbr_xing.mp3")});
    EXPECT_NE(first.find("\"du\": 11,"), std::string::npos) << first;
    EXPECT_NE(all.find("\"du\": 12,"), std::string::npos) << all;
}
#endif

}  // namespace
