/*
 * Tests ADTS reading at three levels: a single header through AACParser_GetFrameInfo, whole
 * buffers through the file parser, and packets through the stream parser. Most input is built from
 * an AdtsForm, where a case changes a field or two of a valid LC stereo header. Expected bit rates
 * follow from frame length, since a block of 1024 samples lasts a known time. The recorded files
 * are read by both parsers, which must agree on rate, channels and codec.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACParser.h"
#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/ParseHelpers.h"

namespace {

// The frame bit rate rule: frame_length * 8 * (rate / samples), single
// precision, truncated.
uint32_t FrameBitRate(uint32_t aLength, uint32_t aRate, uint32_t aBlocks = 0) {
    // aBlocks is the header's field, one less than the number of 1024-sample blocks. With 371
    // bytes, 44100 Hz and a field of 3 this is 2968 * (44100 / 4096) = 31955.27, cut to 31955. The
    // result is compared for equality, so the order of the float operations matters.
    return static_cast<uint32_t>(
        static_cast<float>(aLength * 8) *
        (static_cast<float>(aRate) / static_cast<float>((aBlocks + 1) * 1024)));
}

// The frames lie back to back, so the length in each header points at the next one.
EsBytes Frames(const AdtsForm& aForm, size_t aCount) {
    EsBytes bytes;
    for (size_t i = 0; i < aCount; ++i) Append(bytes, AdtsFrame(aForm));
    return bytes;
}

// A new parser for every call, so no state passes between buffers. NULL means the buffer was
// refused.
std::unique_ptr<qvMediaInfo> ParseAac(const EsBytes& aBytes) {
    AACParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(AACParser, HeaderFields) {
    struct Case {
        const char* mName;
        AdtsForm mForm;
        bool mfOk;
        uint32_t mType;
        const char* mCodec;
        uint32_t mRate, mChannels;
    };
    AdtsForm lc;
    auto with = [&](auto aChange) {
        AdtsForm form = lc;
        aChange(form);
        return form;
    };
    // The expected type is the header's profile plus one, so 0 gives 1 and 3 gives 4. Sampling
    // indexes end at 12, and channel configuration 7 stands for 8 channels. Length 7 is the
    // smallest accepted because the header itself takes 7 bytes.
    const Case cases[] = {
        {"LC 44.1 kHz stereo", lc, true, 2, "AAC_LC", 44100, 2},
        {"Main", with([](AdtsForm& s) { s.mProfile = 0; }), true, 1, "AAC", 44100, 2},
        {"SSR", with([](AdtsForm& s) { s.mProfile = 2; }), true, 3, "AAC", 44100, 2},
        {"LTP", with([](AdtsForm& s) { s.mProfile = 3; }), true, 4, "AAC_LTP", 44100, 2},
        {"96 kHz", with([](AdtsForm& s) { s.mSamplingIndex = 0; }), true, 2, "AAC_LC", 96000, 2},
        {"7350 Hz", with([](AdtsForm& s) { s.mSamplingIndex = 12; }), true, 2, "AAC_LC", 7350, 2},
        {"index 13", with([](AdtsForm& s) { s.mSamplingIndex = 13; }), false, 0, "", 0, 0},
        {"index 15", with([](AdtsForm& s) { s.mSamplingIndex = 15; }), false, 0, "", 0, 0},
        {"mono", with([](AdtsForm& s) { s.mChannels = 1; }), true, 2, "AAC_LC", 44100, 1},
        {"configuration 6", with([](AdtsForm& s) { s.mChannels = 6; }), true, 2, "AAC_LC", 44100,
         6},
        {"configuration 7: 8 channels", with([](AdtsForm& s) { s.mChannels = 7; }), true, 2,
         "AAC_LC", 44100, 8},
        {"configuration 0", with([](AdtsForm& s) { s.mChannels = 0; }), false, 0, "", 0, 0},
        {"layer 1", with([](AdtsForm& s) { s.mLayer = 1; }), false, 0, "", 0, 0},
        {"sync 0xFFE", with([](AdtsForm& s) { s.mSync = 0xFFE; }), false, 0, "", 0, 0},
        {"length 6", with([](AdtsForm& s) { s.mFrameLength = 6; }), false, 0, "", 0, 0},
        {"length 7", with([](AdtsForm& s) { s.mFrameLength = 7; }), true, 2, "AAC_LC", 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The second argument asks for the 7 header bytes without a frame body.
        EsBytes header = AdtsFrame(c.mForm, true);
        qvMediaInfo* info = nullptr;
        uint32_t length = 0, bitRate = 0;
        bool ok = AACParser_GetFrameInfo(header.data(), 7, 0, &length, &info, &bitRate);
        // Takes ownership before the checks, so a failed assertion cannot leak the record.
        std::unique_ptr<qvMediaInfo> owned(info);
        EXPECT_EQ(ok, c.mfOk);
        // The length is reported even when a later field gets the header refused: the case with
        // length 6 returns false and still gives 6. With a wrong sync or layer nothing is expected
        // of it.
        if (c.mForm.mSync == 0xFFF && c.mForm.mLayer == 0) {
            EXPECT_EQ(length, c.mForm.mFrameLength);
        }
        if (!c.mfOk) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 0), c.mType);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);  // fullness 0x7FF
    }
}

TEST(AACParser, FrameBitRateAndBufferBounds) {
    AdtsForm form;
    // Any fullness but 0x7FF lets the computed rate into the record; 0x7FF marks a variable rate
    // and gives 0xFFFFFFFF there.
    form.mFullness = 0x100;
    EsBytes header = AdtsFrame(form, true);
    qvMediaInfo* info = nullptr;
    uint32_t length = 0, bitRate = 0;
    ASSERT_TRUE(AACParser_GetFrameInfo(header.data(), 7, 0, &length, &info, &bitRate));
    std::unique_ptr<qvMediaInfo> owned(info);
    // 371 * 8 * 44100 / 1024 = 127821.09, truncated.
    EXPECT_EQ(bitRate, 127821u);  // 371 bytes at 44100 Hz, one block
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 127821u);

    form.mBlocks = 3;
    header = AdtsFrame(form, true);
    // The record is optional: with NULL in its place the length and rate are still worked out.
    ASSERT_TRUE(AACParser_GetFrameInfo(header.data(), 7, 0, &length, nullptr, &bitRate));
    EXPECT_EQ(bitRate, FrameBitRate(371, 44100, 3));

    // The 7 header bytes must lie in the buffer: 6 do not do.
    EsBytes shifted = {0, 0};
    // The header now starts at offset 2 and ends at 9, so a size of 9 holds it and 8 does not.
    // Offset 10 lies past the end, where an unsigned 9 - 10 would wrap to a huge remainder if it
    // were not caught.
    Append(shifted, header);
    EXPECT_TRUE(AACParser_GetFrameInfo(shifted.data(), 9, 2, &length, nullptr, &bitRate));
    EXPECT_FALSE(AACParser_GetFrameInfo(shifted.data(), 8, 2, &length, nullptr, &bitRate));
    EXPECT_FALSE(AACParser_GetFrameInfo(shifted.data(), 9, 10, &length, nullptr, &bitRate));
}

TEST(AACParser, ProfilesByRateAndChannels) {
    struct Case {
        const char* mName;
        uint32_t mProfile, mIndex, mChannels, mLength;
        const char* mDLNA;
    };
    // At 32000 Hz one 1024-sample frame lasts 32 ms: 1 byte per frame is 250 bit/s.
    const Case cases[] = {
        {"stereo 128 kbit/s", 1, 5, 2, 512, "DLNA.ORG_PN=AAC_ADTS_192"},
        {"stereo 192 kbit/s", 1, 5, 2, 768, "DLNA.ORG_PN=AAC_ADTS_192"},
        {"stereo 256 kbit/s", 1, 5, 2, 1024, "DLNA.ORG_PN=AAC_ADTS_320"},
        {"stereo 320 kbit/s", 1, 5, 2, 1280, "DLNA.ORG_PN=AAC_ADTS_320"},
        {"stereo 400 kbit/s", 1, 5, 2, 1600, "DLNA.ORG_PN=AAC_ADTS"},
        {"stereo 600 kbit/s", 1, 5, 2, 2400, ""},
        {"5.1 384 kbit/s", 1, 5, 6, 1536, "DLNA.ORG_PN=AAC_MULT5_ADTS"},
        {"5.1 1.5 Mbit/s", 1, 5, 6, 6000, ""},
        {"8 channels", 1, 5, 7, 1536, ""},
        {"Main like LC", 0, 5, 2, 512, "DLNA.ORG_PN=AAC_ADTS_192"},
        {"SSR", 2, 5, 2, 512, ""},
        {"LTP", 3, 5, 2, 512, ""},
        {"48 kHz", 1, 3, 2, 512, "DLNA.ORG_PN=AAC_ADTS_192"},
        {"64 kHz", 1, 2, 2, 512, ""},
    };
    // The profile depends on the computed rate as well as on the fields: 1024 bytes at 32000 Hz
    // are 256000 bit/s and need the 320 profile, while 512 bytes at 48000 Hz are 192000 and just
    // fit the 192 one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        AdtsForm form;
        form.mProfile = c.mProfile;
        form.mSamplingIndex = c.mIndex;
        form.mChannels = c.mChannels;
        form.mFrameLength = c.mLength;
        form.mFullness = 0x200;
        auto info = ParseAac(Frames(form, 20));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/vnd.dlna.adts");
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
        // A stream outside every profile is still a valid record with its MIME type and class;
        // only the profile string is empty.
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mDLNA);
    }
}

TEST(AACParser, AverageDurationAndPeak) {
    // 128000 bit/s exactly: 512-byte frames at 32000 Hz. 1,000,000 bytes
    // give 1000000 / 16000 = 62 s; the walk only reads the first 64 KiB.
    AdtsForm form;
    form.mSamplingIndex = 5;
    form.mFrameLength = 512;
    form.mFullness = 0x200;
    EsBytes file = Frames(form, 1000000 / 512);
    // 1953 whole frames make 999936 bytes; 64 zero bytes fill the file up to the exact size the
    // duration is worked out from.
    file.resize(1000000, 0);
    auto info = ParseAac(file);
    ASSERT_NE(info, nullptr);
    // 62.5 seconds, cut to whole seconds.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 62u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), 128000u);

    // Variable-rate frames of 400 and 600 bytes: "ar" is the average, "ma"
    // the largest frame's rate.
    EsBytes vbr;
    // Five frames of each length average 500 bytes, and at 250 bit/s per byte that is 125000; the
    // largest, 600 bytes, gives 150000. All ten last 0.32 seconds, so the duration is stored as 0,
    // and the default of 99 shows that it was stored.
    for (int i = 0; i < 10; ++i) {
        AdtsForm frame = form;
        frame.mFullness = 0x7FF;
        frame.mFrameLength = i % 2 ? 600 : 400;
        Append(vbr, AdtsFrame(frame));
    }
    info = ParseAac(vbr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 125000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), 150000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
}

TEST(AACParser, AFalseFrameDiscardsTheRunBeforeIt) {
    // A run with a 900-byte frame, a frame with channel configuration 0, then
    // a VBR run of 400-byte frames to the end: the peak is the last run's.
    AdtsForm form;
    form.mSamplingIndex = 5;
    form.mFrameLength = 900;
    EsBytes file = AdtsFrame(form);
    AdtsForm bad = form;
    // Only the channel field makes this frame false. Its length is right, so the next good header
    // lies just where it points.
    bad.mChannels = 0;
    bad.mFrameLength = 400;
    Append(file, AdtsFrame(bad));
    form.mFrameLength = 400;
    Append(file, Frames(form, 5));
    auto info = ParseAac(file);
    ASSERT_NE(info, nullptr);
    // 400 bytes are 100000 bit/s. Had the 900-byte frame been kept, the peak would be 225000 and
    // the average would rise too.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), 100000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 100000u);
}

// The header sits at 4990 in 5000 bytes and claims 2000, so its frame would end at 6990.
EsBytes LoneHeader() {
    EsBytes bytes(5000, 0);
    AdtsForm form;
    form.mFrameLength = 2000;
    EsBytes header = AdtsFrame(form, true);
    std::copy(header.begin(), header.end(), bytes.begin() + 4990);
    return bytes;
}

TEST(AACParser, RefusedBuffers) {
    AdtsForm zeroChannels;
    zeroChannels.mChannels = 0;
    AdtsForm lc;
    // Three complete frames come first, then a bare header claiming 5000 bytes. The complete
    // frames are enough for a record, which is what sets this case apart from the lone header.
    EsBytes lastTooLong = Frames(lc, 3);
    AdtsForm longFrame = lc;
    longFrame.mFrameLength = 5000;
    Append(lastTooLong, AdtsFrame(longFrame, true));
    struct Case {
        const char* mName;
        EsBytes mBytes;
        bool mfRecord;
    };
    // The first case holds a header that AACParser_GetFrameInfo accepts by itself; the file parser
    // wants more than that.
    const Case cases[] = {
        {"7 bytes", EsBytes(AdtsFrame(lc, true)), false},
        {"no sync", EsBytes(5000, 0x11), false},
        {"only false frames", Frames(zeroChannels, 100), false},
        {"a last frame longer than what remains", lastTooLong, true},
        {"one frame", AdtsFrame(lc), true},
        // A lone header whose frame would run past the end proves nothing.
        {"a lone header near the end", LoneHeader(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParseAac(c.mBytes) != nullptr, c.mfRecord);
    }
}

TEST(AACParser, ProbeAnswersNoOnlyForAWholeFileItWouldRefuse) {
    AdtsForm lc;
    EsBytes good = Frames(lc, 3);
    // 0x11 repeated never forms a sync. The same bytes are then probed with three file sizes:
    // equal to the head gives No, larger gives Beyond, and 0 rules nothing out and gives Maybe.
    EsBytes noise(1000, 0x11);
    EXPECT_EQ(AACParser::Probe(qvByteCursor(good.data(), good.size()), good.size()),
              kqvProbe_Maybe);
    EXPECT_EQ(AACParser::Probe(qvByteCursor(noise.data(), noise.size()), noise.size()),
              kqvProbe_No);
    // The rest of a longer file may still hold frames: the deep head decides.
    EXPECT_EQ(AACParser::Probe(qvByteCursor(noise.data(), noise.size()), 100000), kqvProbe_Beyond);
    EXPECT_EQ(AACParser::Probe(qvByteCursor(noise.data(), noise.size()), 0), kqvProbe_Maybe);
    // PCM samples hold sync patterns; WAV is no ADTS.
    EXPECT_EQ(ParseAac(ReadDataFile("wav/pcm16_stereo_44100.wav")), nullptr);
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("aac"), "AAC");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension(".ADTS"), "AAC");
}

// Expected values from ffprobe on the fixtures (tests/data/aac/make.sh).
struct RealAdts {
    const char* mFile;
    uint32_t mRate, mChannels, mBitRate;
    const char* mDLNA;
};
// The bit rates are file size over duration, while the parser averages frames, so the test allows
// 5 percent either way: 129407 / 20 is 6470.
const RealAdts kRealAdts[] = {
    {"ff_lc_stereo_44100.aac", 44100, 2, 129407, "DLNA.ORG_PN=AAC_ADTS_192"},
    {"ff_lc_mono_22050.aac", 22050, 1, 49183, "DLNA.ORG_PN=AAC_ADTS_192"},
    {"ff_lc_51_48000.aac", 48000, 6, 379273, "DLNA.ORG_PN=AAC_MULT5_ADTS"},
    {"vo_lc_stereo_32000.aac", 32000, 2, 65750, "DLNA.ORG_PN=AAC_ADTS_192"},
};

TEST(AACParser, RealFiles) {
    for (const RealAdts& c : kRealAdts) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("aac/") + c.mFile);
        ASSERT_FALSE(file.empty());
        auto info = ParseAac(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AAC_LC");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioFormatTag, 0), 2u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        // The average over frames against ffprobe's size over duration.
        EXPECT_NEAR(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate, c.mBitRate / 20);
        // The fixtures last less than a second, so 0 is the stored value and 99 would mean that
        // none was stored.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mDLNA);

        // The stream parser takes the same first header from the same bytes.
        EltOutcome stream = FeedPackets<AACADTSEltStreamParser>(file, 184);
        EXPECT_EQ(stream.mStatus, 0);
        ASSERT_NE(stream.mInfo, nullptr);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(stream.mInfo->GetCString(kqvInfo_AudioCodec), "AAC_LC");
    }
}

TEST(AACParser, EveryPrefixOfTheRealFiles) {
    for (const RealAdts& c : kRealAdts) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("aac/") + c.mFile);
        // Every size up to 64 is tried, where a cut falls in or near the first header; after that
        // steps of 97 keep the run short.
        for (size_t size = 0; size < file.size(); size += size < 64 ? 1 : 97) {
            EsBytes prefix(file.begin(), file.begin() + size);
            auto info = ParseAac(prefix);
            // A short prefix may be refused. What must not happen is a record with wrong values;
            // the bit rate is not compared, as the average changes with the number of frames
            // present.
            if (!info) continue;
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        }
    }
}

TEST(AACADTSEltStreamParser, FirstValidHeaderAtEveryPacketCut) {
    // Noise with a lone sync byte pair, a header with sampling index 15, then
    // a VBR-marked 48 kHz mono header.
    EsBytes stream = {0x00, 0xFF, 0xF1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // The noise pair 0xFF 0xF1 passes as a sync with layer 0, but the bytes after it give channel
    // configuration 0. This header fails on its sampling index instead, so the parser has to go on
    // after two different kinds of refusal.
    AdtsForm bad;
    bad.mSamplingIndex = 15;
    Append(stream, AdtsFrame(bad));
    AdtsForm good;
    good.mSamplingIndex = 3;
    good.mChannels = 1;
    good.mProfile = 3;
    Append(stream, AdtsFrame(good));
    // Each cut splits the stream in another place, at times inside the good header, which must
    // then be put together from two packets.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<AACADTSEltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 1u);
        EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "AAC_LTP");
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioFormatTag, 0), 4u);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
    }
    // Without a valid header the parser keeps asking for bytes.
    EltOutcome none = FeedPackets<AACADTSEltStreamParser>(EsBytes(3000, 0xFF), 7);
    // Two 0xFF bytes do match the 12-bit sync, but their layer bits are not 0, so every position
    // is refused. The status stays at 1 and the record holds no rate.
    EXPECT_EQ(none.mStatus, 1);
    EXPECT_EQ(none.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 0u);
}

}  // namespace
