/*
 * Builds small program streams in memory whose video is H.265 and checks how the program stream
 * map steers MPEGPSParser2. StreamMap makes the map packet, HevcAccessUnit the video bytes, and
 * ParseProgramStream joins them with packs and padding into one file and parses it. The video
 * payload is the same in each case, so the map decides the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/ps/MPEGPSParser2.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/HevcSpsBuilder.h"
#include "tests/support/PsBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A program_stream_map packet (ISO/IEC 13818-1 2.5.4.1) listing
// (stream_type, elementary_stream_id) pairs, with a CRC field left zero.
Bytes StreamMap(const std::vector<std::pair<uint8_t, uint8_t>>& aEntries) {
    Bytes entries;
    for (const auto& entry : aEntries)
        entries.insert(entries.end(), {entry.first, entry.second, 0, 0});
    // Six fixed bytes, four per entry and four for the CRC: two entries give a body of 18 bytes
    // and a packet length field of 0x0012.
    Bytes body = {0x80,
                  0x01,
                  0x00,
                  0x00,
                  static_cast<uint8_t>(entries.size() >> 8),
                  static_cast<uint8_t>(entries.size())};
    body.insert(body.end(), entries.begin(), entries.end());
    body.insert(body.end(), 4, 0);  // CRC_32
    Bytes out = {
        0, 0, 1, 0xBC, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes HevcAccessUnit() {
    // NAL types 32, 33 and 34 are the VPS, SPS and PPS; 19 is an IDR slice with 400 filler bytes.
    return HevcAnnexB({HevcNal(32, {0x0C, 0x01, 0xFF}), HevcNal(33, HevcSpsForm().Payload()),
                       HevcNal(34, {0xC1, 0x72}), HevcNal(19, Bytes(400, 0xA5))});
}

constexpr size_t kSize = 80000;

std::unique_ptr<qvMediaInfo> ParseProgramStream(const Bytes& aMap) {
    PsBuilder head;
    head.Pack(0).SystemHeader({0xE0});
    Bytes bytes = head.Bytes();
    bytes.insert(bytes.end(), aMap.begin(), aMap.end());
    // Until rest is complete, bytes holds just the head and the map. Subtracting its size keeps
    // the file at kSize and the second pack 1000 bytes before the end, whatever the length of the
    // map.
    PsBuilder rest;
    // A last packet in the stream's tail, where the end phase looks.
    rest.Pes(0xE0, HevcAccessUnit(), 90000).PadTo(kSize - 1000 - bytes.size());
    rest.Pack(4 * 90000).Pes(0xE0, Bytes(8, 0x5A), 4 * 90000).PadTo(kSize - bytes.size());
    bytes.insert(bytes.end(), rest.Bytes().begin(), rest.Bytes().end());
    qvMemoryMediaStream stream(bytes.data(), bytes.size());
    MPEGPSParser2 parser(nullptr);
    return std::unique_ptr<qvMediaInfo>(parser.Parse(stream));
}

// Only a map that names stream type 0x24 for the video id makes it HEVC.
TEST(PSStreamMap, HEVCVideoByTheMap) {
    struct Case {
        const char* mName;
        Bytes mMap;
        bool mfHevc;
    } const cases[] = {
        {"H.265 for 0xE0", StreamMap({{0x0F, 0xC0}, {0x24, 0xE0}}), true},
        {"H.265 for another id", StreamMap({{0x24, 0xE1}}), false},
        {"MPEG-2 video for 0xE0", StreamMap({{0x02, 0xE0}}), false},
        {"no map", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = ParseProgramStream(c.mMap);
        // Without type 0x24 for 0xE0, no record at all and a record without a video codec both
        // pass, so info may be null and the checks below must be skipped.
        if (!c.mfHevc) {
            // The MPEG video parser finds no sequence header in H.265 bytes.
            EXPECT_TRUE(!info || !info->Has(kqvInfo_VideoCodec));
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "HEVC");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 1080u);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "");
    }
}

}  // namespace
