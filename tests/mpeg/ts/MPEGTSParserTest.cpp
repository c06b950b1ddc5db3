/*
 * Feeds transport streams to MPEGTSParser2 and checks the record it returns, the messages it logs
 * and how many bytes it reads. Most streams are built in memory: Build turns a Layout into a
 * complete file with a first and a last clock reference, while WithTables lets a test write its
 * own PAT and PMT ahead of a good video packet. Parse runs such bytes through a fresh parser.
 * Tests that limit reading call the parser on a stream object directly, because they need its read
 * counters afterwards. Recorded files from several muxers cover codecs, profiles, durations and
 * truncation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "frame/qvInfoKeys.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "mpeg/ts/qvTSEltStreamInfo.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MpegVideoBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/PatternStream.h"
#include "tests/support/PesBuilder.h"
#include "tests/support/TsBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPmtPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;
constexpr uint16_t kAudioPID = 0x101;

// aPTS counts 90 kHz ticks. The payload is made of headers alone, which is where the picture size
// and frame rate come from.
Bytes VideoPes(uint64_t aPTS) {
    MpegSequenceHeader sequence;
    sequence.mWidth = 720;
    sequence.mHeight = 576;
    MpegSequenceExtension extension;
    PesBuilder pes;
    pes.mStreamID = 0xE0;
    pes.mfPTS = true;
    pes.mPTS = aPTS;
    pes.mPayload =
        Concat({sequence.Build(), extension.Build(), MpegGopHeader(), MpegPictureHeader()});
    return pes.Build();
}

Bytes Ac3Pes(uint64_t aPTS) {
    Ac3Form form;
    form.mFrmsizecod = 8;  // 96 kbit/s at 48 kHz: 192 words
    PesBuilder pes;
    pes.mStreamID = 0xBD;
    pes.mfPTS = true;
    pes.mPTS = aPTS;
    // 192 words are 384 bytes. The second frame starts exactly where the size code of the first
    // one says, so a parser that looks for the next sync word finds it.
    EsBytes frames = Ac3Frame(form, 384);
    Append(frames, Ac3Frame(form, 384));
    pes.mPayload = frames;
    return pes.Build();
}

Bytes DtsPes() {
    DtsCoreForm form;
    form.mFsize = 1023;
    PesBuilder pes;
    pes.mStreamID = 0xBD;
    pes.mfPTS = true;
    pes.mPTS = 90000;
    // The DTS size field stores the frame length minus one, so 1023 means 1024 bytes. As with
    // AC-3, a second frame follows directly.
    EsBytes frames = DtsCoreFrame(form);
    Append(frames, DtsCoreFrame(form));
    pes.mPayload = frames;
    return pes.Build();
}

// What a test may vary in the file made by Build. The defaults give a valid program with MPEG-2
// video and AC-3 audio, so a test sets just the fields it is about.
struct Layout {
    uint32_t mPacketSize = 188;
    // Matters for 192-byte packets, which carry four bytes of time stamp before the sync byte.
    uint32_t mTimeStamp = 0x01020304;
    uint8_t mAudioType = 0x81;
    Bytes mAudioDescriptors;
    Bytes mProgramDescriptors;
    // Chooses the audio payload independently of mAudioType, so the type in the PMT and the real
    // content can differ.
    bool mfDts = false;
    uint64_t mFirstPCR = 90000;
    uint64_t mLastPCR = 90000 + 9 * 90000;  // 9 s later
    size_t mPadding = 20;
};

Bytes Build(const Layout& aLayout) {
    TsBuilder ts(aLayout.mPacketSize, aLayout.mTimeStamp);
    // Program number 0 points to the network PID and is not a program; the parser must not take
    // 0x10 for a PMT PID.
    ts.Pat({{0, 0x10}, {1, kPmtPID}});
    ts.Pmt(kPmtPID, kVideoPID,
           {{0x02, kVideoPID, {}}, {aLayout.mAudioType, kAudioPID, aLayout.mAudioDescriptors}},
           aLayout.mProgramDescriptors);
    // The first clock reference travels with the video packet; the duration is measured from here
    // to the packet added last.
    ts.Pes(kVideoPID, VideoPes(90000), true, aLayout.mFirstPCR);
    ts.Pes(kAudioPID, aLayout.mfDts ? DtsPes() : Ac3Pes(90000));
    ts.Padding(aLayout.mPadding);
    // A packet with no payload, just an adaptation field with the closing clock reference. After
    // the 4-byte header and the length byte, 183 bytes fill the 188.
    TsPacketForm last;
    last.mPID = kVideoPID;
    last.mfPayload = false;
    last.mAdaptationLength = 183;
    last.mfPCR = true;
    last.mPCRBase = aLayout.mLastPCR;
    ts.Packet(last);
    return ts.Get();
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afKnownSize = true) {
    MPEGTSParser2 parser(nullptr);
    return ParseBytes(parser, aBytes, afKnownSize);
}

TEST(MPEGTSParser, ProgramWithVideoAndAudio) {
    auto info = Parse(Build(Layout()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mpeg");
    EXPECT_FALSE(info->Has(kqvInfo_MPEG_TTS_HasTimeStamps));
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 576u);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    // The clock runs from 90000 to 900000, and 810000 ticks at 90 kHz are 9 seconds.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 9u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_TransportSystem, 0), 65u);  // one ATSC hint: type 0x81
}

TEST(MPEGTSParser, Synchronisation) {
    struct Case {
        const char* mName;
        uint32_t mPacketSize;
        uint32_t mTimeStamp;
        size_t mShift;  // bytes added at the start
        const char* mMime;
        int mTimeStamps;  // -1: no "ts"
    } const cases[] = {
        {"188 at 0", 188, 0, 0, "video/mpeg", -1},
        {"188 at 5", 188, 0, 5, "video/mpeg", -1},
        {"192 with time stamps", 192, 0x01020304, 0, "video/vnd.dlna.mpeg-tts", 1},
        {"192 with zero time stamps", 192, 0, 0, "video/vnd.dlna.mpeg-tts", 0},
        {"192 after garbage", 192, 0x01020304, 100, "video/vnd.dlna.mpeg-tts", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Layout layout;
        layout.mPacketSize = c.mPacketSize;
        layout.mTimeStamp = c.mTimeStamp;
        Bytes bytes = Build(layout);
        // The filler is 0x11 and not the sync byte 0x47, so the added bytes offer no false start.
        bytes.insert(bytes.begin(), c.mShift, 0x11);
        auto info = Parse(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        if (c.mTimeStamps < 0) {
            EXPECT_FALSE(info->Has(kqvInfo_MPEG_TTS_HasTimeStamps));
        } else {
            // The default of 9 tells a missing key from a stored 0, which is a valid result here:
            // 192-byte packets whose time stamps are zero.
            EXPECT_EQ(info->GetUInt32(kqvInfo_MPEG_TTS_HasTimeStamps, 9),
                      static_cast<uint32_t>(c.mTimeStamps));
        }
    }
}

// A 192-byte stream whose first sync byte is at 2 (its time stamp cut off)
// starts with its second packet instead of a position before the file: a PAT
// repeated there is found.
TEST(MPEGTSParser, SyncByteBeforeTheFirstTimeStamp) {
    TsBuilder ts(192);
    // With two bytes cut off, the first packet would have to start at -2, while the second starts
    // at 190 with its sync byte at 194. The first PAT goes with its packet, so the repeated one
    // has to serve.
    ts.Pat({{1, kPmtPID}}).Pat({{1, kPmtPID}});
    ts.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {}}});
    ts.Pes(kVideoPID, VideoPes(90000), true, 90000).Padding(6);
    Bytes bytes(ts.Get().begin() + 2, ts.Get().end());
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/vnd.dlna.mpeg-tts");
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
}

// Puts the tables written by aTables before one good video packet on kVideoPID and some null
// packets. The video is the same for each caller, so success or failure depends on the tables.
Bytes WithTables(const std::function<void(TsBuilder&)>& aTables) {
    TsBuilder ts;
    aTables(ts);
    ts.Pes(kVideoPID, VideoPes(90000), true, 90000);
    ts.Padding(8);
    return ts.Get();
}

// Durations from the first and the last clock reference (90 kHz), as whole
// seconds ("du") and as milliseconds plus one frame ("dm").
TEST(MPEGTSParser, ClockSpans) {
    constexpr uint64_t kSecond = 90000;
    // The clock base has 33 bits and returns to 0 after 2^33 ticks, about 26.5 hours.
    constexpr uint64_t kClock = 1ull << 33;
    // In the wrapped case the clock runs 4 s up to 2^33 and 5 s beyond it, which makes 9 s. A step
    // back must not be read the same way: an hour back would otherwise come out as a recording of
    // about 25.5 hours. Those cases expect no duration.
    struct Case {
        const char* mName;
        uint64_t mFirst, mLast;
        int64_t mDu;  // -1: none
        int64_t mSpanMs;
    } const cases[] = {
        {"9 s", kSecond, 10 * kSecond, 9, 9000},
        {"a clock that starts at 0", 0, 9 * kSecond, 9, 9000},
        {"3.01 s", kSecond, kSecond + 270900, 3, 3010},
        {"wrapped once", kClock - 4 * kSecond, 5 * kSecond, 9, 9000},
        {"an hour back: a discontinuity", 2 * 3600 * kSecond, 3600 * kSecond, -1, -1},
        {"61 s back", 100 * kSecond, 39 * kSecond, -1, -1},
        {"one second back: no duration", 10 * kSecond, 9 * kSecond, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Layout layout;
        layout.mFirstPCR = c.mFirst;
        layout.mLastPCR = c.mLast;
        auto info = Parse(Build(layout));
        ASSERT_TRUE(info);
        // The default of -1 makes a missing key equal to the "none" of the table.
        EXPECT_EQ(info->GetInt(kqvInfo_Duration, -1), c.mDu);
        if (c.mSpanMs < 0) {
            EXPECT_FALSE(info->Has(kqvInfo_DurationMs));
            continue;
        }
        const float rate = info->GetFloat(kqvInfo_VideoFrameRate, 0);
        ASSERT_GT(rate, 0);
        // The clock references mark the start of pictures, so the last one's own time is added,
        // rounded to a millisecond: at 25 frames per second 9000 becomes 9040.
        EXPECT_EQ(info->GetInt(kqvInfo_DurationMs, -1),
                  c.mSpanMs + static_cast<int64_t>(1000 / rate + 0.5f));
    }
}

TEST(MPEGTSParser, ClassByStreamsFound) {
    auto video = Parse(Build(Layout()));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetCString(kqvInfo_ClassName), "item.videoItem");
    // This file carries audio streams only, so the class has to change to an audio item although
    // the container is the same.
    Bytes bytes = ReadDataFile("audio_es/ts_adts_ac3_dts.ts");
    auto audio = Parse(bytes);
    ASSERT_TRUE(audio);
    EXPECT_FALSE(audio->Has(kqvInfo_HasVideoTrack));
    EXPECT_EQ(audio->GetCString(kqvInfo_ClassName), "item.audioItem");
}

// The smallest useful map: one MPEG-2 video stream on the PID where WithTables puts its video
// packet.
void OnePmt(TsBuilder& aTs) {
    aTs.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {}}});
}

// The tables come from one packet: a length that reaches past it is refused.
TEST(MPEGTSParser, TableEdges) {
    // A valid PMT body for cases that damage it: five bytes of section header, PCR PID 0x100, no
    // program descriptors, then one stream of type 0x02 on PID 0x100. The last two bytes are its
    // ES_info_length; the high bits in 0xE1 and 0xF0 are reserved.
    const Bytes pmtBody = {0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00,
                           0xF0, 0x00, 0x02, 0xE1, 0x00, 0xF0, 0x00};
    // A null mMessage means the log is not checked. The messages print PIDs in decimal: 0x1000 is
    // 4096 and 0x1100 is 4352.
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        const char* mMessage;
    } const cases[] = {
        {"one program and the network entry", WithTables([](TsBuilder& t) {
             t.Pat({{0, 0x10}, {1, kPmtPID}});
             OnePmt(t);
         }),
         true, nullptr},
        // A multiplex: the first program of the PAT whose map lists a stream.
        {"two programs, the first mapped", WithTables([](TsBuilder& t) {
             t.Pat({{1, kPmtPID}, {2, 0x1100}});
             OnePmt(t);
         }),
         true, "MPEGTSParser2: reading program 1 of 2 (PMT PID 4096)\n"},
        {"two programs, the first with an empty map", WithTables([](TsBuilder& t) {
             t.Pat({{1, 0x1100}, {2, kPmtPID}});
             // PCR PID 0x1FFF says the program has no clock. A map without streams is well formed
             // but gives nothing to read, so the parser moves on to the second program.
             t.Pmt(0x1100, 0x1FFF, {});
             OnePmt(t);
         }),
         true, "MPEGTSParser2: program with PMT PID 4352 has no stream, skipped\n"},
        {"two programs, the first map after the second", WithTables([](TsBuilder& t) {
             // The order in the PAT counts, not the order in which maps arrive: the map of the
             // second program comes first, yet program 1 is chosen.
             t.Pat({{1, 0x1100}, {2, kPmtPID}});
             OnePmt(t);
             t.Pmt(0x1100, kVideoPID, {{0x02, kVideoPID, {}}});
         }),
         true, "MPEGTSParser2: reading program 1 of 2 (PMT PID 4352)\n"},
        {"two programs, neither mapped", WithTables([](TsBuilder& t) {
             t.Pat({{1, 0x1100}, {2, 0x1200}});
         }),
         false, "MPEGTSParser2: Multiple Program Transport Stream: 2 programs\n"},
        {"no program", WithTables([](TsBuilder& t) {
             // The network entry alone does not count as a program, even though a usable PMT
             // follows.
             t.Pat({{0, 0x10}});
             OnePmt(t);
         }),
         false, "MPEGTSParser2: No program found in PAT\n"},
        {"pointer field of 3", WithTables([](TsBuilder& t) {
             // The section starts three bytes after the pointer field, so the parser has to skip
             // them before it reads the table id.
             t.Pat({{1, kPmtPID}}, 3);
             OnePmt(t);
         }),
         true, nullptr},
        {"PAT section longer than its packet", WithTables([](TsBuilder& t) {
             // The last argument sets the declared section length. 200 cannot fit in a 188-byte
             // packet, whatever the body holds.
             t.Section(0, 0x00, {0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00}, 0, 200);
             OnePmt(t);
         }),
         false, "MPEGTSParser2: Can't read PSI while looking for PAT\n"},
        {"PMT section longer than its packet", WithTables([&](TsBuilder& t) {
             t.Pat({{1, kPmtPID}});
             // One byte too many: of 188 bytes the packet header takes 4, the pointer field 1, and
             // the table id with the length 3, which leaves 180 for the section.
             t.Section(kPmtPID, 0x02, pmtBody, 0, 181);
         }),
         false, "MPEGTSParser2: Can't read PSI while looking for PMT\n"},
        {"ES_info_length past the section", WithTables([&](TsBuilder& t) {
             t.Pat({{1, kPmtPID}});
             Bytes body = pmtBody;
             // Changes ES_info_length from 0 to 64 although no descriptor follows.
             body.back() = 0x40;
             t.Section(kPmtPID, 0x02, body);
         }),
         false, nullptr},
        {"descriptor past its ES_info", WithTables([](TsBuilder& t) {
             t.Pat({{1, kPmtPID}});
             // The descriptor claims 16 bytes but its stream entry holds four more. The lengths of
             // the section and the entry are right, so the check has to be made inside the
             // descriptor loop.
             t.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {0x0A, 0x10, 'e', 'n', 'g', 0}}});
         }),
         false, nullptr},
        {"PMT PID never carried", WithTables([](TsBuilder& t) {
             t.Pat({{1, 0x1234}});
         }),
         false, "MPEGTSParser2: Can't read PSI while looking for PMT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Created anew for each case and before the parse, so a message from an earlier case
        // cannot satisfy this one.
        LogCapture log;
        auto info = Parse(c.mFile);
        EXPECT_EQ(info != nullptr, c.mfRecord);
        if (c.mMessage) {
            EXPECT_TRUE(log.Contains(c.mMessage));
        }
    }
}

// A map refused at its last descriptor counts nothing: the broadcast hint of
// its ATSC audio stream, and its subtitles, are not the next program's.
TEST(MPEGTSParser, ARefusedMapLeavesNoHintOrSubtitle) {
    // A DVB subtitling descriptor with one 8-byte entry: language, type and two page ids. It is
    // valid, so it would count if its map were accepted.
    const Bytes subtitling = {0x59, 0x08, 'e', 'n', 'g', 0x10, 0x00, 0x01, 0x00, 0x01};
    auto info = Parse(WithTables([&](TsBuilder& t) {
        t.Pat({{1, 0x1100}, {2, kPmtPID}});
        // The damage sits in the last stream, so the audio type and the subtitles have been passed
        // by the time the map is refused. Anything stored along the way has to be dropped again.
        t.Pmt(0x1100, kVideoPID,
              {{0x81, kAudioPID, {}},
               {0x06, 0x102, subtitling},
               {0x02, kVideoPID, {0x0A, 0x10, 'e', 'n', 'g', 0}}});
        OnePmt(t);
    }));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_FALSE(info->Has(kqvInfo_TransportSystem));
    EXPECT_FALSE(info->Has(kqvInfo_SubtitleTrackCount));
}

TEST(MPEGTSParser, DescriptorsAndStreamTypes) {
    // An ISO 639 language descriptor: four bytes, the code "deu" and an audio type of 0.
    const Bytes lang = {0x0A, 0x04, 'd', 'e', 'u', 0x00};
    // Sets what the PMT declares against what the packets hold. Type 0x06 is private data and
    // names no codec, so the codec must come from the descriptors or from the payload itself. The
    // unknown type still gives a record because the video is good, but with no audio codec.
    struct Case {
        const char* mName;
        uint8_t mType;
        Bytes mDescriptors;
        Bytes mProgramDescriptors;
        bool mfDts;
        const char* mCodec;
        const char* mLanguage;
        uint32_t mSystem;  // 0: no "TS"
    } const cases[] = {
        {"ATSC AC-3 type", 0x81, lang, {}, false, "AC3", "deu", 65},
        {"private data found to be AC-3", 0x06, lang, {}, false, "AC3", "deu", 0},
        {"private data found to be DTS", 0x06, {}, {}, true, "DTS", "", 0},
        {"registration DTS2", 0x06, {0x05, 0x04, 'D', 'T', 'S', '2'}, {}, true, "DTS", "", 0},
        {"DVB AC-3 descriptor", 0x06, {0x6A, 0x01, 0x00}, {}, false, "AC3", "", 66},
        {"DTS as ffmpeg writes it", 0x82, {}, {}, true, "DTS", "", 0},
        {"language at program level changes nothing", 0x81, {}, lang, false, "AC3", "", 65},
        {"unknown type", 0x99, {}, {}, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Layout layout;
        layout.mAudioType = c.mType;
        layout.mAudioDescriptors = c.mDescriptors;
        layout.mProgramDescriptors = c.mProgramDescriptors;
        layout.mfDts = c.mfDts;
        auto info = Parse(Build(layout));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioLanguage), c.mLanguage);
        EXPECT_EQ(info->GetUInt32(kqvInfo_TransportSystem, 0), c.mSystem);
    }
}

// A damaged packet is skipped and counted; one dropped byte does not end the
// start phase: the packets go on from the next sync byte.
TEST(MPEGTSParser, DamagedPackets) {
    TsBuilder ts;
    ts.Pat({{1, kPmtPID}});
    ts.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {}}, {0x81, kAudioPID, {}}});
    TsPacketForm bad;
    // The packet is on the audio PID and flagged as the start of a PES packet, so it would matter
    // if its error flag were ignored.
    bad.mPID = kAudioPID;
    bad.mfError = true;
    bad.mfStart = true;
    ts.Packet(bad);
    ts.Padding(3);
    Bytes bytes = ts.Get();
    // The loss falls in a null packet, so no content goes with it, but everything behind it moves:
    // the next sync byte is at 751 instead of 752.
    bytes.erase(bytes.begin() + 188 * 3 + 50);  // a byte lost in the fourth packet
    TsBuilder rest;
    rest.Pes(kVideoPID, VideoPes(90000), true, 90000).Pes(kAudioPID, Ac3Pes(90000)).Padding(20);
    bytes.insert(bytes.end(), rest.Get().begin(), rest.Get().end());
    LogCapture log;
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    // Video and audio both lie behind the lost byte, so finding them shows that the parser got
    // back in step.
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "MPEG-2");
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AC3");
    EXPECT_TRUE(
        log.Contains("MPEGTSParser2: Packet marked as wrong, 1 consecutive wrong packets\n"));
    EXPECT_TRUE(log.Contains("MPEGTSParser2: wrong packet size"));
}

TEST(MPEGTSParser, AdaptationFieldLongerThanThePacket) {
    TsBuilder ts;
    ts.Pat({{1, kPmtPID}});
    ts.Pmt(kPmtPID, kVideoPID, {{0x02, kVideoPID, {}}});
    Bytes bytes = ts.Get();
    // Video packets whose adaptation_field_length says 200.
    Bytes packet = {0x47, 0x41, 0x00, 0x30, 200};
    packet.resize(188, 0x00);
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), packet.begin(), packet.end());
    TsBuilder rest;
    rest.Pes(kVideoPID, VideoPes(90000), true, 90000).Padding(4);
    bytes.insert(bytes.end(), rest.Get().begin(), rest.Get().end());
    auto info = Parse(bytes);
    ASSERT_TRUE(info);
    // The size can come only from the good video packet behind the four damaged ones.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 720u);
}

// A PAT naming a PMT that never comes: the search gives up within its budget
// instead of reading the whole recording.
TEST(MPEGTSParser, AbsentProgramMapStopsWithinTheBudget) {
    TsBuilder head;
    head.Pat({{1, 0x1234}});
    TsBuilder null;
    null.Padding(1);
    const size_t size = 188u * 200000;  // 37.6 MB
    Bytes bytes(size);
    for (size_t at = 0; at + 188 <= size; at += 188)
        std::copy(null.Get().begin(), null.Get().end(), bytes.begin() + static_cast<long>(at));
    // Overwrites the start of the file with the PAT; null packets follow up to the end, and the
    // PMT on PID 0x1234 does not appear.
    std::copy(head.Get().begin(), head.Get().end(), bytes.begin());
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    MPEGTSParser2 parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
    EXPECT_FALSE(info);
    // The allowance above the search limit is two buffers, since reading goes by whole buffers and
    // may pass the limit before it stops.
    EXPECT_LE(stream.GetBytesRead(), kMPEGTS_TableSearchLimit + 2 * kMPEGTS_EndBufferSize);
}

// 6 GiB of null packets behind no tables, a PAT alone, or both tables whose
// streams are never carried: refused after the first MiB. (Each read is one
// 36096-byte window: 30 of them.)
TEST(MPEGTSParser, LargeStreamsWithoutContent) {
    // More than 32 bits can address, so sizes and positions in the parser have to be 64-bit.
    constexpr qvuint64 kSize = 6ull * 1024 * 1024 * 1024;
    TsBuilder null;
    null.Padding(1);
    TsBuilder pat;
    pat.Pat({{1, kPmtPID}});
    TsBuilder tables;
    tables.Pat({{1, kPmtPID}});
    OnePmt(tables);
    struct Case {
        const char* mName;
        Bytes mHead;
        bool mfRecord;
        // The limit depends on how far the parser gets: without complete tables the table search
        // ends it, with both tables the idle budget does, as no packet of the listed streams turns
        // up.
        qvuint64 mMaxBytes;
    } const cases[] = {
        {"null packets only", null.Get(), false, kMPEGTS_TableSearchLimit + kMPEGTS_EndBufferSize},
        {"a PAT, no PMT", pat.Get(), false, kMPEGTS_TableSearchLimit + kMPEGTS_EndBufferSize},
        {"tables, no stream packet", tables.Get(), false,
         kMPEGBase_IdleBudget + 2 * kMPEGTS_EndBufferSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PatternStream stream(c.mHead, null.Get(), kSize);
        MPEGTSParser2 parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        EXPECT_EQ(info != nullptr, c.mfRecord);
        EXPECT_LE(stream.GetBytesRead(), c.mMaxBytes);
        // Limits the number of reads as well, so many small reads fail even when the byte total is
        // fine. The 36096 bytes of a window are 188 times 192, which is a whole number of packets
        // of either size.
        EXPECT_LE(stream.GetReadCount(), c.mMaxBytes / kMPEGTS_EndBufferSize + 1);
    }
}

// The counter has 4 bits, so 0 follows 15 without a loss. A repeated value counts as lost, as does
// the step from 14 to 0 that leaves out 15, while a first value has nothing to be compared with.
TEST(MPEGTSParser, ContinuityCounters) {
    struct Case {
        std::vector<uint32_t> mCounters;
        bool mfLost;  // for the last one
    } const cases[] = {
        {{14, 15, 0}, false}, {{14, 14}, true}, {{14, 0}, true}, {{3}, false}, {{15, 0, 1}, false},
    };
    for (const Case& c : cases) {
        // Each case needs its own object, because the object remembers the previous counter. After
        // the loop, lost holds the answer for the last counter.
        qvTSEltStreamInfo info(0x100);
        bool lost = false;
        for (uint32_t counter : c.mCounters) lost = info.HasLostPackets(counter);
        EXPECT_EQ(lost, c.mfLost);
    }
}

TEST(MPEGTSParser, ProbeAndProtocolInfo) {
    Bytes file = Build(Layout());
    // The cursor covers 4096 bytes, so the file must not be shorter. The 20 null packets, at least
    // five of audio and the other four make 29 packets or more, at least 5452 bytes; keep this in
    // mind when changing the defaults of Layout.
    EXPECT_EQ(MPEGTSParser2::Probe(qvByteCursor(file.data(), 4096), file.size()), kqvProbe_Yes);
    Bytes zeros(4096, 0);
    EXPECT_EQ(MPEGTSParser2::Probe(qvByteCursor(zeros.data(), zeros.size()), zeros.size()),
              kqvProbe_No);
    // 500 bytes hold two whole packets and part of a third, which is too little for a yes even
    // though the sync bytes are right.
    EXPECT_EQ(MPEGTSParser2::Probe(qvByteCursor(file.data(), 500), 500), kqvProbe_No);
    MPEGTSParser2 parser(nullptr);
    // Asked of a parser that has parsed nothing: the list of supported profiles does not depend on
    // a file.
    EXPECT_NE(parser.GetDLNAInfo().Find("video/mpeg:DLNA.ORG_PN=MPEG_TS_SD_EU_ISO"),
              qvCString::kNotFound);
}

// Files of two muxers against ffprobe: codecs, sizes, rates, channels and
// the profile the tables give.
TEST(MPEGTSParser, RealFiles) {
    // An empty mProfile means that no DLNA profile may be reported, for instance because 176x144
    // fits no row.
    struct Case {
        const char* mFile;
        const char* mMime;
        const char* mVideo;
        uint32_t mWidth, mHeight;
        float mFrameRate;
        const char* mAudio;
        uint32_t mRate, mChannels;
        const char* mProfile;
    } const cases[] = {
        {"ts/mpeg2_sd_mp2.ts", "video/mpeg", "MPEG-2", 720, 480, 29.97f, "MP2", 48000, 2,
         "DLNA.ORG_PN=MPEG_TS_SD_NA_MPEG1_L2_ISO"},
        {"ts/mpeg2_sd_ac3.ts", "video/mpeg", "MPEG-2", 720, 480, 29.97f, "AC3", 48000, 2,
         "DLNA.ORG_PN=MPEG_TS_SD_NA_ISO"},
        {"ts/mpeg2_pal_ac3.ts", "video/mpeg", "MPEG-2", 720, 576, 50, "AC3", 48000, 2,
         "DLNA.ORG_PN=MPEG_TS_SD_EU_ISO"},
        {"ts/h264_aac.ts", "video/mpeg", "AVC1", 176, 144, 25, "AAC_LC", 48000, 1, ""},
        {"ts/h264_aac_latm.ts", "video/mpeg", "AVC1", 176, 144, 25, "AAC_LC_LATM", 48000, 1, ""},
        {"ts/h264_eac3.ts", "video/mpeg", "AVC1", 176, 144, 25, "AC3+", 48000, 1, ""},
        {"ts/h264_dts.ts", "video/mpeg", "AVC1", 176, 144, 25, "DTS", 48000, 2, ""},
        {"ts/h264_lpcm.m2ts", "video/vnd.dlna.mpeg-tts", "AVC1", 176, 144, 25, "LPCM", 48000, 2,
         ""},
        {"ts/hls_segment.ts", "video/mpeg", "AVC1", 176, 144, 25, "AAC_LC", 48000, 1, ""},
        {"ts/gst_h264_aac.ts", "video/mpeg", "AVC1", 176, 144, 25, "AAC_LC", 48000, 1, ""},
        // Main profile level 4.0, 1920x1080 16:9 at 30000/1001, AC-3 at 128 kbit/s:
        // inside the AVC_TS_NA Main row, in a plain TS.
        {"ts/h264_ac3_1080i.ts", "video/mpeg", "AVC1", 1920, 1080, 29.97f, "AC3", 48000, 2,
         "DLNA.ORG_PN=AVC_TS_NA_ISO"},
        // Main level 3.0, 480x576 square pixels (5:6) at 25p, AAC-LC in LATM: AVC_TS_EU.
        {"ts/h264_aac_latm_sd.ts", "video/mpeg", "AVC1", 480, 576, 25, "AAC_LC_LATM", 48000, 1,
         "DLNA.ORG_PN=AVC_TS_EU_ISO"},
        // mjpegtools' MP@ML 352x480 4:3 at 30000/1001 with AC-3 through GStreamer's muxer.
        {"ts/gst_mpeg2_ac3.ts", "video/mpeg", "MPEG-2", 352, 480, 29.97f, "AC3", 48000, 2,
         "DLNA.ORG_PN=MPEG_TS_SD_NA_ISO"},
        // GStreamer's 192-byte packets: time-stamped, and 176x144 takes no AVC_TS row.
        {"ts/gst_h264_ac3.m2ts", "video/vnd.dlna.mpeg-tts", "AVC1", 176, 144, 25, "AC3", 48000, 2,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        auto info = Parse(ReadDataFile(c.mFile));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mVideo);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mHeight);
        // Compared with a tolerance because 29.97 in the table stands for 30000/1001, which is
        // 29.97003.
        EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), c.mFrameRate, 0.01);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudio);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mProfile);
    }
}

// ffprobe gives 2.0 s (1.5 s for the mjpegtools file); the clock references
// span a little less, and the duration is in whole seconds (truncated).
TEST(MPEGTSParser, DurationFromTheEndScanOfSmallFiles) {
    for (const char* name : {"ts/mpeg2_sd_ac3.ts", "ts/h264_aac.ts", "ts/hls_segment.ts",
                             "ts/gst_h264_aac.ts", "ts/gst_mpeg2_ac3.ts"}) {
        SCOPED_TRACE(name);
        auto info = Parse(ReadDataFile(name));
        ASSERT_TRUE(info);
        // A span slightly under 2 s is truncated to 1, not rounded to 2.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 1u);
        EXPECT_GT(info->GetUInt32(kqvInfo_EstimatedBitRate, 0), 0u);
    }
}

TEST(MPEGTSParser, EveryPrefixOfRealFiles) {
    for (const char* name : {"ts/mpeg2_sd_ac3.ts", "ts/h264_aac.ts", "ts/h264_lpcm.m2ts",
                             "ts/gst_h264_aac.ts", "ts/gst_mpeg2_ac3.ts"}) {
        Bytes file = ReadDataFile(name);
        // Starts with an empty file and cuts every 7 bytes below 2048, then every 997. Neither
        // step shares a factor with 188 or 192, so the cuts fall at changing places inside a
        // packet, in headers as well as in payloads.
        for (size_t cut = 0; cut < file.size(); cut += (cut < 2048 ? 7 : 997)) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            Bytes prefix(file.begin(), file.begin() + static_cast<long>(cut));
            qvMemoryMediaStream stream(prefix.data(), prefix.size());
            MPEGTSParser2 parser(nullptr);
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            // Whether a record comes out is left open, as it depends on the cut. What must hold is
            // that parsing ends and reads each prefix no more than about twice, plus one buffer.
            EXPECT_LE(stream.GetBytesRead(), 2 * prefix.size() + kMPEGTS_EndBufferSize);
        }
    }
}

}  // namespace
