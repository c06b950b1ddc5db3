/*
 * Checks how AC-3 and E-AC-3 headers become media records, from the bare header function up to
 * whole buffers and packet streams. The header tests build frames from field values and call
 * ParseAC3PacketHeader just past the two sync bytes. The AC3Parser tests hand over a whole buffer,
 * in which the first acceptable header decides; the AC3EltStreamParser tests feed such bytes in
 * pieces, so the search has to survive packet borders. A stream status of 0 means finished, 1
 * means more data is wanted and 2 means the data was refused. The last test runs AC-3, DTS, ADTS
 * and LATM stream parsers with no record to fill.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACLATMEltStreamParser.h"
#include "audio/ac3/AC3EltStreamParser.h"
#include "audio/ac3/AC3Header.h"
#include "audio/ac3/AC3Parser.h"
#include "audio/dts/DTSEltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/ParseHelpers.h"

namespace {

// Builds a fresh parser for each buffer, so no state carries over between cases. The caller owns
// the result, which is null when no header was accepted.
std::unique_ptr<qvMediaInfo> ParseAc3(const EsBytes& aBytes) {
    AC3Parser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

TEST(AC3Header, FrameSizes) {
    struct Case {
        uint32_t mCode, mRate;
        uint16_t mSize;
    };
    // An AC-3 frame holds 1536 samples, which ties its size to the bit rate. At 48 kHz that is 32
    // ms, so code 0 (32 kbit/s) takes 32000 * 0.032 / 8 = 128 bytes; at 32 kHz it is 48 ms and 192
    // bytes. At 44.1 kHz the exact size is 139.3 bytes, not a whole number of 16-bit words, so the
    // even code gives 138 and the odd one 140.
    const Case cases[] = {
        {0, 0, 128},
        {1, 0, 128},
        {0, 1, 138},
        {1, 1, 140},
        {0, 2, 192},
        {37, 0, 2560},
        {37, 1, 2788},
        {37, 2, 3840},
        {28, 0, 1536},
        {38, 0, 0},
        // Codes A/52 leaves undefined: no frame, even at 44.1 kHz with an odd code.
        {39, 1, 0},
        {51, 1, 0},
        {52, 0, 768},
        {53, 1, 0},
        {54, 0, 0},
        {0, 3, 0},
        {0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mCode << ", " << c.mRate);
        EXPECT_EQ(GetFrameSize(c.mCode, c.mRate), c.mSize);
    }
}

TEST(AC3Header, Fields) {
    struct Case {
        const char* mName;
        Ac3Form mForm;
        uint16_t mSize;
        uint32_t mRate, mBitRate, mChannels;
    };
    // The form lists fscod, frmsizecod, bsid, acmod and the LFE flag. Channels are the acmod count
    // plus the LFE: acmod 7 gives 5 + 1 = 6, acmod 3 gives 3 + 1 = 4, and acmod 0 is dual mono
    // with 2. Code 52 is row 52 / 2 = 26, which has a frame size but no bit rate, so it is
    // accepted with 0.
    const Case cases[] = {
        {"5.1 at 384 kbit/s", {0, 28, 8, 7, 1}, 1536, 48000, 384000, 6},
        {"44.1 kHz, 32 kbit/s", {1, 1, 8, 2, 0}, 140, 44100, 32000, 2},
        {"mono", {0, 8, 8, 1, 0}, 256, 48000, 64000, 1},
        {"dual mono", {2, 20, 6, 0, 0}, 1152, 32000, 192000, 2},
        {"3/0 with LFE", {0, 22, 8, 3, 1}, 896, 48000, 224000, 4},
        {"2/2", {0, 34, 0, 6, 0}, 2304, 48000, 576000, 4},
        {"row 26: no bit rate", {0, 52, 8, 2, 0}, 768, 48000, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes frame = Ac3Frame(c.mForm);
        qvMediaInfo info;
        // The pointer skips the sync word 0x0B77, yet the returned size counts the whole frame
        // with its sync.
        EXPECT_EQ(ParseAC3PacketHeader(frame.data() + 2, &info), c.mSize);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "AC3");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info.GetCString(kqvInfo_MimeType), "audio/vnd.dolby.dd-raw");
    }
}

TEST(AC3Header, EnhancedAC3) {
    struct Case {
        const char* mName;
        Eac3Form mForm;
        uint16_t mSize;
        uint32_t mRate, mChannels;
    };
    // Here the header states the size itself, in 16-bit words minus one: 767 gives (767 + 1) * 2 =
    // 1536 bytes and 99 gives 200. The third value is the rate code. When it is 3, the fourth is
    // read as fscod2 and picks a half rate: 0 for 24 kHz, 2 for 16 kHz. The last value is bsid,
    // and 11 is taken as E-AC-3 just as 16 is.
    const Case cases[] = {
        {"5.1 48 kHz", {0, 767, 0, 3, 7, 1, 16}, 1536, 48000, 6},
        {"stereo 44.1 kHz", {0, 255, 1, 3, 2, 0, 16}, 512, 44100, 2},
        {"24 kHz through fscod2", {0, 383, 3, 0, 2, 0, 16}, 768, 24000, 2},
        {"16 kHz through fscod2", {0, 383, 3, 2, 1, 1, 16}, 768, 16000, 2},
        {"bsid 11", {0, 99, 2, 3, 3, 0, 11}, 200, 32000, 3},
        {"dependent substream", {1, 99, 0, 3, 0, 0, 16}, 200, 48000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EsBytes frame = Eac3Frame(c.mForm, false);
        qvMediaInfo info;
        EXPECT_EQ(ParseAC3PacketHeader(frame.data() + 2, &info), c.mSize);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), "AC3+");
        // An E-AC-3 header has no bit rate field; 0xFFFFFFFF stands for a rate without a fixed
        // value.
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), 0xFFFFFFFFu);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetCString(kqvInfo_MimeType), "audio/vnd.dolby.dd-raw");
    }
}

TEST(AC3Header, NotAHeader) {
    struct Case {
        const char* mName;
        EsBytes mFrame;
    };
    // bsid tells the two syntaxes apart. AC-3 is accepted above with 8 and less, E-AC-3 with 11
    // and 16, so 9, 10, 17 and 31 must fit neither.
    const Case cases[] = {
        {"fscod 3", Ac3Frame({3, 28, 8, 7, 1})},
        {"frmsizecod 38", Ac3Frame({0, 38, 8, 7, 1})},
        {"bsid 9", Ac3Frame({0, 28, 9, 7, 1})},
        {"bsid 10", Ac3Frame({0, 28, 10, 7, 1})},
        {"bsid 17", Ac3Frame({0, 28, 17, 7, 1})},
        {"bsid 31", Ac3Frame({0, 28, 31, 7, 1})},
        {"E-AC-3 fscod2 3", Eac3Frame({0, 767, 3, 3, 7, 1, 16}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info;
        EXPECT_EQ(ParseAC3PacketHeader(c.mFrame.data() + 2, &info), 0);
        // Refusal has to come before the first write, or a search that moves on after a false sync
        // could leave values of the refused header in the record.
        EXPECT_TRUE(info.GetEntries().empty());
    }
}

TEST(AC3Parser, FirstAcceptedHeaderGivesTheRecord) {
    // Junk, a sync with reserved fscod, a sync with bsid 20, then a 5.1 frame.
    EsBytes file = {0x00, 0x0B, 0x00, 0x0B};
    // The refused headers are 7 bytes each, so the good sync is at offset 4 + 7 + 7 = 18. Both
    // declare size code 28, and a search that skipped 1536 bytes after a refusal would jump over
    // it; it has to go on from just behind the false sync.
    Append(file, Ac3Frame({3, 28, 8, 7, 1}));
    Append(file, Ac3Frame({0, 28, 20, 7, 1}));
    Append(file, Ac3Frame({0, 28, 8, 7, 1}, 1536));
    auto info = ParseAc3(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 384000u);
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=AC3");
    // Read itself leaves the class and profile to AdjustDLNAInfo.
    AC3Parser parser(nullptr);
    std::unique_ptr<qvMediaInfo> read(parser.Read(file.data(), file.size(), nullptr, 0, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCString(kqvInfo_DLNA), "");
    EXPECT_EQ(parser.GetDLNAInfo(), "audio/vnd.dolby.dd-raw:DLNA.ORG_PN=AC3");
    // A record with another MIME type than the parser's own is left to others, which the false
    // result tells the caller.
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "audio/ac3");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
}

TEST(AC3Parser, RefusedBuffers) {
    // With two bytes in front the buffer is 2 + 7 - 1 = 8 bytes long, more than the 7 a complete
    // header needs. A check of the total size alone would pass it, so the bytes left after the
    // sync must be checked too.
    EsBytes cut = {0x00, 0x00};
    Append(cut, Ac3Frame({0, 28, 8, 7, 1}));
    cut.resize(cut.size() - 1);  // the sync and 4 header bytes
    EsBytes sixBytes = Ac3Frame({0, 28, 8, 7, 1});
    sixBytes.resize(6);
    struct Case {
        const char* mName;
        EsBytes mBytes;
    };
    // The buffer of 0x0B bytes matches the first sync byte at each position but never the second,
    // so the scan has to run to the end and stop there.
    const Case cases[] = {
        {"6 bytes", sixBytes},
        {"a header cut by the end", cut},
        {"only reserved headers", Ac3Frame({3, 28, 8, 7, 1}, 600)},
        {"sync at the very end", EsBytes({0, 0, 0, 0, 0, 0, 0x0B, 0x77})},
        {"no sync", EsBytes(4000, 0x0B)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParseAc3(c.mBytes), nullptr);
    }
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("ac3"), "AC3");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("ec3"), "AC3");
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("eac3"), "AC3");
    EsBytes none(100, 0);
    // The second argument is the size of the whole file. A hundred zero bytes that are the entire
    // file settle it as No; the same bytes out of 50000 leave the rest unseen, which is Beyond.
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(none.data(), none.size()), none.size()), kqvProbe_No);
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(none.data(), none.size()), 50000), kqvProbe_Beyond);
    EsBytes deep(70000, 0);  // past the parser's 64 KiB scan: judged whole
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(deep.data(), deep.size()), deep.size()), kqvProbe_No);
    EsBytes one = Ac3Frame({0, 28, 8, 7, 1}, 1536);
    EXPECT_EQ(AC3Parser::Probe(qvByteCursor(one.data(), one.size()), one.size()), kqvProbe_Maybe);
}

// Expected values from ffprobe on the fixtures (tests/data/ac3/make.sh).
struct RealAc3 {
    const char* mFile;
    const char* mCodec;
    uint32_t mRate, mChannels, mBitRate;
};
// Used by both real-file tests. The E-AC-3 rows expect the 0xFFFFFFFF mark instead of a figure, as
// their headers give no bit rate.
const RealAc3 kRealAc3[] = {
    {"ff_20_48000.ac3", "AC3", 48000, 2, 192000},
    {"ff_20_44100.ac3", "AC3", 44100, 2, 96000},
    {"ff_51_48000.ac3", "AC3", 48000, 6, 448000},
    {"gst_10_32000.ac3", "AC3", 32000, 1, 64000},
    {"ff_20_48000.ec3", "AC3+", 48000, 2, 0xFFFFFFFFu},
    {"ff_51_48000.ec3", "AC3+", 48000, 6, 0xFFFFFFFFu},
    {"gst_20_44100.ec3", "AC3+", 44100, 2, 0xFFFFFFFFu},
};

TEST(AC3Parser, RealFiles) {
    for (const RealAc3& c : kRealAc3) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("ac3/") + c.mFile);
        ASSERT_FALSE(file.empty());
        auto info = ParseAc3(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=AC3");

        // The same file must give the same values when it arrives in pieces. 184 bytes is the
        // payload of a transport stream packet without an adaptation field.
        EltOutcome stream = FeedPackets<AC3EltStreamParser>(file, 184);
        EXPECT_EQ(stream.mStatus, 0);
        ASSERT_NE(stream.mInfo, nullptr);
        EXPECT_EQ(stream.mInfo->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(stream.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
    }
}

TEST(AC3Parser, EveryPrefixOfTheRealFiles) {
    for (const RealAc3& c : kRealAc3) {
        SCOPED_TRACE(c.mFile);
        EsBytes file = ReadDataFile(std::string("ac3/") + c.mFile);
        // Steps by one byte up to 64, where the header ends and short-buffer checks matter, then
        // by 61 to keep the run short.
        for (size_t size = 0; size < file.size(); size += size < 64 ? 1 : 61) {
            auto info = ParseAc3(EsBytes(file.begin(), file.begin() + size));
            if (!info) {
                // Sync plus header take 7 bytes, so from that length on a missing record is an
                // error.
                EXPECT_LT(size, 7u);
                continue;
            }
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        }
    }
}

TEST(AC3EltStreamParser, FirstHeaderAtEveryPacketCut) {
    EsBytes stream = {0x0B, 0x00, 0x77, 0x0B};
    Append(stream, Ac3Frame({3, 28, 8, 7, 1}));  // reserved rate: searched past
    Append(stream, Ac3Frame({1, 1, 8, 2, 0}, 140));
    // The stream is 4 + 7 + 140 = 151 bytes. The cuts run from 0 to 151 inclusive, so a sync or
    // header is split at each of its bytes, and at both ends one piece is empty.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EltOutcome outcome = FeedCuts<AC3EltStreamParser>(stream, {cut});
        EXPECT_EQ(outcome.mStatus, 0);
        ASSERT_NE(outcome.mInfo, nullptr);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
        EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioBitRate, 0), 32000u);
    }
    // An E-AC-3 stream finishes too.
    EsBytes enhanced = Eac3Frame({0, 767, 0, 3, 7, 1, 16});
    // With one-byte packets no header field is ever whole in a single call, so the parser has to
    // collect the header across calls.
    EltOutcome outcome = FeedPackets<AC3EltStreamParser>(enhanced, 1);
    EXPECT_EQ(outcome.mStatus, 0);
    EXPECT_EQ(outcome.mInfo->GetCString(kqvInfo_AudioCodec), "AC3+");
    EXPECT_EQ(outcome.mInfo->GetUInt32(kqvInfo_AudioChannelCount, 0), 6u);
    // Without a header it keeps asking.
    EXPECT_EQ(FeedWhole<AC3EltStreamParser>(EsBytes(500, 0x77)).mStatus, 1);
}

TEST(AC3EltStreamParser, AtscDescriptor) {
    struct Case {
        const char* mName;
        EsBytes mBody;
        uint32_t mRate, mBitRate, mEstimated, mMax, mChannels;
        bool mfWritten;
    };
    // Byte 0 is the rate code (3 bits) and bsid (5), byte 1 the bit rate code (6) and surround
    // mode (2), byte 2 bsmod (3), num_channels (4) and the full service flag (1). 0x3C gives code
    // 15, 448 kbit/s. 0xA8 gives 101010b: the top bit marks a limit and 01010b = 10 is 192 kbit/s.
    // 0x1B gives num_channels 1101b; with the top bit set the count is the low three bits plus
    // one, 5 + 1 = 6.
    const Case cases[] = {
        {"448 kbit/s 5.1", {0x08, 0x3C, 0x1B}, 48000, 448000, 448000, 0, 6, true},
        // num_channels 1000b: one channel; 0010b: the acmod 2 count.
        {"num_channels 1000b", {0x08, 0x3C, 0x11}, 48000, 448000, 448000, 0, 1, true},
        {"num_channels 0010b", {0x08, 0x3C, 0x05}, 48000, 448000, 448000, 0, 2, true},
        {"num_channels 1111b", {0x08, 0x3C, 0x1F}, 48000, 448000, 448000, 0, 8, true},
        // Bit rate as an upper limit, 44.1 kHz.
        {"variable, 192 kbit/s limit", {0x28, 0xA8, 0x1B}, 44100, 0xFFFFFFFFu, 0, 192000, 6, true},
        // Sample rate code 4 names a set of rates; bit rate code 19 is reserved.
        {"rate set, reserved bit rate", {0x88, 0x4C, 0x1B}, 0, 0, 0, 0, 6, true},
        {"not a full service", {0x08, 0x3C, 0x1A}, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info;
        // True means the descriptor was understood, not that something was written: the case that
        // is not a full service also returns true and leaves the record empty.
        EXPECT_TRUE(AC3EltStreamParser::HandleTSDescriptorATSC(c.mBody.data(), 3, &info));
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), c.mEstimated);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioMaxBitRate, 0), c.mMax);
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info.GetCString(kqvInfo_AudioCodec), c.mfWritten ? "AC3" : "");
        EXPECT_EQ(info.GetUInt32(kqvInfo_AudioTrackCount, 0), c.mfWritten ? 1u : 0u);
    }
    qvMediaInfo info;
    const uint8_t body[] = {0x08, 0x3C};
    EXPECT_FALSE(AC3EltStreamParser::HandleTSDescriptorATSC(body, 2, &info));
    EXPECT_EQ(AC3_Channels[0], 2);
    EXPECT_STREQ(AC3_ChannelPositions[7], "Front: L C R, Rear: L R");
    EXPECT_STREQ(AC3_Mode[7], "voice over (VO)");
    EXPECT_STREQ(AC3_Surround[2], "(Surround)");
}

}  // namespace

namespace {

// Candidates for a stream whose kind is not known yet are built with no
// stream info and no record: they must still tell their format.
template <typename T>
int StatusWithoutRecord(const EsBytes& aStream) {
    T parser(nullptr, nullptr);
    int status = parser.Open();
    if (status == 1) status = parser.AddPacket(aStream.data(), aStream.size(), false);
    EXPECT_EQ(parser.Close(), nullptr);
    return status;
}

TEST(EltStreamCandidates, DecideWithoutARecord) {
    EsBytes ac3 = Ac3Frame({0, 28, 8, 7, 1}, 1536);
    EXPECT_EQ(StatusWithoutRecord<AC3EltStreamParser>(ac3), 0);
    // FSIZE holds the frame size minus one, so 255 makes a 256-byte frame. Two are fed because a
    // core frame is complete for the parser once the sync word after it has been seen.
    DtsCoreForm core;
    core.mFsize = 255;
    EsBytes dts = DtsCoreFrame(core);
    Append(dts, DtsCoreFrame(core));
    EXPECT_EQ(StatusWithoutRecord<DTSEltStreamParser>(dts), 0);
    // The AC-3 frame does not begin with a DTS sync word, so the DTS candidate must drop out with
    // 2 instead of asking for more.
    EXPECT_EQ(StatusWithoutRecord<DTSEltStreamParser>(ac3), 2);
    EXPECT_EQ(StatusWithoutRecord<AACADTSEltStreamParser>(AdtsFrame(AdtsForm())), 0);
    LatmConfig lc;
    EsBytes latm = LoasFrame(LatmElement(lc));
    Append(latm, LoasFrame(LatmElement(lc)));
    EXPECT_EQ(StatusWithoutRecord<AACLATMEltStreamParser>(latm), 0);
}

}  // namespace
