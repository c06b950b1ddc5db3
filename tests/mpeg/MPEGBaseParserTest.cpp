// The two-phase driver through a toy multiplex: fixed 100-byte packets
//   'T', stream index, flags (1: PES start, 2: clock reference),
//   4-byte clock (45 kHz, big-endian), payload length n, n payload bytes.
// Its subclass cuts packets from the window as the transport and program
// stream parsers do, so the base's phases, feeding, merging, budgets and
// time-stamp arithmetic are tested apart from either container.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/ac3/AC3EltStreamParser.h"
#include "frame/qvInfoKeys.h"
#include "mpeg/MPEGBaseParser.h"
#include "mpeg/qvMPEGStreamCache.h"
#include "mpeg/qvPESHeader.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MediaStreamDoubles.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/PesBuilder.h"
#include "video/avc/AVCEltStreamParser.h"
#include "video/mpegv/MPEGVideoEltStreamParser.h"

namespace {

// A packet has 100 - 8 = 92 bytes of room for payload, so the length fits the header's single
// byte.
constexpr uint32 kToyPacket = 100;
constexpr uint32 kToyHeader = 8;
constexpr uint32 kToyPayload = kToyPacket - kToyHeader;
// Belongs to no stream, because stream numbers are indexes counted from 0. Packets marked with it
// are never fed to a parser.
constexpr uint8 kNoStream = 0xFF;
// kFlagLost makes PESHasLostPacket answer yes for the packet, as if packets before it were
// missing.
constexpr uint8 kFlagPES = 1, kFlagClock = 2, kFlagLost = 4;

// The payload may be at most kToyPayload bytes, since the packet is cut or padded to exactly 100.
// The 0xEE padding lies beyond the length byte and so is not taken as payload.
std::vector<uint8_t> ToyPacket(uint8_t aStream, uint8_t aFlags, uint32_t aClock,
                               const std::vector<uint8_t>& aPayload) {
    std::vector<uint8_t> p = {'T',
                              aStream,
                              aFlags,
                              static_cast<uint8_t>(aClock >> 24),
                              static_cast<uint8_t>(aClock >> 16),
                              static_cast<uint8_t>(aClock >> 8),
                              static_cast<uint8_t>(aClock),
                              static_cast<uint8_t>(aPayload.size())};
    p.insert(p.end(), aPayload.begin(), aPayload.end());
    p.resize(kToyPacket, 0xEE);
    return p;
}

// Builds a file in memory, packet after packet in the order of the calls. Every call adds whole
// packets, so packet n starts at byte n * 100.
struct ToyMux {
    std::vector<uint8_t> mBytes;
    void Add(uint8_t aStream, uint8_t aFlags, uint32_t aClock,
             const std::vector<uint8_t>& aPayload) {
        std::vector<uint8_t> p = ToyPacket(aStream, aFlags, aClock, aPayload);
        mBytes.insert(mBytes.end(), p.begin(), p.end());
    }
    void Clock(uint32_t aClock) { Add(kNoStream, kFlagClock, aClock, {}); }
    // Packets without stream, flags or payload. They only take up room, to push what follows to a
    // chosen distance: 300 of them are 30000 bytes.
    void Filler(size_t aCount) {
        for (size_t i = 0; i < aCount; ++i) Add(kNoStream, 0, 0, {});
    }
    // A PES packet of the stream, cut into toy packets; aPTS in 90 kHz (0: none).
    void Pes(uint8_t aStream, uint64_t aPTS, const std::vector<uint8_t>& aData) {
        PesBuilder b;
        // Zero stands for no time stamp, so a stamp of exactly 0 cannot be written this way.
        b.mfPTS = aPTS != 0;
        b.mPTS = aPTS;
        b.mPayload = aData;
        std::vector<uint8_t> pes = b.Build();
        for (size_t at = 0; at < pes.size(); at += kToyPayload) {
            size_t n = std::min<size_t>(kToyPayload, pes.size() - at);
            // Only the first piece holds the PES header and gets the flag. A PES packet of 200
            // bytes becomes pieces of 92, 92 and 16 bytes, the last two unflagged.
            Add(aStream, at == 0 ? kFlagPES : 0, 0,
                std::vector<uint8_t>(pes.begin() + at, pes.begin() + at + n));
        }
    }
};

using Creator = std::function<qvElementaryStreamParser*(qvElementaryStreamInfo*)>;

template <typename T>
Creator Make() {
    // Each parser gets a record of its own, so the keys reach the container's record only if the
    // base merges them.
    return [](qvElementaryStreamInfo* aInfo) { return new T(aInfo, new qvMediaInfo()); };
}

// A stream parser that writes fixed keys when it gets its first byte and
// finishes: an audio stream's record without an audio decoder.
class KeysEltStreamParser : public qvElementaryStreamParser {
  public:
    using Keys = std::vector<std::pair<std::string, std::string>>;
    KeysEltStreamParser(qvElementaryStreamInfo* aInfo, Keys aKeys)
        : qvElementaryStreamParser("Keys", 16, aInfo, new qvMediaInfo()), mKeys(std::move(aKeys)) {}
    // Asking for a single byte means that the first payload of any size leads to ContinueParsing.
    int StartParsing(bool) override {
        RequestRead(1);
        return kStatus_Parsing;
    }
    int ContinueParsing(const uint8*, uint32) override {
        for (const auto& key : mKeys) {
            // These two are read back with GetUInt32, so they are stored as numbers. The other
            // keys are stored as text.
            if (key.first == kqvInfo_AudioTrackCount || key.first == kqvInfo_AudioSamplingRate)
                GetMediaInfo()->Set(key.first.c_str(), static_cast<uint32>(std::stoul(key.second)));
            else
                GetMediaInfo()->Set(key.first.c_str(), key.second.c_str());
        }
        return kStatus_Finished;
    }

  private:
    Keys mKeys;
};

Creator Keys(KeysEltStreamParser::Keys aKeys) {
    // The list is captured by value, so the creator stays usable after Keys has returned and can
    // make a fresh parser for each parse.
    return [aKeys](qvElementaryStreamInfo* aInfo) { return new KeysEltStreamParser(aInfo, aKeys); };
}

// The container half of the driver. GetPacketStreamPayloadStart cuts one packet and notes its
// stream and flags in members; the PES hooks answer the base from those members, so their answers
// hold for the latest packet only.
class ToyParser : public MPEGBaseParser {
  public:
    // By default the end of a file is searched in sections of 1000 bytes, reaching back 5000. The
    // 95 returns in the tests as the percentage applied to the estimated bit rate.
    ToyParser(std::vector<Creator> aStreams, uint32 aEndBufferSize = 1000,
              uint32 aEndMaxBuffer = 5000)
        : MPEGBaseParser("TOY", aEndBufferSize, aEndMaxBuffer, 95, nullptr),
          mCreators(std::move(aStreams)) {}

    std::string mProfile;  // given as "dl" by AdjustDLNAInfo
    bool mfPrepareFails = false;
    bool mfUsableAfterPESStart = false;  // as the transport stream: feed from a PES start on
    int mFinishCalls = 0;
    // The position at which each end section was offered, before it is moved to a packet boundary.
    // Sections that are then refused are noted too.
    std::vector<uint32_t> mSectionStarts;

  protected:
    bool ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) override {
        qvByteCursor head;
        // Only the first byte decides whether this is the container. The seek goes back to 0 so
        // that packet cutting starts with a whole packet.
        if (!aCache.Read(1, head) || head.Data()[0] != 'T' || !aCache.Seek(0)) return false;
        aInfo->Set(kqvInfo_MimeType, "video/x-toy");
        for (size_t i = 0; i < mCreators.size(); ++i) {
            // The index becomes the stream's ID, which PESIsRelated compares with the stream byte
            // of a packet.
            auto info = std::make_unique<qvElementaryStreamInfo>("TOY", static_cast<uint32>(i));
            // The parser has to be made before the info is moved into AddEltStream, since
            // info.get() is null afterwards.
            qvElementaryStreamParser* parser = mCreators[i](info.get());
            if (!AddEltStream(std::move(info), parser)) return false;
        }
        return true;
    }
    bool GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                     bool afAtEnd) override {
        qvByteCursor packet;
        if (!aCache.Read(kToyPacket, packet)) return false;
        const uint8* p = packet.Data();
        // The length byte is checked before it is used, so a bad one cannot lead past the packet.
        // A zero byte in place of 'T' ends the cutting here as well. mPayload spans the header and
        // the payload, without the padding.
        if (p[0] != 'T' || p[7] > kToyPayload || !packet.Sub(kToyHeader + p[7], mPayload))
            return false;
        mCurrent = p[1];
        mfLost = (p[2] & kFlagLost) != 0;
        mfStart = (p[2] & kFlagPES) != 0;
        // Offsets count from the start of the packet, as mPayload does, so the payload begins at
        // 8.
        aOffset = kToyHeader;
        // The bytes are put together with the highest first, the reverse of ToyPacket. afAtEnd is
        // passed along so that the base can tell last stamps from first ones.
        if (p[2] & kFlagClock)
            NoteClockReference(static_cast<uint32>(p[3]) << 24 | p[4] << 16 | p[5] << 8 | p[6],
                               afAtEnd);
        qvPESHeader header;
        // The PES header is skipped by adding its length. A plain one with a time stamp has 14
        // bytes, which moves the offset from 8 to 22.
        if (p[2] & kFlagPES)
            aOffset += ParsePESHeader(qvByteCursor(p + kToyHeader, p[7]), afAtEnd, header);
        return true;
    }
    // A filler packet has mPayload of size 8 and offset 8, so it counts as empty.
    bool PESHasPayload(uint32 aOffset) override { return aOffset < mPayload.Size(); }
    bool PESIsRelated(qvElementaryStreamInfo* aInfo) override { return aInfo->GetID() == mCurrent; }
    bool PESIsUsable(qvElementaryStreamInfo* aInfo) override {
        // Noted before the answer is given, so the packet that starts the PES is itself already
        // usable.
        if (mfStart) mStarted.insert(aInfo->GetID());
        return !mfUsableAfterPESStart || mStarted.count(aInfo->GetID()) != 0;
    }
    bool PESHasLostPacket(qvElementaryStreamInfo*) override { return mfLost; }
    bool EnoughParsed(qvMPEGStreamCache&) override { return true; }
    bool PrepareEndParsing(qvMPEGStreamCache& aCache) override {
        mSectionStarts.push_back(static_cast<uint32_t>(aCache.Tell()));
        // Rounds up to the next packet start: 20950 becomes 21000, and 21000 stays. If that lies
        // at or past the end of the window, no packet starts in this section and it is refused.
        qvuint64 aligned = (aCache.Tell() + kToyPacket - 1) / kToyPacket * kToyPacket;
        if (mfPrepareFails || aligned >= aCache.WindowEnd()) return false;
        return aCache.Seek(aligned);
    }
    void FinishParsing(qvMediaInfo*) override { ++mFinishCalls; }
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override {
        if (!mProfile.empty()) aInfo->Set(kqvInfo_DLNA, ("DLNA.ORG_PN=" + mProfile).c_str());
        return !mProfile.empty();
    }

  private:
    std::vector<Creator> mCreators;
    uint32 mCurrent = kNoStream;
    bool mfLost = false;
    bool mfStart = false;
    std::set<uint32> mStarted;
};

// Parse returns a raw pointer; wrapping it here frees the record at the end of each test. With
// afReportSize false the stream does not tell its length.
std::unique_ptr<qvMediaInfo> ParseToy(ToyParser& aParser, const std::vector<uint8_t>& aBytes,
                                      bool afReportSize = true) {
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size(), afReportSize);
    return std::unique_ptr<qvMediaInfo>(aParser.Parse(stream));
}

// The sequence extension is what makes this MPEG-2: the tests that leave it out expect MPEG-1. The
// GOP header brings the further start code after the sequence data.
std::vector<uint8_t> Mpeg2Video() {
    return Concat({MpegSequenceHeader().Build(), MpegSequenceExtension().Build(), MpegGopHeader()});
}

// The start of an AVC stream: a 320x240 SPS, then slice bytes.
std::vector<uint8_t> AvcVideo() {
    std::vector<uint8_t> sps = {0,    0,    0,    1,    0x67, 0x42, 0xc0, 0x0d, 0xd9, 0x01, 0x41,
                                0xfb, 0x01, 0x10, 0x00, 0x00, 0x03, 0x00, 0x10, 0x00, 0x00, 0x03,
                                0x03, 0x28, 0xf1, 0x42, 0xa4, 0x80, 0,    0,    0,    1,    0x68};
    // The tail contains no zeros and so no further start code. It makes 153 bytes in all, more
    // than one toy packet holds, so the stream must be joined from several.
    sps.resize(sps.size() + 120, 0x65);
    return sps;
}

TEST(MPEGBaseParser, TwoPhasesGiveStreamsDurationAndRate) {
    ToyMux mux;
    mux.Clock(45000);
    mux.Pes(0, 90000, Mpeg2Video());
    mux.Pes(1, 90000, AvcVideo());
    // 30000 bytes, far more than the 5000 the end search reaches back, so the first clock cannot
    // be met again there.
    mux.Filler(300);
    // (450000 - 45000) / 45000 = 9.
    mux.Clock(450000);  // 9 s after the first
    mux.Filler(3);
    ToyParser parser({Make<MPEGVideoEltStreamParser>(), Make<AVCEltStreamParser>()});
    LogCapture log;
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/x-toy");
    // The first video stream's keys; the second does not overwrite them.
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 576u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 9u);
    const qvuint64 size = mux.mBytes.size();
    // Whole-number arithmetic in the order of the parser's result; another order of the divisions
    // could round differently.
    EXPECT_EQ(info->GetUInt32(kqvInfo_EstimatedBitRate, 0), size * 8 / 9 * 95 / 100);
    // FinishParsing is called once per parse. The check stands before the second parse, which adds
    // to the same counter.
    EXPECT_EQ(parser.mFinishCalls, 1);
    EXPECT_TRUE(log.Contains("MPEGParser(TOY): starting...\n"));
    EXPECT_TRUE(log.Contains("MPEGBaseParser: Start Substream parsing of 2 streams\n"));
    EXPECT_TRUE(
        log.Contains("MPEGBaseParser: Substream parsing of MPEG-Video completed at offset"));
    EXPECT_TRUE(log.Contains("MPEGBaseParser: Substream Completed Count 2 / 2\n"));
    EXPECT_TRUE(log.Contains("MPEGParser(TOY): Done\n"));
    // Reused for a second file, it gives the same record.
    std::unique_ptr<qvMediaInfo> again = ParseToy(parser, mux.mBytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetUInt32(kqvInfo_Duration, 0), 9u);
    EXPECT_EQ(again->GetCString(kqvInfo_VideoCodec), "MPEG-2");
}

TEST(MPEGBaseParser, MergeKeepsTheContainersTypeAndNumbersAudioTracks) {
    ToyMux mux;
    // Three bytes are enough, as the Keys parsers ask for one and finish on it.
    for (uint8_t s = 0; s < 4; ++s) mux.Pes(s, 0, {1, 2, 3});
    mux.Pes(4, 0, Mpeg2Video());
    ToyParser parser({
        Keys({{"ca", "AC3"}, {"sf", "48000"}, {"mt", "audio/vnd.dolby.dd-raw"}, {"ta", "1"}}),
        Keys({{"ca", "MP2"}, {"sf", "44100"}, {"ta", "1"}}),
        Keys({{"ca", "AAC_LC"}, {"sf", "32000"}, {"al", "fra"}, {"ta", "1"}}),
        Make<qvUndeterminedEltStreamParser>(),  // a record with nothing in it
        Make<MPEGVideoEltStreamParser>(),
    });
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/x-toy");
    // Each audio record says "ta" 1, and the merged record holds their sum. The undetermined
    // stream adds nothing, although it stands in the list.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 3u);
    EXPECT_EQ(info->GetCString(qvInfoAudioID(1, kqvInfo_AudioCodec)), "AC3");
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(1, kqvInfo_AudioSamplingRate), 0), 48000u);
    EXPECT_EQ(info->GetCString(qvInfoAudioID(2, kqvInfo_AudioCodec)), "MP2");
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(2, kqvInfo_AudioSamplingRate), 0), 44100u);
    EXPECT_EQ(info->GetCString(qvInfoAudioID(3, kqvInfo_AudioCodec)), "AAC_LC");
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(3, kqvInfo_AudioSamplingRate), 0), 32000u);
    EXPECT_EQ(info->GetCString(qvInfoAudioID(3, kqvInfo_AudioLanguage)), "fra");
    // Only the third track names a language. It must stay under that track's numbered key and not
    // appear as the language of the whole file.
    EXPECT_FALSE(info->Has(kqvInfo_AudioLanguage));
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
}

// The AC-3 stream parser's own MIME type must not replace the container's:
// a multiplex with AC-3 audio is still video, and keeps its profile.
TEST(MPEGBaseParser, AnAC3StreamLeavesTheContainersMimeType) {
    ToyMux mux;
    mux.Pes(0, 0, Mpeg2Video());
    EsBytes ac3;
    // Three frames of 1536 bytes make 4608, so the parser gets its data over some fifty toy
    // packets.
    for (int i = 0; i < 3; ++i) Append(ac3, Ac3Frame(Ac3Form(), 1536));
    mux.Pes(1, 0, ac3);
    ToyParser parser({Make<MPEGVideoEltStreamParser>(), Make<AC3EltStreamParser>()});
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/x-toy");
    // With a single audio track the keys are the plain ones, without a track number.
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
}

TEST(MPEGBaseParser, RecordsOfUnfinishedParsersAreMerged) {
    ToyMux mux;
    mux.Pes(0, 0, {0x55});
    // The video stream never gets the start code after its sequence header.
    mux.Pes(1, 0, MpegSequenceHeader().Build());
    mux.Filler(5);
    ToyParser parser({Keys({{"ca", "MP2"}, {"ta", "1"}}), Make<MPEGVideoEltStreamParser>()});
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "MP2");
    // Without a sequence extension the stream counts as MPEG-1. The size comes from the sequence
    // header alone, which was complete.
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-1");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
}

// The subclass decides which packets a parser may have and when packets were
// lost; the base passes its answers on.
TEST(MPEGBaseParser, UsableAndLostPacketHooks) {
    ToyMux mux;
    // A continuation packet before the stream's first PES start.
    MpegSequenceHeader small;
    // A size other than the 720 of the default header shows which of the two headers was parsed.
    small.mWidth = 352;
    small.mHeight = 288;
    // Added without the PES flag, so no PES header is looked for and the video bytes start right
    // at offset 8.
    mux.Add(0, 0, 0, Concat({small.Build(), MpegGopHeader()}));
    mux.Pes(0, 0, Mpeg2Video());
    for (bool afterStart : {false, true}) {
        SCOPED_TRACE(afterStart);
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        parser.mfUsableAfterPESStart = afterStart;
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
        ASSERT_NE(info, nullptr);
        // When every packet may be used, the parser takes the first header and is done: 352 and
        // MPEG-1. When a PES start is needed, the first packet is passed over and the second
        // stream gives 720 and MPEG-2.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), afterStart ? 720u : 352u);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), afterStart ? "MPEG-2" : "MPEG-1");
    }
    // A sequence header cut by a loss: the parser starts over on the packet
    // after it, and finds the whole header there.
    std::vector<uint8_t> cut = MpegSequenceHeader().Build();
    // Leaves the 4-byte start code and four bytes of the header.
    cut.resize(8);
    ToyMux lost;
    lost.Add(0, 0, 0, cut);
    // Without the lost flag the new bytes would be taken as the rest of the cut header.
    lost.Add(0, kFlagLost, 0, Concat({small.Build(), MpegGopHeader()}));
    ToyParser parser({Make<MPEGVideoEltStreamParser>()});
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, lost.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 352u);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-1");
}

TEST(MPEGBaseParser, RefusedWhenNotTheContainerOrNoParserFinished) {
    LogCapture log;
    ToyParser parser({Make<MPEGVideoEltStreamParser>()});
    // 0x47 is not 'T', so ParseStart refuses the data at its first byte.
    EXPECT_EQ(ParseToy(parser, std::vector<uint8_t>(1000, 0x47)), nullptr);
    EXPECT_TRUE(log.Contains("MPEGParser(TOY): Failed\n"));
    ToyMux mux;
    // The container is recognised, but these four bytes hold no start code, so the only stream has
    // nothing to report and there is no record.
    mux.Pes(0, 90000, {1, 2, 3, 4});
    mux.Filler(20);
    EXPECT_EQ(ParseToy(parser, mux.mBytes), nullptr);
    // A multiplex without any stream gives no record either.
    ToyParser none({});
    EXPECT_EQ(ParseToy(none, mux.mBytes), nullptr);
    // In an empty file even the read of the first byte fails.
    EXPECT_EQ(ParseToy(parser, {}), nullptr);
}

// Time stamps in 45 kHz units; which pair gives the duration.
TEST(MPEGBaseParser, DurationFromTheStamps) {
    struct Case {
        const char* mName;
        uint32_t mFirstPCR, mFirstPTS, mLastPCR, mLastPTS;  // 0: none
        uint32_t mDuration;                                 // 0: no "du"
    } cases[] = {
        {"PCR 45000 to 450000", 45000, 0, 450000, 0, 9},
        {"PTS only", 0, 90000, 0, 90000 + 45000 * 20, 20},
        {"PCR wins over PTS", 45000, 90000, 45000 * 5, 45000 * 50, 4},
        {"last PTS, first PCR", 45000, 0, 0, 45000 * 7, 6},
        {"last PCR, first PTS", 0, 45000, 45000 * 3, 0, 2},
        {"clock wrapped", 0xFFFF0000u, 0, 0x00010000u + 45000 * 10, 0, 12},
        {"under a second", 45000, 0, 45000 + 44999, 0, 0},
        {"no last stamp", 45000, 0, 0, 0, 0},
        {"no first stamp", 0, 0, 450000, 0, 0},
    };
    // A clock reference is preferred to a PTS at either end, and the two kinds may be mixed. "PCR
    // wins over PTS" gives 5 - 1 = 4, where the PTS pair would give 48. The wrapped clock is
    // subtracted modulo 2^32: 131072 + 450000 = 581072 units, which is 12 whole seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ToyMux mux;
        if (c.mFirstPCR) mux.Clock(c.mFirstPCR);
        // The table is in 45 kHz units and Pes takes 90 kHz, hence the doubling. A zero stays zero
        // and writes no stamp.
        mux.Pes(0, static_cast<uint64_t>(c.mFirstPTS) * 2, Mpeg2Video());
        // 10000 bytes keep the first stamps out of the 5000 bytes searched at the end. Otherwise
        // "no last stamp" would find the first one there.
        mux.Filler(100);
        // The parser lists stream 0 only, so nothing is fed from this packet. Its stamp counts all
        // the same, because it is noted while the packet is cut.
        if (c.mLastPTS) mux.Pes(1, static_cast<uint64_t>(c.mLastPTS) * 2, {9});
        if (c.mLastPCR) mux.Clock(c.mLastPCR);
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mDuration);
        // The bit rate is divided by the duration, so without a duration there must be no bit rate
        // key.
        EXPECT_EQ(info->Has(kqvInfo_EstimatedBitRate), c.mDuration != 0);
    }
}

// A 100 MiB stream lasting 100 s: 100 × 1048576 × 8 / 100 × 95 / 100.
TEST(MPEGBaseParser, EstimatedBitRateOfALargeStream) {
    const qvuint64 size = 100ull * 1048576;
    const std::vector<uint8_t> video = [] {
        ToyMux mux;
        mux.Clock(45000);
        mux.Pes(0, 0, Mpeg2Video());
        return mux.mBytes;
    }();
    const std::vector<uint8_t> filler = ToyPacket(kNoStream, 0, 0, {});
    const std::vector<uint8_t> last = ToyPacket(kNoStream, kFlagClock, 45000 + 100 * 45000, {});
    // Bytes are worked out from their offset, so a stream of 100 MiB never has to lie in memory.
    GeneratedStream stream(size, [&](qvuint64 aOffset, uint8* aOut, uint32 aCount) {
        for (uint32 i = 0; i < aCount; ++i) {
            qvuint64 at = aOffset + i;
            qvuint64 packet = at / kToyPacket, within = at % kToyPacket;
            if (at < video.size())
                aOut[i] = video[at];
            else if (packet == size / kToyPacket - 2)
                aOut[i] = last[within];
            else
                aOut[i] = filler[within];
        }
    });
    ToyParser parser({Make<MPEGVideoEltStreamParser>()}, 32768, 524288);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 100u);
    // 838860800 bits in 100 s are 8388608 per second, and 95 % of that is 7969177.6, cut to a
    // whole number.
    EXPECT_EQ(info->GetUInt32(kqvInfo_EstimatedBitRate, 0), 7969177u);
    // The start window and one section from the end.
    EXPECT_EQ(stream.GetReadCount(), 2u);
}

// End sections of 1000 bytes reaching 5000 bytes back: where the last stamp
// may lie, and files shorter than a section or than the reach.
TEST(MPEGBaseParser, EndScanOverSections) {
    struct Case {
        const char* mName;
        size_t mPackets;      // whole file
        size_t mStampPacket;  // where the last clock reference is
        bool mfFound;
    } cases[] = {
        {"last section", 200, 195, true},
        {"furthest section", 200, 150, true},
        {"beyond the reach", 200, 149, false},
        {"file shorter than a section", 8, 6, true},
        {"file shorter than the reach", 30, 2, true},
        {"file shorter than the reach, stamp at the end", 30, 29, true},
        {"file exactly the reach", 50, 2, true},
        {"file exactly one section", 10, 2, true},
        {"file three packets past the reach", 53, 2, false},
        {"file two packets past the reach", 52, 2, true},
    };
    // 5000 bytes are 50 packets, so in a file of 200 the search covers packets 150 to 199 and
    // misses 149. With 53 packets it starts at packet 3 and misses the stamp in 2; with 52 it
    // starts at 2 and finds it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ToyMux mux;
        mux.Clock(45000);
        mux.Pes(0, 0, Mpeg2Video());
        size_t used = mux.mBytes.size() / kToyPacket;
        // The stamp must come after the packets already written, or the unsigned subtraction below
        // would wrap to a huge count.
        ASSERT_LE(used, c.mStampPacket);
        mux.Filler(c.mStampPacket - used);
        // Ten seconds after the first clock. In a short file the search also passes that first
        // clock, yet the later one has to win.
        mux.Clock(45000 * 11);
        // The one taken off is the clock packet itself, so the file ends up with exactly mPackets
        // packets.
        mux.Filler(c.mPackets - c.mStampPacket - 1);
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mfFound ? 10u : 0u);
    }
}

TEST(MPEGBaseParser, EndScanStopsAtTheFirstSectionWithAStamp) {
    ToyMux mux;
    mux.Clock(45000);
    mux.Pes(0, 0, Mpeg2Video());
    mux.Filler(180);
    mux.Clock(45000 * 5);
    mux.Filler(15);  // the last 15 packets carry nothing: two sections
    ToyParser parser({Make<MPEGVideoEltStreamParser>()});
    std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 4u);
    const uint32_t size = static_cast<uint32_t>(mux.mBytes.size());
    // The last 1000 bytes hold only filler. The clock lies 1600 bytes before the end, inside the
    // second section, so a third one is never asked for.
    EXPECT_EQ(parser.mSectionStarts, (std::vector<uint32_t>{size - 1000, size - 2000}));
}

TEST(MPEGBaseParser, EndScanEdges) {
    ToyMux mux;
    mux.Clock(45000);
    mux.Pes(0, 0, Mpeg2Video());
    mux.Filler(50);
    mux.Clock(45000 * 3);
    std::vector<uint8_t> zeros = mux.mBytes;
    // 6000 zeros are more than the 5000 bytes of reach, so every section fails at its first
    // packet. The clock before them is not found, but the record from the start phase remains.
    zeros.resize(zeros.size() + 6000, 0);
    {
        SCOPED_TRACE("tail of zeros");
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, zeros);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_Duration));
    }
    {
        SCOPED_TRACE("size unknown");
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes, false);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_Duration));
        // Without a length there is no end to count back from, so the end phase is left out
        // altogether.
        EXPECT_TRUE(parser.mSectionStarts.empty());
    }
    {
        SCOPED_TRACE("sections that cannot be prepared");
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        parser.mfPrepareFails = true;
        LogCapture log;
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_Duration));
        // A refused section does not end the search. All five are tried, 5000 / 1000, and each was
        // noted before it was refused.
        EXPECT_EQ(parser.mSectionStarts.size(), 5u);
        EXPECT_TRUE(log.Contains(
            "MPEGBaseParser: : PrepareEndParsing failed, skip this stream section (0 KB)\n"));
    }
    {
        SCOPED_TRACE("unreadable tail");
        FlakyMemoryStream stream(mux.mBytes.data(), mux.mBytes.size());
        // Only the last 10 bytes cannot be read. That drops the whole end phase, not just one
        // section, and the record is still returned.
        stream.FailBetween(mux.mBytes.size() - 10, mux.mBytes.size());
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_Duration));
        EXPECT_TRUE(parser.mSectionStarts.empty());
    }
}

TEST(MPEGBaseParser, NoByteSeekForTheJapaneseTerrestrialProfile) {
    ToyMux mux;
    mux.Pes(0, 0, Mpeg2Video());
    for (const char* profile : {"MPEG_TS_JP_T", "MPEG_TS_SD_EU"}) {
        SCOPED_TRACE(profile);
        ToyParser parser({Make<MPEGVideoEltStreamParser>()});
        parser.mProfile = profile;
        std::unique_ptr<qvMediaInfo> info = ParseToy(parser, mux.mBytes);
        ASSERT_NE(info, nullptr);
        // Only this profile sets the restriction to 2. For the other one the default of 0 comes
        // back.
        EXPECT_EQ(info->GetInt(kqvInfo_DLNAHTTPRestrictions, 0),
                  std::string(profile) == "MPEG_TS_JP_T" ? 2 : 0);
    }
}

// A stream that is listed but never carried, beside one that finishes: the
// start phase stops at its byte budget instead of reading the whole file.
// A parser that is fed but never finishes keeps the start phase going to its
// byte budget; a listed stream that is never carried stops it after the idle
// budget, whatever the size of the file.
TEST(MPEGBaseParser, StartPhaseStopsAtItsByteBudget) {
    struct Case {
        qvuint64 mSize;
        qvuint64 mBudget;
    } cases[] = {
        {20ull << 20, 8ull << 20},         // the floor
        {4ull << 30, (4ull << 30) / 100},  // 1 % of a 4 GiB recording
        {10000ull << 20, 64ull << 20},     // the cap
    };
    const std::vector<uint8_t> head = [] {
        ToyMux mux;
        mux.Clock(45000);
        mux.Pes(0, 0, Mpeg2Video());
        mux.Add(1, kFlagPES, 0, {0, 0, 0, 1, 0x09, 0xF0});  // an access unit delimiter
        return mux.mBytes;
    }();
    const std::vector<uint8_t> idle = ToyPacket(kNoStream, 0, 0, {});
    // A full payload for stream 1 without a start code, so the AVC parser is fed with every packet
    // and never gets to finish.
    const std::vector<uint8_t> fed = ToyPacket(1, 0, 0, std::vector<uint8_t>(kToyPayload, 0xEE));
    for (const Case& c : cases) {
        // The budget is 1 % of the size, held between 8 MiB and 64 MiB: 20 MiB would give only 0.2
        // and is raised to 8, 4 GiB gives about 41, and 10000 MiB would give 100 and is cut to 64.
        EXPECT_EQ(MPEGBaseParser::StartBudget(c.mSize), c.mBudget);
        for (bool feeding : {true, false}) {
            SCOPED_TRACE(std::to_string(c.mSize) + (feeding ? ", fed" : ", never carried"));
            const std::vector<uint8_t>& filler = feeding ? fed : idle;
            GeneratedStream stream(c.mSize, [&](qvuint64 aOffset, uint8* aOut, uint32 aCount) {
                for (uint32 i = 0; i < aCount; ++i) {
                    qvuint64 at = aOffset + i;
                    // The head is made of whole packets, so the filler that follows it starts on a
                    // packet boundary too.
                    aOut[i] = at < head.size() ? head[at] : filler[at % kToyPacket];
                }
            });
            ToyParser parser({Make<MPEGVideoEltStreamParser>(), Make<AVCEltStreamParser>()}, 36096,
                             524288);
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
            const qvuint64 budget = feeding ? c.mBudget : kMPEGBase_IdleBudget;
            EXPECT_GE(stream.GetBytesRead(), budget);
            // Reading goes in blocks and can run past the budget. The margin allows for that and
            // for the 524288 bytes the end search may read.
            EXPECT_LE(stream.GetBytesRead(), budget + 2 * 36096 + 524288 + 36096);
        }
    }
}

TEST(MPEGBaseParser, SmallFiles) {
    ToyParser parser({Make<MPEGVideoEltStreamParser>()});
    ToyMux one;
    // A GOP header without a sequence header before it tells nothing about the video, so no record
    // comes back.
    one.Pes(0, 90000, MpegGopHeader());
    EXPECT_EQ(ParseToy(parser, one.mBytes), nullptr);
    // This parser has no keys to give, but a stream it handles is enough for a record.
    ToyParser null({Make<qvUndeterminedEltStreamParser>()});
    std::unique_ptr<qvMediaInfo> info = ParseToy(null, one.mBytes);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
    // Every prefix of a small multiplex: a record or NULL, never more than the whole had.
    ToyMux mux;
    mux.Clock(45000);
    mux.Pes(0, 90000, Mpeg2Video());
    mux.Clock(45000 * 4);
    // Runs from the empty file up to and including the whole one, so every possible cut is tried,
    // inside headers, payload and padding.
    for (size_t size = 0; size <= mux.mBytes.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> prefix(mux.mBytes.begin(), mux.mBytes.begin() + size);
        ToyParser p({Make<MPEGVideoEltStreamParser>()});
        std::unique_ptr<qvMediaInfo> got = ParseToy(p, prefix);
        if (got) {
            // The whole file spans 4 - 1 = 3 seconds. A cut may lose the last clock, but must not
            // lead to a longer time.
            EXPECT_LE(got->GetUInt32(kqvInfo_Duration, 0), 3u);
        }
    }
}

}  // namespace
