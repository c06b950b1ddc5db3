/*
 * Checks the reading of DTS core frames and DTS-HD extension substreams, first through the header
 * functions and then through DTSEltStreamParser. The header functions take a pointer just past the
 * 4-byte sync word and return how many bytes are still to come, which the stream parser needs to
 * reach the next sync word. That sync word is what finishes a stream, so a stream meant to succeed
 * carries something after its first frame or substream. The stream tests cut the same bytes at
 * many places to show that the result does not depend on packet borders. Status 0 is done, 1 asks
 * for more and 2 is failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/dts/DTSEltStreamParser.h"
#include "audio/dts/DTSHeader.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Sync words that open a component inside a substream asset. The parser uses them to choose how
// the component is read.
constexpr uint32_t kXLL = 0x41A29547;
constexpr uint32_t kX96 = 0x1D95F262;
constexpr uint32_t kLBR = 0x0A801921;

TEST(DTSHeader, CoreFields) {
    struct Case {
        const char* mName;
        DtsCoreForm mForm;
        uint32_t mPayload;
        uint32_t mChannels, mRate, mBitRate, mBits;
    };
    // The return value is what is left after the sync word and 11 header bytes. The frame size is
    // FSIZE + 1, rounded up to a multiple of 4: 2012 gives 2013, then 2016, and 2016 - 15 = 2001.
    // FSIZE 95 gives 96 - 15 = 81, and 96 gives 97, then 100 - 15 = 85.
    DtsCoreForm base;  // AMODE 9, LFF 1, SFREQ 13, RATE 15, PCMR 0, FSIZE 2012
    // Works on a copy of the base form, so a change made for one case does not reach the others.
    auto with = [&](auto aChange) {
        DtsCoreForm form = base;
        aChange(form);
        return form;
    };
    // LFF 1 and 2 each add one channel to the 5 of AMODE 9, while 3 adds none. An extension counts
    // only when its flag is set: id 0 (XCh) then adds a channel and id 2 (X96) doubles 48000 to
    // 96000. AMODE 16 is beyond the standard's fixed layouts, and with LFF 1 still set the count
    // comes to 1.
    const Case cases[] = {
        {"5.1 at 48 kHz", base, 2001, 6, 48000, 768000, 16},
        {"XCh", with([](DtsCoreForm& s) { s.mExtAudio = 1; }), 2001, 7, 48000, 768000, 16},
        {"X96", with([](DtsCoreForm& s) { s.mExtAudio = 1, s.mExtAudioId = 2; }), 2001, 6, 96000,
         768000, 16},
        {"extension id without the flag", with([](DtsCoreForm& s) { s.mExtAudioId = 2; }), 2001, 6,
         48000, 768000, 16},
        {"LFF 2", with([](DtsCoreForm& s) { s.mLff = 2; }), 2001, 6, 48000, 768000, 16},
        {"LFF 3", with([](DtsCoreForm& s) { s.mLff = 3; }), 2001, 5, 48000, 768000, 16},
        {"AMODE 16", with([](DtsCoreForm& s) { s.mAmode = 16; }), 2001, 1, 48000, 768000, 16},
        {"24 bits with a header CRC", with([](DtsCoreForm& s) { s.mPcmr = 5, s.mCpf = 1; }), 2001,
         6, 48000, 768000, 24},
        {"1536 kbit/s at 44.1 kHz", with([](DtsCoreForm& s) { s.mRate = 24, s.mSfreq = 8; }), 2001,
         6, 44100, 1536000, 16},
        {"reserved rate code", with([](DtsCoreForm& s) { s.mRate = 25; }), 2001, 6, 48000, 0, 16},
        {"smallest frame", with([](DtsCoreForm& s) { s.mFsize = 95; }), 81, 6, 48000, 768000, 16},
        {"frame size rounded up", with([](DtsCoreForm& s) { s.mFsize = 96; }), 85, 6, 48000, 768000,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes frame = DtsCoreFrame(c.mForm, true);
        qvMediaInfo info;
        EXPECT_EQ(ParseDTSCorePacketHeader(frame.data() + 4, &info), c.mPayload);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "DTS");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        // The default is 1 here so that the 0 expected for the reserved rate code must really be
        // stored in the record and cannot come from a missing key.
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 1), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioMaxBitRate, 1), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioEstimatedBitRate, 1), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
    }
    // Invalid headers write nothing.
    for (DtsCoreForm form : {with([](DtsCoreForm& s) { s.mFixedBit = 1; }),
                             with([](DtsCoreForm& s) { s.mFsize = 94; }),
                             with([](DtsCoreForm& s) { s.mFsize = 0; })}) {
        EsBytes frame = DtsCoreFrame(form, true);
        qvMediaInfo info;
        EXPECT_EQ(ParseDTSCorePacketHeader(frame.data() + 4, &info), 0u);
        EXPECT_TRUE(info.GetEntries().empty());
    }
}

// A substream with one asset that holds an XLL component, given here a header size of 16 and a
// total size set by the caller. The other fields keep the builder's defaults.
DtsSubstreamForm XllSubstream(size_t aComponentSize = 64) {
    DtsSubstreamForm form;
    form.mAssets[0].mData = DtsComponent(kXLL, 16, aComponentSize);
    return form;
}

TEST(DTSHeader, SubstreamHeader) {
    uint32_t headerSize = 0;
    EsBytes substream = DtsSubstream(XllSubstream(), &headerSize);
    qvMediaInfo info;
    // Starts at 99 so that the checks below prove the function writes the value on each call.
    uint32_t additional = 99, assets = 0;
    uint32_t size = static_cast<uint32_t>(substream.size());
    // Six bytes tell the header size only.
    uint32_t rest =
        ParseDTSExtendedPacketHeader(substream.data() + 4, 6, &info, additional, assets);
    EXPECT_EQ(rest, size - 4 - 6);
    EXPECT_EQ(additional, headerSize - 4 - 6);
    EXPECT_TRUE(info.GetEntries().empty());
    rest = ParseDTSExtendedPacketHeader(substream.data() + 4, headerSize - 4, &info, additional,
                                        assets);
    EXPECT_EQ(rest, size - headerSize);
    EXPECT_EQ(additional, 0u);
    EXPECT_EQ(assets, 1u);
    EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "DTSHD");
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), 8u);
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitsPerSample, 0), 24u);
    EXPECT_EQ(info.GetCString(kqvInfo_AudioLanguage), "eng");

    // A header of 24 bytes, sync word included: 14 more after the first 6.
    DtsSubstreamForm padded = XllSubstream();
    // Dropping the static fields shortens the header, which leaves room to pad it to exactly 24
    // bytes. The first build measures it, the second adds the difference.
    padded.mfStatic = false;
    DtsSubstream(padded, &headerSize);
    ASSERT_LE(headerSize, 24u);
    padded.mHeaderPadding = 24 - headerSize;
    substream = DtsSubstream(padded, &headerSize);
    ASSERT_EQ(headerSize, 24u);
    ParseDTSExtendedPacketHeader(substream.data() + 4, 6, &info, additional, assets);
    EXPECT_EQ(additional, 14u);

    // Two assets: the last descriptor's values stand. Without static fields
    // there are no descriptor values.
    DtsSubstreamForm two = XllSubstream();
    // Differs from the first asset in each value checked for change: rate code 13 is 96000 Hz
    // against 48000, and 2 channels stand against 8.
    DtsAsset second;
    second.mMaxSampleRate = 13;
    second.mChannels = 2;
    second.mBitResolution = 16;
    second.mLanguage = "";
    second.mData = DtsComponent(kLBR, 0, 32);
    two.mAssets.push_back(second);
    substream = DtsSubstream(two);
    qvMediaInfo twoInfo;
    ParseDTSExtendedPacketHeader(substream.data() + 4, static_cast<uint32_t>(substream.size() - 4),
                                 &twoInfo, additional, assets);
    EXPECT_EQ(assets, 2u);
    EXPECT_EQ(twoInfo.GetUInt32(kqvInfo_AudioSamplingRate, 0), 96000u);
    EXPECT_EQ(twoInfo.GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(twoInfo.GetCString(kqvInfo_AudioLanguage), "eng");

    DtsSubstreamForm plain = XllSubstream();
    plain.mfStatic = false;
    substream = DtsSubstream(plain);
    qvMediaInfo plainInfo;
    ParseDTSExtendedPacketHeader(substream.data() + 4, static_cast<uint32_t>(substream.size() - 4),
                                 &plainInfo, additional, assets);
    // The asset is still counted and the codec still named without static fields; the sampling
    // rate is left to the component behind the header.
    EXPECT_EQ(assets, 1u);
    EXPECT_EQ(plainInfo.GetCString(kqvInfo_AudioCodec), "DTSHD");
    EXPECT_EQ(plainInfo.GetUInt32(kqvInfo_AudioSamplingRate, 0), 0u);
}

TEST(DTSHeader, BrokenSubstreamSizes) {
    struct Case {
        const char* mName;
        uint32_t mHeaderField, mFrameField;
    };
    // The sync word and the first 6 bytes already make 10, so a header that claims 1 or 8 bytes
    // would give a negative remainder. In unsigned arithmetic that becomes a huge skip, which is
    // why these sizes need a result of their own.
    const Case cases[] = {
        {"header of 1 byte", 1, 0},
        {"header of 8 bytes", 8, 0},
        {"substream shorter than its header", 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        DtsSubstreamForm form = XllSubstream();
        form.mHeaderSizeField = c.mHeaderField;
        form.mFrameSizeField = c.mFrameField;
        EsBytes substream = DtsSubstream(form);
        qvMediaInfo info;
        uint32_t additional = 0, assets = 0;
        EXPECT_EQ(ParseDTSExtendedPacketHeader(substream.data() + 4, 6, &info, additional, assets),
                  kDTSExtendedFrameBroken);
        EXPECT_EQ(additional, 0u);
        EltOutcome outcome = FeedWhole<DTSEltStreamParser>(substream);
        EXPECT_EQ(outcome.mStatus, 2);
    }
    // Components too short for their header size send the walk past the data.
    const uint8_t one[] = {0x10};
    qvMediaInfo info;
    // The result is the distance to walk on, and one larger than the bytes given tells the caller
    // that the component does not fit: 2 for a 1-byte buffer.
    EXPECT_EQ(ParseDTSExtXLL(one, 1, &info), 2u);
    EXPECT_EQ(ParseDTSExtX96(one, 1, &info), 2u);
    EXPECT_TRUE(info.GetEntries().empty());
    const uint8_t x96[] = {0x40, 0x00};  // header of 17 bytes
    // The sync word was consumed before the call, so a 17-byte header leaves 17 - 4 = 13. That is
    // past the 2 bytes given, yet the rate has been written by then.
    EXPECT_EQ(ParseDTSExtX96(x96, 2, &info), 13u);
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), 96000u);
    const uint8_t xllShort[] = {0x00, 0x20};  // header of 3 bytes: shorter than the sync word
    // Here 3 - 4 would wrap below zero, so the header size comes back unreduced; 3 is still more
    // than the 2 bytes present.
    EXPECT_EQ(ParseDTSExtXLL(xllShort, 2, &info), 3u);
}

TEST(DTSEltStreamParser, CoreStreamsAtEveryPacketCut) {
    DtsCoreForm form;
    form.mFsize = 255;
    EsBytes stream = DtsCoreFrame(form);
    // The second frame has another AMODE, so values taken from it by mistake would show up as a
    // wrong channel count.
    DtsCoreForm second = form;
    second.mAmode = 2;
    Append(stream, DtsCoreFrame(second));
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<DTSEltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        // The first frame's values.
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    }
    // A header with FixedBit set: the next 4 bytes are read as a sync word.
    DtsCoreForm fixed = form;
    fixed.mFixedBit = 1;
    EsBytes restart = DtsCoreFrame(fixed, true);
    // The refused header has no payload after it, so this frame's sync word is exactly what the
    // parser reads next. The last header then supplies the sync word that completes the good
    // frame.
    Append(restart, DtsCoreFrame(form));
    Append(restart, DtsCoreFrame(form, true));
    EXPECT_EQ(FeedWhole<DTSEltStreamParser>(restart).mStatus, 0);
    EXPECT_EQ(FeedWhole<DTSEltStreamParser>(EsBytes(8, 0)).mStatus, 2);
    // No byte-wise resynchronisation: a stray byte between frames fails.
    EsBytes stray = DtsCoreFrame(form);
    stray.push_back(0);
    Append(stray, DtsCoreFrame(form));
    EXPECT_EQ(FeedWhole<DTSEltStreamParser>(stray).mStatus, 2);
}

TEST(DTSEltStreamParser, CoreWithSubstreamAtEveryPacketCut) {
    DtsCoreForm core;
    core.mFsize = 255;
    EsBytes stream = DtsCoreFrame(core);
    DtsSubstreamForm form = XllSubstream();
    // Makes the header longer than its fields need, so the component is found only if the stated
    // header size is followed.
    form.mHeaderPadding = 5;
    Append(stream, DtsSubstream(form));
    // A bare core header is enough here: its sync word ends the substream before it and finishes
    // the parse.
    Append(stream, DtsCoreFrame(core, true));
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<DTSEltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        const qvMediaInfo& info = *outcome.mInfo;
        // The substream's values replace those of the core, which alone would give DTS, 6 channels
        // and 16 bits.
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "DTSHD");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), 8u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitsPerSample, 0), 24u);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioLanguage), "eng");
        // XLL is lossless and has no constant rate, so the core's 768000 must not survive. The
        // default of 1 below shows that the zeros are stored and the keys not merely absent.
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioMaxBitRate, 1), 0u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioEstimatedBitRate, 1), 0u);
    }
}

TEST(DTSEltStreamParser, SubstreamsWithoutCore) {
    // An X96 component, then the next substream: done at the second one.
    DtsSubstreamForm form = XllSubstream();
    form.mAssets[0].mData = DtsComponent(kX96, 8, 40);
    EsBytes stream = DtsSubstream(form);
    Append(stream, DtsSubstream(form));
    // 13-byte packets split the headers and sync words at shifting places. The expected 96000
    // comes from the X96 component, not from the asset's 48000.
    EltOutcome outcome = FeedPackets<DTSEltStreamParser>(stream, 13);
    EXPECT_EQ(outcome.mStatus, 0);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 96000u);

    // A substream larger than the parser's buffer: the walk reads the first
    // 16384 bytes, the rest is skipped, and the next sync word is found.
    EsBytes big = DtsSubstream(XllSubstream(30000));
    ASSERT_GT(big.size(), 30000u);
    Append(big, DtsSubstream(XllSubstream()));
    outcome = FeedPackets<DTSEltStreamParser>(big, 184);
    EXPECT_EQ(outcome.mStatus, 0);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 8u);

    // An asset whose component runs past the substream fails.
    DtsSubstreamForm overrun = XllSubstream();
    // The component claims a 200-byte header but is 40 bytes long, so the walk would leave the
    // substream.
    overrun.mAssets[0].mData = DtsComponent(kXLL, 200, 40);
    EXPECT_EQ(FeedWhole<DTSEltStreamParser>(DtsSubstream(overrun)).mStatus, 2);
}

// Expected values from ffprobe (tests/data/dts/make.sh).
TEST(DTSEltStreamParser, RealCoreStreams) {
    struct Case {
        const char* mFile;
        uint32_t mChannels, mRate, mBitRate;
    };
    const Case cases[] = {
        {"ff_51_48000.dts", 6, 48000, 768000},
        {"ff_20_48000.dts", 2, 48000, 384000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("dts/") + c.mFile);
        ASSERT_FALSE(file.empty());
        // 184 bytes is a transport stream packet's payload, smaller than these frames, so each
        // frame spans several calls.
        EltOutcome outcome = FeedPackets<DTSEltStreamParser>(file, 184);
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "DTS");
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
        // Every prefix ends cleanly, still asking for data or done.
        for (size_t size = 0; size < file.size(); size += 37) {
            EltOutcome cut =
                FeedWhole<DTSEltStreamParser>(EsBytes(file.begin(), file.begin() + size));
            EXPECT_NE(cut.mStatus, 2);
        }
    }
}

}  // namespace
