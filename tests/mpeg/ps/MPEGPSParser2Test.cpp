/*
 * Builds MPEG program streams in memory, runs MPEGPSParser2 over them and compares the returned
 * record, the log text and the amount read with what each layout should give. Most tests start a
 * builder with Start(), add the packets under test, close the stream with Finish() and hand the
 * bytes to Parse(), which also bounds the reading. Streams of several GiB are generated on demand
 * instead, so that their read limits can be checked without holding them in memory. Further tests
 * cover the probe, the DLNA profiles, the registry and recorded files, whole and cut short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/ps/MPEGPSParser2.h"
#include "mpeg/qvEltStreamTypes.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MediaStreamDoubles.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/PatternStream.h"
#include "tests/support/PsBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packets are cut from chunks of 32768 bytes; the first begins after the
// first pack header.
constexpr size_t kChunk = 32768;
// Smallest size at which a stream with an unstuffed MPEG-2 pack is taken, and the first offset
// outside the first chunk. The border tests place packets by counting back from it. Pack stuffing
// moves the border by its own length, and a 12-byte MPEG-1 pack puts it at 12 + kChunk.
constexpr size_t kFirstChunkEnd = PsBuilder::kPackSize + kChunk;
constexpr int64_t kSecond = 90000;  // PTS ticks

// The smallest video the tests need: a sequence header, its extension and a GOP header, with no
// picture. The sequence extension is what makes this MPEG-2 rather than MPEG-1, so the codec
// checks depend on it.
Bytes VideoEs() {
    MpegSequenceExtension ext;
    ext.mfProgressive = true;
    return Concat({MpegSequenceHeader().Build(), ext.Build(), MpegGopHeader()});
}

// The parser with its stream table in view.
class PsParser : public MPEGPSParser2 {
  public:
    // The using-declarations below make the inherited stream table public, so a test can look at
    // stream ids and their order after Parse(). Tests that need it must keep the parser alive
    // themselves instead of calling the Parse() helper.
    PsParser() : MPEGPSParser2(nullptr) {}
    using MPEGBaseParser::EltStreamInfo;
    using MPEGBaseParser::StreamCount;
};

// Runs a new parser over the bytes and gives the caller the record, or null when the stream is
// refused. Both out parameters may be null. The read limit is checked for refused input too: for
// an empty vector it is 2 * 0, so the parser may not read a single byte.
std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, qvuint64* aBytesRead = nullptr,
                                   uint32* aReads = nullptr) {
    PsParser parser;
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size());
    // The parser and the stream are destroyed on return while the record lives on, so nothing in
    // the record may depend on either of them.
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    if (aBytesRead) *aBytesRead = stream.GetBytesRead();
    if (aReads) *aReads = static_cast<uint32>(stream.GetReadCount());
    // Nothing past the data; on a short file the end phase reads again what
    // the start phase had read before its last window.
    EXPECT_LE(stream.GetBytesRead(), 2 * aBytes.size());
    return info;
}

// A pack, a system header and the video stream's first packet (PTS 1 s).
PsBuilder Start(uint32_t aStuffing = 0) {
    PsBuilder ps;
    // The system header announces a video stream (0xE0) and private stream 1 (0xBD). A test that
    // adds no audio therefore has a stream that was promised and does not come, which lets the
    // start phase read on up to its budget. The PTS of 1 s is the start from which the expected
    // durations are counted.
    ps.Pack(0, aStuffing).SystemHeader({0xE0, 0xBD}).Pes(0xE0, VideoEs(), kSecond);
    return ps;
}

// Padding to aSize bytes, with a last video packet (PTS aLastPts) in the
// stream's last kilobyte.
Bytes Finish(PsBuilder& aPs, size_t aSize = 80000, int64_t aLastPts = 4 * kSecond) {
    // The closing packet gives the tail its last time stamp: with the default of 4 s against the
    // first PTS of 1 s the duration is 3. aSize must be above 1000, since the subtraction is
    // unsigned, and what the builder already holds must end before aSize - 1000, or the offsets no
    // longer hold. The builder itself is changed, so a caller that wants to reuse it has to pass a
    // copy.
    aPs.PadTo(aSize - 1000).Pack(aLastPts).Pes(0xE0, {0, 0, 1, 0, 0x0F, 0xFF}, aLastPts);
    aPs.PadTo(aSize);
    return aPs.Bytes();
}

// Two frames in a row let the parser confirm the first sync word by finding a second one where the
// first frame ends.
Bytes TwoAc3Frames() {
    Ac3Form form;  // 48 kHz, 3/2 with LFE
    Bytes frames = Ac3Frame(form, 1792);
    Append(frames, Ac3Frame(form, 1792));
    return frames;
}

Bytes TwoDtsFrames() {
    DtsCoreForm form;  // 48 kHz, 5.1
    // The DTS header stores the frame size less one, so 1023 stands for frames of 1024 bytes.
    form.mFsize = 1023;
    Bytes frames = DtsCoreFrame(form);
    Append(frames, DtsCoreFrame(form));
    return frames;
}

// Goes between the sub-stream id and the audio data. The first byte is the frame count, the other
// two a big-endian offset to the first frame, where 1 means directly behind this header.
const Bytes kDvdAudioHeader = {0x02, 0x00, 0x01};  // two frames, the first at byte 1

// ---------------------------------------------------------------------------
// Private stream 1 sub-streams, each in two packets.

struct SubStreamCase {
    // Shown through SCOPED_TRACE, so that a failure inside the loop names its row.
    const char* mName;
    uint8_t mSubStream;
    // Left empty where the audio data directly follows the sub-stream id; the parser has to tell
    // the two layouts apart from the bytes.
    Bytes mHeader;  // after the sub-stream id, on each packet
    Bytes mData;
    const char* mCodec;  // NULL: the stream is not parsed
    uint32_t mChannels;
    uint32_t mRate;
    // Also switches on the bit rate check, which is exact for LPCM as channels * rate * bits, and
    // not for the compressed codecs.
    uint32_t mBits;  // 0: not checked
};

// Rows cover both ends of the id ranges as well as their neighbours: 0x9F is the last DTS id, 0xA0
// and 0xAF are the first and last LPCM ids, and 0xB0 lies just behind them and must yield no audio
// even though valid AC-3 frames follow.
std::vector<SubStreamCase> SubStreamCases() {
    Bytes lpcm = DvdLpcmHeader(0x01);  // 16 bits, 48 kHz, 2 channels
    // The DVD LPCM header is six bytes long. Its first three take the place of the general DVD
    // audio header in mHeader, and the other three, which hold the sample format, open the data.
    Bytes lpcmData(lpcm.begin() + 3, lpcm.end());
    // Filler samples bring the data to 400 bytes, so each of the two packets carries 200. The
    // format bytes at the front thus travel in the first packet.
    lpcmData.resize(400, 0x11);
    Bytes lpcm24 = DvdLpcmHeader(0x95);  // 24 bits, 96 kHz, 6 channels
    Bytes lpcm24Data(lpcm24.begin() + 3, lpcm24.end());
    lpcm24Data.resize(400, 0x11);
    return {
        {"AC-3 behind the DVD header", 0x80, kDvdAudioHeader, TwoAc3Frames(), "AC3", 6, 48000, 0},
        {"AC-3 without a DVD header", 0x87, {}, TwoAc3Frames(), "AC3", 6, 48000, 0},
        {"AC-3 in a sub-stream of 0xC0", 0xC0, kDvdAudioHeader, TwoAc3Frames(), "AC3", 6, 48000, 0},
        {"DTS behind the DVD header", 0x88, kDvdAudioHeader, TwoDtsFrames(), "DTS", 6, 48000, 0},
        {"DTS behind the DVD header, last id", 0x9F, kDvdAudioHeader, TwoDtsFrames(), "DTS", 6,
         48000, 0},
        {"DTS starting with its sync word", 0x89, {}, TwoDtsFrames(), "DTS", 6, 48000, 0},
        {"LPCM 16 bits", 0xA0, Bytes(lpcm.begin(), lpcm.begin() + 3), lpcmData, "LPCM", 2, 48000,
         16},
        {"LPCM 24 bits", 0xAF, Bytes(lpcm24.begin(), lpcm24.begin() + 3), lpcm24Data, "LPCM", 6,
         96000, 24},
        {"sub-stream 0xB0", 0xB0, kDvdAudioHeader, TwoAc3Frames(), nullptr, 0, 0, 0},
        {"sub-picture 0x20", 0x20, {}, TwoAc3Frames(), nullptr, 0, 0, 0},
    };
}

TEST(MPEGPSParser2, PrivateStream1SubStreamsGetTheirParsers) {
    // The rows share one body: each stream has the same video, so a row that differs in the video
    // codec check points to the audio packets having disturbed it.
    for (const SubStreamCase& c : SubStreamCases()) {
        SCOPED_TRACE(c.mName);
        PsBuilder ps = Start();
        // Cutting at the half makes the sub-stream parser join data from two packets. The 400 LPCM
        // bytes become 200 and 200.
        size_t half = c.mData.size() / 2;
        ps.Private1(c.mSubStream, c.mHeader, Bytes(c.mData.begin(), c.mData.begin() + half),
                    kSecond);
        // The second packet has no PTS and sits behind a new pack header, yet it must reach the
        // parser that the first packet created, not open a second track. The track count of 1
        // below checks this.
        ps.Pack(kSecond).Private1(c.mSubStream, c.mHeader,
                                  Bytes(c.mData.begin() + half, c.mData.end()));
        std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
        // For an id without a parser the audio keys must be absent altogether, not present with a
        // value of zero.
        if (!c.mCodec) {
            EXPECT_FALSE(info->Has(kqvInfo_AudioCodec));
            EXPECT_FALSE(info->Has(kqvInfo_AudioTrackCount));
            continue;
        }
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        // For example 2 * 48000 * 16 = 1536000 bit/s for the 16-bit row, and 6 * 96000 * 24 =
        // 13824000 for the 24-bit one.
        if (c.mBits) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mChannels * c.mRate * c.mBits);
        }
    }
}

TEST(MPEGPSParser2, StreamsTakeTheirTypeFromTheStreamId) {
    // Created here rather than in the Parse() helper because the stream table is read after
    // parsing.
    PsParser parser;
    PsBuilder ps = Start();
    ps.Private1(0x81, kDvdAudioHeader, TwoAc3Frames(), kSecond);
    ps.Pes(0xE1, VideoEs());
    ps.Pes(0xBF, {1, 2, 3, 4});  // private stream 2 (DVD navigation): no parser
    Bytes lpcm = DvdLpcmHeader(0x01);
    // The last stream to appear. With the AC-3 stream before it, it becomes the second audio track
    // of the record.
    ps.Private1(0xA2, Bytes(lpcm.begin(), lpcm.begin() + 3), Bytes(lpcm.begin() + 3, lpcm.end()));
    Bytes bytes = Finish(ps);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    std::vector<uint32> ids;
    for (uint32 i = 0; i < parser.StreamCount(); ++i) {
        ids.push_back(parser.EltStreamInfo(i)->GetID());
        EXPECT_STREQ(parser.EltStreamInfo(i)->GetName(), "PS");
    }
    // In order of first appearance. A private stream 1 entry joins both ids as 0xBD << 8 |
    // sub-stream, so 0x81 becomes 0xBD81, and the 0xBF packet leaves no entry.
    std::vector<uint32> expected = {0xE0, 0xBD81, 0xE1, 0xBDA2};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 2u);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    // Track numbers start at 1. The first track is read with the plain key, later ones with the
    // key that qvInfoAudioID makes from the number.
    EXPECT_EQ(info->GetCString(qvInfoAudioID(2, kqvInfo_AudioCodec)), "LPCM");
}

// A program stream map (ISO/IEC 13818-1 2.5.4) of (stream_type, stream id).
Bytes StreamMap(const std::vector<std::pair<uint8_t, uint8_t>>& anEntries) {
    Bytes entries;
    // Each entry is four bytes: the stream type, the stream id and a descriptor length of zero.
    for (const auto& e : anEntries) entries.insert(entries.end(), {e.first, e.second, 0, 0});
    // Version byte, marker byte, two bytes of program descriptor length (zero) and two bytes of
    // entry length. Just the low byte of the lengths is filled in, so the body of 6 + entries + 4
    // bytes must stay within 255, which allows 61 entries. One entry gives a body of 14 bytes and
    // a packet of 20.
    Bytes body = {0x80, 0x01, 0, 0, 0, static_cast<uint8_t>(entries.size())};
    body.insert(body.end(), entries.begin(), entries.end());
    body.insert(body.end(), {0, 0, 0, 0});  // CRC_32, not checked
    Bytes out = {0, 0, 1, 0xBC, 0, static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The same ADTS frames are sent in each case, so a different result can come from nothing but the
// map or the stream id. Without a map, or with type 0x0F, the payload is read as AAC; type 0x03
// must win over what the payload looks like.
TEST(MPEGPSParser2, MapStreamTypesAndADTSPayloadsChooseTheAudioParser) {
    EsBytes adts;
    for (int i = 0; i < 4; ++i) Append(adts, AdtsFrame(AdtsForm()));
    struct Case {
        const char* mName;
        Bytes mMap;
        const char* mCodec;  // NULL: not AAC
    } const cases[] = {
        {"ADTS under 0xC0, no map", {}, "AAC_LC"},
        {"ADTS under 0xC0, mapped as 0x0F", StreamMap({{0x02, 0xE0}, {0x0F, 0xC0}}), "AAC_LC"},
        {"ADTS under 0xC1, mapped as 0x0F", StreamMap({{0x0F, 0xC1}}), "AAC_LC"},
        {"the map says MPEG audio", StreamMap({{0x03, 0xC0}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The stream id is taken from the case's name, so the name is part of the test data: a new
        // row for 0xC1 has to contain that text, and the id in its map has to agree.
        const uint8_t id = std::string(c.mName).find("0xC1") != std::string::npos ? 0xC1 : 0xC0;
        PsBuilder ps;
        // For the row without a map Raw() gets an empty vector and adds nothing. Otherwise the map
        // has to come before the packets whose types it declares.
        ps.Pack().Raw(c.mMap).Pes(0xE0, VideoEs(), kSecond).Pes(id, adts, kSecond);
        std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps));
        ASSERT_NE(info, nullptr);
        if (c.mCodec) {
            EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
            EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
        } else {
            // Asks for no more than that the codec is not AAC, since what is reported instead
            // depends on whether an MPEG audio stream parser is linked in.
            EXPECT_NE(info->GetCString(kqvInfo_AudioCodec), "AAC_LC");
        }
    }
}

TEST(MPEGPSParser2, PackStuffingIsSkipped) {
    // The stuffing length is a three-bit field of the pack header, so 7 is its largest value. If
    // the stuffing were not skipped, the system header would be looked for up to seven bytes too
    // early and no stream would be found.
    for (uint32_t stuffing : {0u, 5u, 7u}) {
        SCOPED_TRACE(stuffing);
        PsBuilder ps = Start(stuffing);
        ps.Private1(0x80, kDvdAudioHeader, TwoAc3Frames());
        std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
    }
}

// ---------------------------------------------------------------------------
// Chunk borders.

Bytes LpcmPacketAt(size_t anOffset, uint32_t aHeaderStuffing = 0) {
    // Puts the start code of an LPCM packet exactly at anOffset. The payload is 204 bytes: the
    // sub-stream id, three header bytes and 200 bytes that begin with the other three header
    // bytes. aHeaderStuffing lengthens the PES header and so shifts the payload against the chunk
    // border without moving the packet.
    PsBuilder ps = Start();
    ps.PadTo(anOffset);
    Bytes lpcm = DvdLpcmHeader(0x01);
    Bytes data(lpcm.begin() + 3, lpcm.end());
    data.resize(200, 0x22);
    Bytes payload = {0xA0, lpcm[0], lpcm[1], lpcm[2]};
    payload.insert(payload.end(), data.begin(), data.end());
    PesBuilder pes = PsBuilder::MakePes(0xBD, payload);
    pes.mStuffing = aHeaderStuffing;
    ps.Pes(pes);
    return Finish(ps);
}

TEST(MPEGPSParser2, APacketInTheLastBytesOfAChunkIsReadFromTheNext) {
    // From 4 bytes, just the start code, over 17, one byte more than the 9 header bytes, the id
    // and the six LPCM bytes, to values around 32. The whole packet has 213 bytes, so it crosses
    // the border in each case.
    for (size_t left : {4u, 5u, 17u, 31u, 32u, 33u, 100u}) {
        SCOPED_TRACE("packet " + std::to_string(left) + " bytes before the chunk end");
        LogCapture log(3);
        std::unique_ptr<qvMediaInfo> info = Parse(LpcmPacketAt(kFirstChunkEnd - left));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "LPCM");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
        // Too few bytes at the end of a chunk must lead to another read, not be taken for a broken
        // stream.
        EXPECT_FALSE(log.Contains("Inconsistant packet"));
        // Last PTS 4 s less first PTS 1 s: the detour over the next chunk must not disturb the
        // time stamps.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);
    }
}

TEST(MPEGPSParser2, APacketAcrossTheChunkBorderIsFedInTwoPieces) {
    // PES header of 9 + 30 bytes and the sub-stream id: the DVD LPCM
    // header's six bytes lie three in each chunk.
    std::unique_ptr<qvMediaInfo> info = Parse(LpcmPacketAt(kFirstChunkEnd - 43, 30));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "LPCM");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
}

TEST(MPEGPSParser2, APacketWhoseHeadersCrossTheChunkBorderIsReadFromTheNext) {
    // 9 + 60 header bytes from 40 bytes before the chunk end: the sub-stream
    // id and the LPCM header lie in the next chunk.
    for (size_t left : {40u, 60u, 69u, 70u}) {
        SCOPED_TRACE(left);
        std::unique_ptr<qvMediaInfo> info = Parse(LpcmPacketAt(kFirstChunkEnd - left, 60));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "LPCM");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 16u);
    }
}

TEST(MPEGPSParser2, BytesThatContinueNoPacketEndTheStartPhase) {
    PsBuilder ps = Start();
    // Four bytes that are neither a start code nor covered by the length of the video packet
    // before them. The AC-3 packet behind them is intact, so its absence from the record shows
    // that the start phase stopped here instead of searching for the next start code.
    ps.Raw({0x12, 0x34, 0x56, 0x78});
    ps.Private1(0x80, kDvdAudioHeader, TwoAc3Frames());
    LogCapture log(3);
    std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps));
    ASSERT_NE(info, nullptr);  // the video parser had finished
    EXPECT_TRUE(
        log.Contains("MPEGPSParser2: Inconsistant packet, probably not a MPEG-PS stream\n"));
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_FALSE(info->Has(kqvInfo_AudioCodec));
}

TEST(MPEGPSParser2, PacketLengthsZeroAndLargest) {
    // A video packet without a length reaches to the next start code; a
    // packet of 65535 + 6 bytes crosses a chunk border. 8 MB: the start phase
    // reads 80000 bytes, past the long packet.
    PesBuilder video = PsBuilder::MakePes(0xE0, VideoEs(), kSecond);
    // Set by hand after MakePes() has built the packet. The parser must then find the end of the
    // packet by its data, at the start code of the next one.
    video.mPacketLength = 0;
    PsBuilder ps;
    ps.Pack().Pes(video);
    Bytes big = TwoAc3Frames();
    // The length field of 0xFFFF also counts 3 bytes of PES header, the sub-stream id and the 3
    // header bytes, which leaves 65528 for the data. With the 6 bytes of start code and length the
    // packet takes 65541, more than two chunks. The two AC-3 frames are at the front and the rest
    // is zeros.
    big.resize(0xFFFF - 3 - 1 - 3, 0);
    ps.Private1(0x80, kDvdAudioHeader, big);
    Bytes lpcm = DvdLpcmHeader(0x01);
    ps.Private1(0xA0, Bytes(lpcm.begin(), lpcm.begin() + 3), Bytes(lpcm.begin() + 3, lpcm.end()));
    LogCapture log(3);
    // One percent of 8000000 is 80000, above the 64 KiB minimum. The size matters because the LPCM
    // packet starts behind the 65541 bytes of the long one and has to fall into the start phase.
    std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps, 8000000));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    // Finding this track proves that the parser resumed at the exact end of the long packet.
    EXPECT_EQ(info->GetCString(qvInfoAudioID(2, kqvInfo_AudioCodec)), "LPCM");
    EXPECT_FALSE(log.Contains("Inconsistant packet"));
}

TEST(MPEGPSParser2, DamagedStreamsGiveARecordOrNothingWithinTheirBytes) {
    PsBuilder head = Start();
    head.Private1(0x80, kDvdAudioHeader, TwoAc3Frames());
    // A fixed seed makes each run damage the same places. The sequence runs on from round to
    // round, so a failing round cannot be repeated without those before it.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Finish() changes the builder it is given and takes a non-const reference, so each round
        // gets its own copy. Passing head itself would let the padding and closing packets pile
        // up.
        Bytes bytes = Finish(*std::make_unique<PsBuilder>(head), 70000);
        // Start codes and lengths overwritten at random.
        for (int i = 0; i < 30; ++i) {
            // Starting at 14 keeps the first pack header whole, so that the damage is met by the
            // packet loop rather than by the check of the pack. The two random bytes give at most
            // 65535, hence at is at most 65549 and at + 8 at most 65557, inside the 70000 bytes.
            // Reducing the size would need this range to be worked out again.
            size_t at = 14 + (static_cast<size_t>(next()) << 8 | next()) % (bytes.size() - 20);
            bytes[at] = 0;
            bytes[at + 1] = 0;
            bytes[at + 2] = 1;
            // 0x47 values from 0xB9 up to 0xFF: the start codes of the system layer, including the
            // end code, packs and the audio and video streams.
            bytes[at + 3] = 0xB9 + next() % 0x47;
            // Overwrites the packet length, and below it the PES header length at offset 8, so
            // both can point far beyond the packet or the data.
            bytes[at + 4] = next();
            bytes[at + 5] = next();
            bytes[at + 8] = next();
        }
        std::unique_ptr<qvMediaInfo> info = Parse(bytes);
        // Either outcome is accepted. What counts is that the call returns and that Parse() finds
        // the read limit kept.
        if (info) {
            EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
        }
    }
}

TEST(MPEGPSParser2, AHugeFileIsReadOnlyAtItsHeadAndTail) {
    // 4 GiB: a valid head, then padding packets with a video packet in each
    // 64 KiB, and one whose AC-3 stream never finds a frame.
    const Bytes head = [] {
        PsBuilder ps = Start();
        // Zeros hold no AC-3 sync word, so this stream is known but stays unfinished, and the
        // parser has a reason to go on reading.
        ps.Private1(0x80, kDvdAudioHeader, Bytes(2000, 0));
        ps.PadTo(65536);
        return ps.Bytes();
    }();
    const Bytes block = [] {
        PsBuilder ps;
        ps.Pack(kSecond).Pes(0xE0, {0, 0, 1, 0}, 2 * kSecond).Private1(0x80, {}, Bytes(100, 0));
        ps.PadTo(65536);
        return ps.Bytes();
    }();
    // The ull suffix makes the shift 64 bits wide; as a 32-bit value the size would overflow.
    const qvuint64 size = 4ull << 30;
    // Computes each byte from its offset, so the 4 GiB need no memory beyond the two 64 KiB
    // buffers. Head and block have the same size, which keeps each repeated block starting with
    // its pack header at a multiple of 65536.
    GeneratedStream stream(size, [&](qvuint64 aOffset, uint8* aOut, uint32 aCount) {
        for (uint32 i = 0; i < aCount; ++i) {
            qvuint64 at = aOffset + i;
            aOut[i] = at < head.size() ? head[at] : block[at % block.size()];
        }
    });
    MPEGPSParser2 parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    // The start phase's budget (1 % of the file, at most 64 MiB) and the tail.
    EXPECT_LE(stream.GetBytesRead(), size / 100 + 2 * kChunk + kMPEGPS_EndMaxBuffer);
    // 42949672 / 32768 gives 1310 chunks, so up to 2684 reads. A parser that went through the
    // whole file would need about 131072 reads of one chunk each.
    EXPECT_LE(stream.GetReadCount(), (size / 100) / kChunk * 2 + 64);
}

// ---------------------------------------------------------------------------
// What is refused.

TEST(MPEGPSParser2, MPEG1AndMPEG2PacksWithAWholeChunkAreTaken) {
    struct Case {
        const char* mName;
        Bytes mBytes;
        bool mfTaken;
    };
    // Makes an otherwise valid stream of an exact size, without the closing packet of Finish(), so
    // that size alone decides the case.
    auto sized = [](size_t aSize) {
        PsBuilder ps = Start();
        ps.PadTo(aSize);
        return ps.Bytes();
    };
    PsBuilder mpeg1;
    mpeg1.Mpeg1Pack().Pes(PsBuilder::MakePes(0xE0, VideoEs(), kSecond));
    mpeg1.PadTo(80000);
    PsBuilder late;
    // A padding packet first and then a proper pack: the parser must not search for the pack
    // further in.
    late.Padding(100).Pack().Pes(0xE0, VideoEs());
    late.PadTo(80000);
    Bytes reserved = mpeg1.Bytes();
    // 0x84 begins with the bits 10, which is neither the 01 of MPEG-2 nor the 0010 of MPEG-1. The
    // rest of the stream stays as in the accepted MPEG-1 case.
    reserved[4] = 0x84;
    Bytes stuffed = Start(7).Bytes();
    PsBuilder stuffedPs;
    // The chunk is counted from behind the stuffing, so seven stuffing bytes raise the smallest
    // size by seven, and this stream is one byte below it although it is longer than
    // kFirstChunkEnd.
    stuffedPs.Raw(stuffed).PadTo(kFirstChunkEnd + 7 - 1);
    std::vector<Case> cases = {
        {"one byte short of a chunk", sized(kFirstChunkEnd - 1), false},
        {"a whole chunk", sized(kFirstChunkEnd), true},
        {"stuffing, one byte short of a chunk", stuffedPs.Bytes(), false},
        {"MPEG-1 pack", mpeg1.Bytes(), true},
        {"pack marker neither '01' nor '0010'", reserved, false},
        {"no pack at offset 0", late.Bytes(), false},
        {"empty", {}, false},
        {"a pack header alone", PsBuilder().Pack().Bytes(), false},
        {"the real MPEG-1 system stream", ReadDataFile("mpegps/ff_mpeg1_system.bin"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log(5);
        std::unique_ptr<qvMediaInfo> info = Parse(c.mBytes);
        // The comparison against mfTaken checks both directions, so a stream taken by mistake
        // fails as well.
        EXPECT_EQ(info != nullptr, c.mfTaken);
        if (!c.mfTaken) {
            EXPECT_TRUE(log.Contains("MPEGParser(MPEGPS): Failed\n"));
        }
    }
}

// Probe() is static and sees just the first bytes and the total size. It has to agree with
// Parse(): the same pack markers and the same smallest size, which for MPEG-1 is 12 + kChunk.
TEST(MPEGPSParser2, ProbeAnswersOnThePackHeader) {
    Bytes good = Finish(*std::make_unique<PsBuilder>(Start()));
    PsBuilder mpeg1;
    mpeg1.Mpeg1Pack().PadTo(80000);
    struct Case {
        const char* mName;
        Bytes mHead;
        qvuint64 mSize;
        qvProbeScore mScore;
    };
    // A size of 0 means unknown and does not count as too short. The row with 13 bytes is one
    // short of the 14-byte MPEG-2 pack header.
    std::vector<Case> cases = {
        {"MPEG-2 pack", Bytes(good.begin(), good.begin() + 4096), good.size(), kqvProbe_Yes},
        {"size unknown", Bytes(good.begin(), good.begin() + 4096), 0, kqvProbe_Yes},
        {"shorter than a chunk", Bytes(good.begin(), good.begin() + 4096), kFirstChunkEnd - 1,
         kqvProbe_No},
        {"exactly a chunk", Bytes(good.begin(), good.begin() + 4096), kFirstChunkEnd, kqvProbe_Yes},
        {"MPEG-1 pack", Bytes(mpeg1.Bytes().begin(), mpeg1.Bytes().begin() + 4096), 80000,
         kqvProbe_Yes},
        {"MPEG-1 pack, one byte short of a chunk",
         Bytes(mpeg1.Bytes().begin(), mpeg1.Bytes().begin() + 4096), 12 + kChunk - 1, kqvProbe_No},
        {"pack marker '11'", Bytes({0, 0, 1, 0xBA, 0xC4, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}),
         80000, kqvProbe_No},
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), 13, kqvProbe_No},
        {"video start code",
         {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0, 0, 0, 0, 0, 0},
         80000,
         kqvProbe_No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(MPEGPSParser2::Probe(qvByteCursor(c.mHead.data(), c.mHead.size()), c.mSize),
                  c.mScore);
    }
}

TEST(MPEGPSParser2, SixteenStreamsAtMost) {
    PsParser parser;
    PsBuilder ps = Start();
    Bytes lpcm = DvdLpcmHeader(0x01);
    // Sixteen LPCM streams follow the video stream, so the table is full before the last of them,
    // and the AC-3 stream after the loop is an eighteenth candidate.
    for (uint8_t id = 0xA0; id <= 0xAF; ++id)
        ps.Private1(id, Bytes(lpcm.begin(), lpcm.begin() + 3), Bytes(lpcm.begin() + 3, lpcm.end()));
    ps.Private1(0x80, kDvdAudioHeader, TwoAc3Frames());
    Bytes bytes = Finish(ps);
    LogCapture log(3);
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(parser.StreamCount(), 16u);
    // Entry 0 is the video and entries 1 to 15 are 0xA0 to 0xAE. 0xAF finds no room, and reaching
    // the limit neither replaces an entry nor makes the parse fail.
    EXPECT_EQ(parser.EltStreamInfo(15)->GetID(), 0xBDAEu);
    EXPECT_TRUE(log.Contains("MPEGPSParser2: Too many elementary streams (max = 16)\n"));
    // The merge keeps the first nine audio tracks.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 9u);
}

// ---------------------------------------------------------------------------
// How far the start phase reads.

// An LPCM stream first seen at aAt; with afAnnounced the system header's
// audio_bound says it will come.
Bytes LateLpcm(size_t aSize, size_t aAt, bool afAnnounced = false) {
    // The two beginnings carry the same video; the system header in Start() is the difference. aAt
    // must lie behind the beginning, and the LPCM packet must end before aSize - 1000, where
    // Finish() writes its last packet.
    PsBuilder ps;
    if (afAnnounced)
        ps = Start();
    else
        ps.Pack().Pes(0xE0, VideoEs(), kSecond);
    ps.PadTo(aAt);
    Bytes lpcm = DvdLpcmHeader(0x01);
    ps.Private1(0xA0, Bytes(lpcm.begin(), lpcm.begin() + 3), Bytes(lpcm.begin() + 3, lpcm.end()));
    return Finish(ps, aSize);
}

TEST(MPEGPSParser2, TheStartPhaseWaitsForAnnouncedStreamsWithinItsBudget) {
    struct Case {
        size_t mSize;
        size_t mAt;
        bool mfAnnounced;
        bool mfParsed;
        size_t mReadTo;  // where the start phase may stop at the latest
    };
    // Unannounced: 64 KiB, or 1 % up to the budget. Announced: waited for up
    // to the budget, and no further once it has come.
    const Case cases[] = {
        {300000, 40000, false, true, 65536},
        {300000, 65000, false, true, 65536},
        {300000, 70000, false, false, 65536},
        {8000000, 79000, false, true, 80000},
        {8000000, 120000, false, false, 80000},
        {300000000, 2000000, false, false, kMPEGPS_StartBudget},
        {300000, 200000, true, true, 200000},
        {8000000, 1000000, true, true, 1000000},
        {8000000, 1100000, true, false, kMPEGPS_StartBudget},
        {300000000, 40000, true, true, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mSize) + " bytes, stream at " + std::to_string(c.mAt) +
                     (c.mfAnnounced ? ", announced" : ""));
        qvuint64 read = 0;
        std::unique_ptr<qvMediaInfo> info = Parse(LateLpcm(c.mSize, c.mAt, c.mfAnnounced), &read);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Has(kqvInfo_AudioCodec), c.mfParsed);
        // The start phase and the tail section.
        EXPECT_LT(read, c.mReadTo + 3 * kChunk + kMPEGPS_EndMaxBuffer);
    }
}

// ---------------------------------------------------------------------------
// Read bounds on recordings of any size: the head, at most the start budget,
// and the tail.

// One 2048-byte DVD pack holding a video packet: the repeating body.
Bytes VideoPack() {
    // The payload is a bare picture start code, enough for a valid video packet with a PTS. The
    // PTS of 2 s lies after the 1 s of the head.
    PsBuilder ps;
    ps.Pack(kSecond).Pes(0xE0, {0, 0, 1, 0}, 2 * kSecond);
    ps.PadTo(2048);
    return ps.Bytes();
}

Bytes HeadThenPacks(PsBuilder aHead) {
    // Takes the builder by value, so the padding leaves the caller's copy alone. 4096 is two packs
    // of 2048 bytes, so the head ends where a new pack may begin. The head must not be longer than
    // that.
    aHead.PadTo(4096);
    return aHead.Bytes();
}

TEST(MPEGPSParser2, LargeRecordingsAreReadWithinTheStartBudget) {
    constexpr qvuint64 kGiB = 1024ull * 1024 * 1024;
    PsBuilder late = Start();  // audio announced, never carried
    PsBuilder early = Start();
    early.Private1(0x80, kDvdAudioHeader, TwoAc3Frames());
    struct Case {
        const char* mName;
        Bytes mHead;
        // Does not depend on the file size: the three sizes in the loop are held to the same
        // limits, so reading that grows with the file fails on the larger ones.
        qvuint64 mStartBytes;  // what the start phase may read
        uint32_t mReads;
    };
    const Case cases[] = {
        {"announced audio never comes", HeadThenPacks(late), kMPEGPS_StartBudget, 40},
        {"every announced stream early", HeadThenPacks(early), kMPEGPS_ParseMinSize, 8},
    };
    for (const Case& c : cases) {
        // One percent of these sizes is 600000, 6400000 and about 64 million bytes, so the limits
        // are tried on very different shares of the file.
        for (qvuint64 size : {qvuint64{60000000}, qvuint64{640000000}, 6 * kGiB}) {
            SCOPED_TRACE(std::string(c.mName) + ", " + std::to_string(size) + " bytes");
            PatternStream stream(c.mHead, VideoPack(), size);
            MPEGPSParser2 parser(nullptr);
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
            // The start phase, a chunk it had begun, and one tail section.
            EXPECT_LE(stream.GetBytesRead(), c.mStartBytes + 3 * kChunk);
            EXPECT_LE(stream.GetReadCount(), c.mReads);
        }
    }
}

TEST(MPEGPSParser2, StreamsWithoutPacketsAreRefusedInFewReads) {
    // At 32768 bytes a read, going through 6 GiB would take 196608 reads, far from the 16 allowed
    // below.
    constexpr qvuint64 kSize = 6ull * 1024 * 1024 * 1024;
    PsBuilder pack;
    pack.Pack();
    PsBuilder padding;
    padding.Pack().Padding(2048 - PsBuilder::kPackSize);
    struct Case {
        const char* mName;
        Bytes mHead;
        Bytes mUnit;
    };
    // Each stream opens with a valid pack and is large enough, so the pack check passes and the
    // refusal has to come from finding no stream. Padding packets are well formed but carry none,
    // so they must not keep the search going either.
    const Case cases[] = {
        {"a pack, then zeros", pack.Bytes(), {0}},
        {"a pack, then bytes without a start code", pack.Bytes(), {0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"packs of padding only", padding.Bytes(), padding.Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PatternStream stream(c.mHead, c.mUnit, kSize);
        MPEGPSParser2 parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        EXPECT_EQ(info, nullptr);
        EXPECT_LE(stream.GetReadCount(), 16u);
    }
}

// ---------------------------------------------------------------------------
// Duration and bit rate from the first and last PTS.

TEST(MPEGPSParser2, DurationFromTheFirstAndLastPresentationTimeStamps) {
    struct Case {
        int64_t mLastPts;
        size_t mSize;
        uint32_t mDuration;  // 0: none
    };
    // The first PTS is 1 s, and the difference is cut to whole seconds: 10 - 1 gives 9, while 1.5
    // - 1 gives 0, which counts as no duration. In the last row the two stamps are a megabyte
    // apart, so the later one has to come from the tail.
    const Case cases[] = {
        {10 * kSecond, 80000, 9},
        {kSecond + kSecond / 2, 80000, 0},
        {2 * kSecond, 200000, 1},
        {101 * kSecond, 1048576, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLastPts);
        PsBuilder ps = Start();
        std::unique_ptr<qvMediaInfo> info = Parse(Finish(ps, c.mSize, c.mLastPts));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mDuration);
        // Integer arithmetic in the parser's order, as another order would round differently:
        // 80000 * 8 / 9 = 71111, and 95 percent of that is 67555. Without a duration no rate is
        // expected, and the condition also avoids dividing by zero.
        uint32_t eb = c.mDuration ? static_cast<uint32_t>(c.mSize * 8 / c.mDuration * 95 / 100) : 0;
        EXPECT_EQ(info->GetUInt32(kqvInfo_EstimatedBitRate, 0), eb);
    }
}

// ---------------------------------------------------------------------------
// DLNA profiles.

struct DlnaCase {
    const char* mName;
    uint32_t mWidth, mHeight;
    std::vector<const char*> mAudio;  // codecs of the audio tracks
    const char* mProfile;             // NULL: none
    // Whether the class name is expected, apart from the profile. The rows show that it is set
    // once MIME type, video track count, video codec and audio track count are accepted, even if
    // size or audio codec then lead to no profile.
    bool mfClass;
    // This member and the two after it have defaults and come last, so most rows can leave them
    // out.
    const char* mVideoCodec = "MPEG-2";
    const char* mMime = "video/mpeg";
    int mVideoTracks = 1;
};

qvMediaInfo DlnaRecord(const DlnaCase& c) {
    qvMediaInfo info;
    info.Set(kqvInfo_MimeType, c.mMime);
    // Zero video tracks and an empty audio list leave their count keys unset instead of storing 0,
    // the way a parsed stream without such a track would look.
    if (c.mVideoTracks) info.Set(kqvInfo_HasVideoTrack, c.mVideoTracks);
    info.Set(kqvInfo_VideoCodec, c.mVideoCodec);
    info.Set(kqvInfo_Width, c.mWidth);
    info.Set(kqvInfo_Height, c.mHeight);
    for (uint32 i = 0; i < c.mAudio.size(); ++i)
        info.Set(qvInfoAudioID(i + 1, kqvInfo_AudioCodec), c.mAudio[i]);
    if (!c.mAudio.empty()) info.Set(kqvInfo_AudioTrackCount, static_cast<uint32>(c.mAudio.size()));
    return info;
}

TEST(MPEGPSParser2, DLNAProfilesByVideoSizeAndAudioCodec) {
    // AC-3, MP2 and LPCM share the plain PAL and NTSC profiles, and E-AC-3 has its own pair. DTS
    // falls back to the HD profile for any size that is not PAL or NTSC, as 720 by 500 shows,
    // while the other codecs get no profile there. DTS-HD maps to one profile at both sizes.
    const DlnaCase cases[] = {
        {"PAL AC-3", 720, 576, {"AC3"}, "MPEG_PS_PAL", true},
        {"PAL MP2", 352, 288, {"MP2"}, "MPEG_PS_PAL", true},
        {"NTSC LPCM", 720, 480, {"LPCM"}, "MPEG_PS_NTSC", true},
        {"NTSC 240 lines", 352, 240, {"AC3"}, "MPEG_PS_NTSC", true},
        {"PAL E-AC-3", 720, 576, {"AC3+"}, "MPEG_PS_PAL_XAC3", true},
        {"NTSC E-AC-3", 704, 480, {"AC3+"}, "MPEG_PS_NTSC_XAC3", true},
        {"PAL DTS", 720, 576, {"DTS"}, "MPEG_PS_SD_DTS", true},
        {"NTSC DTS", 720, 480, {"DTS"}, "MPEG_PS_SD_DTS", true},
        {"HD DTS", 1920, 1080, {"DTS"}, "MPEG_PS_HD_DTS", true},
        {"DTS, 720 wide and 500 high", 720, 500, {"DTS"}, "MPEG_PS_HD_DTS", true},
        {"DTS-HD PAL", 720, 576, {"DTSHD"}, "MPEG_PS_HD_DTSHD", true},
        {"DTS-HD HD", 1920, 1080, {"DTSHD"}, "MPEG_PS_HD_DTSHD", true},
        {"1280 wide AC-3", 1280, 720, {"AC3"}, nullptr, true},
        {"721 wide, 576 high", 721, 576, {"AC3"}, nullptr, true},
        {"720 wide, 720 high", 720, 720, {"AC3"}, nullptr, true},
        {"two tracks: the first decides", 720, 576, {"DTS", "AC3"}, "MPEG_PS_SD_DTS", true},
        {"AAC", 720, 576, {"AAC"}, nullptr, true},
        {"three audio tracks", 720, 576, {"AC3", "AC3", "AC3"}, nullptr, false},
        {"no audio", 720, 576, {}, nullptr, false},
        // MPEG-1 video has the MPEG1 profile's rules (the audio's rate and
        // bit rate, missing here), never the MPEG-2 program-stream ones.
        {"MPEG-1 video", 352, 288, {"MP2"}, nullptr, true, "MPEG-1"},
        {"MPEG-4 video", 720, 576, {"AC3"}, nullptr, false, "MPEG-4"},
        {"another MIME type", 720, 576, {"AC3"}, nullptr, false, "MPEG-2", "video/mp2t"},
        {"no video track", 720, 576, {"AC3"}, nullptr, false, "MPEG-2", "video/mpeg", 0},
    };
    for (const DlnaCase& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info = DlnaRecord(c);
        MPEGPSParser2 parser(nullptr);
        // The return value must say exactly whether a profile was written, and without one the
        // DLNA key must read as an empty string.
        EXPECT_EQ(parser.AdjustDLNAInfo(&info), c.mProfile != nullptr);
        EXPECT_EQ(info.GetCString(kqvInfo_DLNA),
                  c.mProfile ? std::string("DLNA.ORG_PN=") + c.mProfile : std::string());
        EXPECT_EQ(info.GetCString(kqvInfo_ClassName), c.mfClass ? "item.videoItem" : "");
    }
}

TEST(MPEGPSParser2, DLNAFailuresAreLogged) {
    struct Case {
        DlnaCase mRecord;
        const char* mMessage;
    };
    // Each record is acceptable up to the one property its message names, so the check before it
    // passes and the log shows which test refused it. The audio count row has no count key at all
    // and must be logged as 0.
    const Case cases[] = {
        {{"mime", 720, 576, {"AC3"}, nullptr, false, "MPEG-2", "audio/mpeg"},
         "MPEGPSParser2: AdjustDLNAInfo wrong MIME type audio/mpeg\n"},
        {{"vt", 720, 576, {"AC3"}, nullptr, false, "MPEG-2", "video/mpeg", 2},
         "MPEGPSParser2: No DLNA profile with video track count: 2\n"},
        {{"vc", 720, 576, {"AC3"}, nullptr, false, "AVC"},
         "MPEGPSParser2: No DLNA profile with video codec: AVC\n"},
        {{"ta", 720, 576, {}, nullptr, false},
         "MPEGPSParser2: No DLNA profile with audio track count: 0\n"},
        {{"ca", 720, 576, {"MP3"}, nullptr, true},
         "MPEGPSParser2: No DLNA profile with audio codec: MP3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRecord.mName);
        qvMediaInfo info = DlnaRecord(c.mRecord);
        LogCapture log(3);
        MPEGPSParser2 parser(nullptr);
        // A new parser and a new capture for each row keep a message from an earlier case from
        // satisfying a later one.
        EXPECT_FALSE(parser.AdjustDLNAInfo(&info));
        EXPECT_TRUE(log.Contains(c.mMessage));
    }
}

TEST(MPEGPSParser2, ProtocolInfoListsEveryProfile) {
    MPEGPSParser2 parser(nullptr);
    // Compared as one string, so the order of the entries and the commas between them count too. A
    // new profile has to be added here in its place.
    EXPECT_EQ(parser.GetDLNAInfo(),
              "video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC,video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC_XAC3,"
              "video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL,video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL_XAC3,"
              "video/mpeg:DLNA.ORG_PN=MPEG_PS_SD_DTS,video/mpeg:DLNA.ORG_PN=MPEG_PS_HD_DTS,"
              "video/mpeg:DLNA.ORG_PN=MPEG_PS_HD_DTSHD");
}

// ---------------------------------------------------------------------------
// Real files, against what ffprobe reports of them.

bool MPEGAudioLinked() {
    // Looks for the stream parser by its exact registered name. Which parsers are in the registry
    // depends on what the test program was linked with, so the MP2 expectations are chosen at run
    // time.
    size_t count = 0;
    const qvEltStreamParserEntry* entries = qvEltStreamRegistry_Entries(&count);
    for (size_t i = 0; i < count; ++i) {
        if (std::string(entries[i].mName) == "MPEGAudio") return true;
    }
    return false;
}

struct RealCase {
    const char* mPath;
    uint32_t mWidth, mHeight;
    float mFrameRate;
    // Has a fraction, whereas the record holds whole seconds, so the comparison allows a
    // difference of less than one second.
    double mDuration;  // ffprobe's
    const char* mAudio;
    uint32_t mChannels, mRate, mBitRate;
    const char* mProfile;  // NULL: none
};

const RealCase kRealCases[] = {
    {"mpegps/ff_dvd_mpeg2_ac3_pal.vob", 720, 576, 25, 1.97, "AC3", 2, 48000, 64000, "MPEG_PS_PAL"},
    {"mpegps/ff_vob_mpeg2_ac3_ntsc.mpg", 720, 480, 30000.0f / 1001, 1.91, "AC3", 6, 48000, 96000,
     "MPEG_PS_NTSC"},
    {"mpegps/ff_dvd_mpeg2_dts_pal.vob", 720, 576, 25, 1.96, "DTS", 1, 48000, 256000,
     "MPEG_PS_SD_DTS"},
    {"mpegps/ff_dvd_mpeg2_lpcm_ntsc.vob", 720, 480, 30000.0f / 1001, 1.84, "LPCM", 1, 48000, 768000,
     "MPEG_PS_NTSC"},
    {"mpegps/ff_vob_mpeg2_ac3_720p.mpg", 1280, 720, 25, 1.82, "AC3", 1, 48000, 64000, nullptr},
    {"mpegps/ff_vob_mpeg2_mp2_pal.mpg", 720, 576, 25, 1.97, "MP2", 1, 48000, 64000, "MPEG_PS_PAL"},
    {"mpegps/gst_mpegpsmux_mpeg2_mp2.mpg", 720, 576, 25, 1.80, "MP2", 1, 48000, 64000,
     "MPEG_PS_PAL"},
};

TEST(MPEGPSParser2, RealFilesMatchFfprobe) {
    const bool mpegAudio = MPEGAudioLinked();
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.mPath);
        Bytes bytes = ReadDataFile(c.mPath);
        // Fails clearly when a data file is missing, instead of reporting an unexplained refusal
        // further down.
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<qvMediaInfo> info = Parse(bytes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mHeight);
        EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), c.mFrameRate, 0.01);
        // Subtracting a double makes the whole expression a double, so a shorter duration does not
        // wrap around as an unsigned value. For 1.97 both 1 and 2 pass, but 0 does not.
        EXPECT_LT(std::fabs(info->GetUInt32(kqvInfo_Duration, 0) - c.mDuration), 1.0);
        uint32_t du = info->GetUInt32(kqvInfo_Duration, 0);
        // Without a duration there is no rate to compare, and the formula would divide by zero.
        if (du) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_EstimatedBitRate, 0),
                      static_cast<uint32_t>(bytes.size() * 8 / du * 95 / 100));
        }
        if (std::string(c.mAudio) == "MP2" && !mpegAudio) {
            // Without the MPEG audio stream parser the audio stream is not read.
            EXPECT_FALSE(info->Has(kqvInfo_AudioCodec));
            // No audio track also means no profile, because the DLNA rules refuse a track count of
            // zero.
            EXPECT_FALSE(info->Has(kqvInfo_DLNA));
            continue;
        }
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudio);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA),
                  c.mProfile ? std::string("DLNA.ORG_PN=") + c.mProfile : std::string());
    }
}

// Recordings from DVD and VCD authoring tools, against ffprobe and
// MediaInfo: the late first audio pack of mplex's DVD stream (124 KiB in),
// MPEG-1 packs and Video CD zero fill, ADTS AAC under an MPEG audio stream id.
TEST(MPEGPSParser2, AuthoringToolRecordingsMatchThePeers) {
    // The MP2 rows rely on the MPEG audio stream parser being linked in. Its absence is not
    // handled here as it is in the test above.
    struct Case {
        const char* mPath;
        const char* mVideo;
        uint32_t mWidth, mHeight;
        const char* mAudio;
        uint32_t mRate, mChannels;
        double mDuration;      // ffprobe's
        const char* mProfile;  // NULL: none
        // Last and with a default, so the rows without a stored picture shape can omit it. They
        // expect width / height, for instance 720 / 480 = 1.5.
        float mAspect = 0;     // 0: square samples, the picture's shape
    } const cases[] = {
        {"mpegps/dvdauthor_pal_ac3.vob", "MPEG-2", 720, 576, "AC3", 48000, 1, 2.93, "MPEG_PS_PAL",
         16.0f / 9},
        {"mpegps/mplex_dvd_ntsc_mp2.mpg", "MPEG-2", 720, 480, "MP2", 48000, 2, 1.92,
         "MPEG_PS_NTSC"},
        {"mpegps/mplex_vcd_pal.mpg", "MPEG-1", 352, 288, "MP2", 44100, 2, 1.99, "MPEG1"},
        {"mpegps/ff_ntsc_vcd.mpg", "MPEG-1", 352, 240, "MP2", 44100, 2, 2.01, "MPEG1"},
        {"mpegps/ff_mpeg1_system.bin", "MPEG-1", 352, 288, "MP2", 48000, 1, 2.84, nullptr},
        {"mpegps/gst_mpegpsmux_mpeg2_aac.mpg", "MPEG-2", 720, 576, "AAC_LC", 48000, 1, 2.03,
         nullptr},
        // H.264 under stream id 0xE0, told by the map's stream type 0x1B.
        {"mpegps/gst_mpegpsmux_h264_aac.mpg", "AVC1", 320, 240, "AAC_LC", 48000, 1, 2.03, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPath);
        std::unique_ptr<qvMediaInfo> info = Parse(ReadDataFile(c.mPath));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mVideo);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mHeight);
        EXPECT_FLOAT_EQ(info->GetFloat(kqvInfo_VideoAspectRatio, 0),
                        c.mAspect ? c.mAspect : static_cast<float>(c.mWidth) / c.mHeight);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudio);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        // Reads the duration in milliseconds, unlike the test before, and the division by 1000.0
        // keeps the fraction.
        EXPECT_LT(std::fabs(info->GetUInt32(kqvInfo_DurationMs, 0) / 1000.0 - c.mDuration), 1.0);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA),
                  c.mProfile ? std::string("DLNA.ORG_PN=") + c.mProfile : std::string());
    }
}

TEST(MPEGPSParser2, RegistryChoosesItForProgramStreams) {
    EXPECT_STREQ(qvParserRegistry_TypeForExtension("vob"), "MPEGPS");
    for (const char* ext : {"mpg", "mpeg", "mpe", "m2p", "vob", "vdr"})
        EXPECT_STREQ(qvParserRegistry_TypeForExtension(ext), "MPEGPS") << ext;
    Bytes bytes = ReadDataFile("mpegps/ff_dvd_mpeg2_ac3_pal.vob");
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    qvParseRequest request;
    // The path has none of the extensions listed above, so the registry must recognise the program
    // stream by its bytes.
    request.mPath = "/media/movie.bin";
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    ASSERT_NE(result.mInfo, nullptr);
    EXPECT_EQ(result.mType, "MPEGPS");
    // The result holds a plain pointer that belongs to the caller.
    delete result.mInfo;
}

// Every prefix of every file: a record or NULL, never a read past the bytes.
TEST(MPEGPSParser2, EveryPrefixOfTheRealFiles) {
    for (const RealCase& c : kRealCases) {
        Bytes bytes = ReadDataFile(c.mPath);
        std::vector<size_t> cuts;
        // Each length up to 256, where the headers at the front are cut at every byte, then steps
        // of 61. As 61 shares no factor with the 2048-byte pack size of a DVD, the cuts fall at
        // changing places within the packs.
        for (size_t n = 0; n < bytes.size(); n += n < 256 ? 1 : 61) cuts.push_back(n);
        // Adds each length within 40 bytes of the border where a stream becomes long enough. Some
        // lengths may appear twice, which costs time but changes nothing.
        for (size_t n = kFirstChunkEnd - 40; n < kFirstChunkEnd + 40 && n < bytes.size(); ++n)
            cuts.push_back(n);
        for (size_t cut : cuts) {
            SCOPED_TRACE(std::string(c.mPath) + " cut at " + std::to_string(cut));
            // A separate buffer of the cut length, so a read past the end leaves the data instead
            // of quietly finding the rest of the file.
            Bytes prefix(bytes.begin(), bytes.begin() + cut);
            std::unique_ptr<qvMediaInfo> info = Parse(prefix);
            // Below the border the stream must be refused. From there on a record or null is fine,
            // depending on what the cut left, and just the read limit in Parse() is checked.
            if (cut < kFirstChunkEnd) {
                EXPECT_EQ(info, nullptr);
            }
        }
    }
}

}  // namespace
