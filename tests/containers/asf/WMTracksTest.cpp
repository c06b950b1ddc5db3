#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/asf/WMParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/AsfBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/TrackCheck.h"

namespace {

typedef AsfBuilder A;
typedef std::vector<uint8_t> Bytes;

constexpr const char* kLanguageList = "7C4346A9-EFE0-4BFC-B229-393EDE415C85";
constexpr uint32_t kPacketSize = 3200;  // as AsfBuilder's File Properties give it

std::unique_ptr<qvMediaInfo> ParseAsf(const Bytes& aBytes) {
    WMParser parser(nullptr);
    return ParseBytes(parser, aBytes, true);
}

Bytes LanguageListObject(const std::vector<std::u16string>& aTags) {
    ByteWriter w;
    w.LE16(static_cast<uint32_t>(aTags.size()));
    for (const std::u16string& tag : aTags) {
        Bytes text = A::Utf16(tag);
        w.U8(static_cast<uint32_t>(text.size())).Bytes(text);
    }
    return A::Object(kLanguageList, w.Get());
}

// Extended Stream Properties with a Language List index.
Bytes ExtendedStream(uint16_t aStream, uint32_t aRate, uint16_t aLanguage) {
    ByteWriter w;
    w.LE64(0).LE64(0).LE32(aRate).LE32(3000).LE32(3000).LE32(aRate).LE32(3000);
    w.LE32(3000).LE32(1000).LE32(2).LE16(aStream).LE16(aLanguage).LE64(0).LE16(0).LE16(0);
    return A::Object(A::kExtendedStream, w.Get());
}

// A data packet (ASF 01.20.05 5.2) with no error correction, several
// payloads whose replicated data give these presentation times, padded to
// the packet size.
Bytes Packet(const std::vector<uint32_t>& aTimes, uint8_t aErrorCorrection = 0) {
    ByteWriter w;
    if (aErrorCorrection) w.U8(0x82).U8(0).U8(0);
    // Multiple payloads; padding length a WORD. Property flags: replicated
    // data length a BYTE, offset a DWORD, media object number a BYTE,
    // stream number a BYTE.
    w.U8(0x11).U8(0x5D).LE16(0).LE32(1000).LE16(0);
    w.U8(0x80 | static_cast<uint32_t>(aTimes.size()));
    for (uint32_t time : aTimes) {
        w.U8(1).U8(0).LE32(0).U8(8).LE32(4).LE32(time).LE16(4).LE32(0xABCDEF);
    }
    Bytes packet = w.Get();
    packet.resize(kPacketSize, 0);
    return packet;
}

// A header with no play duration (a broadcast's), then these packets.
Bytes StreamedFile(const std::vector<Bytes>& aPackets, uint64_t aPrerollMs = 3000) {
    Bytes file = A::File(
        {A::FileProperties(0, aPrerollMs), A::AudioStream(1, 0x161, 1, 22050, 4000, 16)}, 0);
    for (const Bytes& packet : aPackets) file.insert(file.end(), packet.begin(), packet.end());
    return file;
}

}  // namespace

// Files whose header gives no play duration: ffmpeg's asf_stream (packets
// framed by "$D" chunk headers) and GStreamer's asfmux streamable=true;
// three seconds each, as their sample counts make them.
TEST(WMTracksTest, StreamableFilesAreTimedByTheirLastPacket) {
    for (const char* name : {"asf/ffmpeg_stream.wma", "asf/gst_streamable.wma"}) {
        SCOPED_TRACE(name);
        Bytes bytes = ReadDataFile(name);
        qvMemoryMediaStream stream(bytes.data(), bytes.size());
        WMParser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 3u);
        // The head, then the last packet alone.
        EXPECT_EQ(stream.GetReadCount(), 2u);
        EXPECT_LE(stream.GetBytesRead(), 16384u + 4800u);
    }
}

TEST(WMTracksTest, LastPacketPresentationTimes) {
    struct Case {
        const char* mName;
        Bytes mFile;
        int mDuration;  // -1: none
    };
    const Bytes empty(kPacketSize, 0);
    Bytes garbage(kPacketSize, 0xFF);
    const Case cases[] = {
        // The latest time in the last packet, less the preroll, to the nearest second.
        {"several payloads", StreamedFile({Packet({3000}), Packet({9400, 9499, 9450})}), 6},
        {"rounds up", StreamedFile({Packet({3000}), Packet({9500})}), 7},
        {"error correction first", StreamedFile({Packet({3000}), Packet({8000}, 1)}), 5},
        {"only the last packet counts", StreamedFile({Packet({20000}), Packet({4000})}), 1},
        {"a partial packet at the end is not one",
         [&] {
             Bytes file = StreamedFile({Packet({3000}), Packet({5000})});
             file.resize(file.size() + kPacketSize / 2, 0x55);
             return file;
         }(),
         2},
        {"time within the preroll", StreamedFile({Packet({3000}), Packet({2999})}), -1},
        {"no payload time", StreamedFile({Packet({3000}), empty}), -1},
        {"garbage", StreamedFile({Packet({3000}), garbage}), -1},
        {"no whole packet", StreamedFile({Bytes(kPacketSize - 1, 0)}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseAsf(c.mFile);
        ASSERT_NE(info, nullptr);
        if (c.mDuration < 0) {
            EXPECT_FALSE(info->Has(kqvInfo_Duration));
        } else {
            EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), static_cast<uint32_t>(c.mDuration));
        }
    }
    // A stream of unknown size has no end to read from.
    Bytes file = StreamedFile({Packet({3000}), Packet({9000})});
    WMParser parser(nullptr);
    auto unknown = ParseBytes(parser, file, false);
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->Has(kqvInfo_Duration));
}

// The WMV profiles are Windows Media Video 9 (VC-1) profiles.
TEST(WMTracksTest, OnlyWindowsMediaVideo9IsProfiled) {
    struct Case {
        const char* mFourcc;
        const char* mProfile;  // nullptr: no "dl"
    };
    const Case cases[] = {
        {"WMV3", "DLNA.ORG_PN=WMVSPML_BASE"},
        {"WVC1", "DLNA.ORG_PN=WMVSPML_BASE"},
        {"WMVA", "DLNA.ORG_PN=WMVSPML_BASE"},
        {"WMV1", nullptr},
        {"WMV2", nullptr},
        {"MP43", nullptr},
        {"wmv3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFourcc);
        auto info = ParseAsf(
            A::File({A::FileProperties(50000000, 0), A::VideoStream(2, 320, 240, 24, c.mFourcc),
                     A::AudioStream(1, 0x161, 2, 44100, 8000, 16),
                     A::HeaderExtension({A::ExtendedStream(1, 64000, 0, 0),
                                         A::ExtendedStream(2, 300000, 0, 666667)})}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.videoItem");
        ExpectText(*info, kqvInfo_DLNA, c.mProfile);
    }
}

// ffmpeg's WMV with two audio languages (make_tracks.sh), as ffprobe lists it.
TEST(WMTracksTest, RealFileWithTwoLanguages) {
    auto info = ParseAsf(ReadDataFile("asf/two_audio.wmv"));
    ASSERT_NE(info, nullptr);
    ExpectAudioTracks(*info, {{"WMA2", 22050, 1, "eng"}, {"WMA2", 44100, 2, "ger"}});
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 32000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Audio_2_BitRate, 0), 64000u);
}

// Streams in header order; each one's language by its extended properties'
// index into the Language List.
TEST(WMTracksTest, AudioStreamsAndTheirLanguages) {
    auto info = ParseAsf(A::File(
        {A::FileProperties(50000000, 0), A::AudioStream(3, 0x161, 2, 44100, 16000, 16),
         A::AudioStream(5, 0x162, 6, 48000, 24000, 24),
         A::AudioStream(7, 0x160, 1, 22050, 2000, 16), A::AudioStream(9, 0x161, 2, 32000, 4000, 16),
         A::HeaderExtension({LanguageListObject({u"en-us", u"fr", u"x-none", u"deu"}),
                             ExtendedStream(9, 20000, 3), ExtendedStream(7, 10000, 2),
                             ExtendedStream(5, 192000, 1), ExtendedStream(3, 128000, 40)})}));
    ASSERT_NE(info, nullptr);
    ExpectAudioTracks(*info, {{"WMA2", 44100, 2, nullptr},
                              {"WMA3", 48000, 6, "fre"},
                              {"WMA1", 22050, 1, nullptr},
                              {"WMA2", 32000, 2, "deu"}});
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 128000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Audio_2_BitRate, 0), 192000u);
    EXPECT_EQ(info->GetUInt32(qvInfoAudioID(4, kqvInfo_AudioBitRate), 0), 20000u);
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=WMABASE");

    // The first stream's language index 0: "en-us".
    auto first = ParseAsf(A::File(
        {A::FileProperties(50000000, 0), A::AudioStream(1, 0x161, 2, 44100, 16000, 16),
         A::HeaderExtension({LanguageListObject({u"en-us"}), ExtendedStream(1, 128000, 0)})}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCString(kqvInfo_AudioLanguage), "eng");
    EXPECT_EQ(first->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
}
