/*
 * Checks what the HEVC parser takes from a stream, first directly and then through the transport
 * stream parser. Small NAL units defined once are joined into Annex B streams and fed in packets
 * of chosen sizes; each outcome is read from the parser's status and its record. The later tests
 * wrap the same access unit in a built transport stream, or read real files whole and cut short.
 * The common rule is that one decodable SPS gives the video keys, and that HDR metadata counts
 * only if its SEI belongs to the same, first access unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "frame/qvInfoKeys.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/HevcSpsBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/PesBuilder.h"
#include "tests/support/TsBuilder.h"
#include "video/hevc/HEVCEltStreamParser.h"
#include "video/hevc/qvHEVC_SPS.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kAud = HevcNal(kHEVC_NAL_AUD, {0x50});
const Bytes kVps = HevcNal(kHEVC_NAL_VPS, {0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60});
const Bytes kPps = HevcNal(kHEVC_NAL_PPS, {0xC1, 0x72, 0xB4, 0x62, 0x40});
// SEI payload type 137 is the mastering display colour volume, here with a size of 2, two data
// bytes and the 0x80 that closes the unit. Two bytes are far fewer than real mastering data, so
// the tests rest on the message being present and not on its values.
const Bytes kMasteringSei = HevcNal(kHEVC_NAL_PrefixSEI, {137, 2, 0x11, 0x22, 0x80});
// Begins with payload type 5, user data. It stands before the mastering SEI in FirstAccessUnit, so
// the parser has to go past one SEI unit to find the next.
const Bytes kUserDataSei = HevcNal(kHEVC_NAL_PrefixSEI, Bytes(40, 0x05));
// Type 19 is an IDR slice. The filler has no zero bytes and so cannot look like a start code.
const Bytes kSlice = HevcNal(19, Bytes(300, 0xA5));

// The default form describes 1920x1080 video, the size the tests below expect.
Bytes Sps(const HevcSpsForm& aForm = HevcSpsForm()) {
    return HevcNal(kHEVC_NAL_SPS, aForm.Payload());
}

// An access unit as encoders write it, with slice bytes enough for the
// SPS request.
Bytes FirstAccessUnit(const Bytes& aSei) {
    return HevcAnnexB({kAud, kVps, Sps(), kPps, kUserDataSei, aSei, kSlice});
}

TEST(HEVCEltStreamParser, FirstAccessUnitInAnyPackets) {
    const Bytes stream = FirstAccessUnit(kMasteringSei);
    // One byte at a time splits each start code and header across packets, 188 is the size of a
    // transport packet, and the last case delivers everything at once. The result must not depend
    // on the split.
    for (size_t packet : {size_t(1), size_t(7), size_t(188), stream.size()}) {
        SCOPED_TRACE(packet);
        EltOutcome out = FeedPackets<HEVCEltStreamParser>(stream, packet);
        EXPECT_EQ(out.mStatus, qvElementaryStreamParser::kStatus_Finished);
        ASSERT_TRUE(out.mInfo);
        EXPECT_EQ(out.mInfo->GetCString(kqvInfo_VideoCodec), "HEVC");
        EXPECT_EQ(out.mInfo->GetUInt32(kqvInfo_Height, 0), 1080u);
        EXPECT_EQ(out.mInfo->GetUInt32(kqvInfo_HDRMetadata, 0), 1u);
    }
}

TEST(HEVCEltStreamParser, WhatCountsAsTheSpsAndTheFirstAccessUnit) {
    Bytes layer1 = Sps();
    // The second header byte holds the low five bits of the layer id above three bits of temporal
    // id plus 1: 0x09 is 00001 001, layer 1 with the lowest temporal id.
    layer1[1] = 0x09;  // nuh_layer_id 1: an enhancement layer's SPS
    Bytes forbidden = Sps();
    // The top bit of the first header byte is forbidden_zero_bit; a unit with it set is not to be
    // taken as an SPS.
    forbidden[0] |= 0x80;
    Bytes tid0 = Sps();
    tid0[1] = 0x00;  // nuh_temporal_id_plus1 0
    // The leading 0x11 makes this a true three-byte start code; a zero there would turn it into
    // the four-byte form.
    Bytes threeByte = {0x11, 0, 0, 1};
    Bytes sps = Sps();
    threeByte.insert(threeByte.end(), sps.begin(), sps.end());
    Bytes rest = HevcAnnexB({kSlice});
    threeByte.insert(threeByte.end(), rest.begin(), rest.end());
    // A PPS of 40,000 bytes stands between the SPS and the slice. The parser must finish with the
    // video keys although so much follows the SPS before any slice.
    Bytes longPrefix = HevcAnnexB({Sps(), HevcNal(kHEVC_NAL_PPS, Bytes(40000, 0x5A)), kSlice});
    Bytes garbageSps = HevcNal(kHEVC_NAL_SPS, {0x01});
    struct Case {
        const char* mName;
        Bytes mStream;
        bool mfVideo, mfHDR;
        // A stream without a usable SPS leaves the parser in kStatus_Parsing, waiting for more,
        // and not in an error. There is still a record then, just without the video keys.
        int mStatus;
    } const cases[] = {
        {"the SEI after a slice belongs to the next access unit",
         HevcAnnexB({kVps, Sps(), kPps, kSlice, kMasteringSei, kSlice}), true, false,
         qvElementaryStreamParser::kStatus_Finished},
        {"an access unit delimiter ends the first one",
         HevcAnnexB({Sps(), kPps, kAud, kMasteringSei, kSlice}), true, false,
         qvElementaryStreamParser::kStatus_Finished},
        {"a layer-1 SPS is passed over", HevcAnnexB({layer1, kSlice, Sps(), kMasteringSei, kSlice}),
         true, true, qvElementaryStreamParser::kStatus_Finished},
        {"forbidden bit", HevcAnnexB({forbidden, kSlice}), false, false,
         qvElementaryStreamParser::kStatus_Parsing},
        {"temporal id 0", HevcAnnexB({tid0, kSlice}), false, false,
         qvElementaryStreamParser::kStatus_Parsing},
        {"three-byte start code", threeByte, true, false,
         qvElementaryStreamParser::kStatus_Finished},
        {"an SPS that does not decode: the next one is taken",
         HevcAnnexB({garbageSps, kSlice, Sps(), kSlice}), true, false,
         qvElementaryStreamParser::kStatus_Finished},
        {"SPS at the very end: never decoded", HevcAnnexB({kVps, Sps()}), false, false,
         qvElementaryStreamParser::kStatus_Parsing},
        {"the non-VCL bytes after the SPS are bounded", longPrefix, true, false,
         qvElementaryStreamParser::kStatus_Finished},
        {"no SPS", HevcAnnexB({kVps, kPps, kSlice}), false, false,
         qvElementaryStreamParser::kStatus_Parsing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Packets of 5 bytes put unit borders at changing places in the packets.
        EltOutcome out = FeedPackets<HEVCEltStreamParser>(c.mStream, 5);
        EXPECT_EQ(out.mStatus, c.mStatus);
        ASSERT_TRUE(out.mInfo);
        EXPECT_EQ(out.mInfo->Has(kqvInfo_VideoCodec), c.mfVideo);
        EXPECT_EQ(out.mInfo->Has(kqvInfo_HDRMetadata), c.mfHDR);
    }
}

// Stream type 0x24, and type 0x06 with the "HEVC" registration descriptor
// (ISO/IEC 13818-1 2.6.8), both make an HEVC video track.
TEST(HEVCEltStreamParser, TransportStreamTypeAndRegistration) {
    // Type 0x06 means private data and says nothing about the codec, so the descriptor has to: tag
    // 0x05, length 4, then the four letters.
    struct Case {
        const char* mName;
        uint8_t mType;
        Bytes mDescriptors;
    } const cases[] = {
        {"stream type 0x24", 0x24, {}},
        {"registration HEVC", 0x06, {0x05, 0x04, 'H', 'E', 'V', 'C'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PesBuilder pes;
        pes.mStreamID = 0xE0;
        pes.mfPTS = true;
        // 90,000 ticks of the 90 kHz clock, one second.
        pes.mPTS = 90000;
        pes.mPayload = FirstAccessUnit(kMasteringSei);
        TsBuilder ts;
        // The three calls must agree on their ids: program 1 has its map on 0x1000, and the map
        // names 0x100, which carries the video.
        ts.Pat({{1, 0x1000}});
        ts.Pmt(0x1000, 0x100, {{c.mType, 0x100, c.mDescriptors}});
        ts.Pes(0x100, pes.Build(), true, 90000).Padding(8);
        MPEGTSParser2 parser(nullptr);
        auto info = ParseBytes(parser, ts.Get(), true);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetInt(kqvInfo_HasVideoTrack, 0), 1);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "HEVC");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 1920u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_HDRMetadata, 0), 1u);
    }
}

// libx265 through ffmpeg's muxer, against ffprobe and MediaInfo: Main and
// Main 10 at level 1 (general_level_idc 30), 176x100 from 176x104 coded, 25
// frames/s; the HDR10 file signals BT.2020/PQ/BT.2020nc and carries mastering
// display and content light level SEI.
TEST(HEVCEltStreamParser, RealTransportStreams) {
    // The expected values are written out for each file, so an error shared by builder and parser
    // cannot hide here as it could with built streams.
    struct Case {
        const char* mFile;
        uint32_t mProfile, mBitDepth;
        bool mfHDR;
        const char* mAudio;
    } const cases[] = {
        {"ts/hevc.ts", 1, 8, false, ""},
        {"ts/hevc_aac.ts", 1, 8, false, "AAC_LC"},
        {"ts/hevc_main10_hdr10.ts", 2, 10, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        MPEGTSParser2 parser(nullptr);
        auto info = ParseBytes(parser, ReadDataFile(c.mFile), true);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetInt(kqvInfo_HasVideoTrack, 0), 1);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "HEVC");
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 176u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 100u);
        EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), 25, 0.01);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 0), c.mProfile);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, 0), 30u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoChroma, 0), 10u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitDepth, 0), c.mBitDepth);
        EXPECT_EQ(info->Has(kqvInfo_HDRMetadata), c.mfHDR);
        // The fallback 0 lets the SDR files pass without a colour key, while the HDR10 file must
        // give 9, 16 and 9.
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColourPrimaries, 0), c.mfHDR ? 9u : 0u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_TransferCharacteristics, 0), c.mfHDR ? 16u : 0u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_MatrixCoefficients, 0), c.mfHDR ? 9u : 0u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudio);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "");
    }
}

// A recording may break off anywhere. No prefix may crash the parser or give a wrong picture size.
TEST(HEVCEltStreamParser, EveryPrefixOfRealTransportStreams) {
    for (const char* name : {"ts/hevc_aac.ts", "ts/hevc_main10_hdr10.ts"}) {
        Bytes file = ReadDataFile(name);
        // Each byte position up to 4,096, where the tables and first headers are, then each 97th
        // to keep the run short. 97 and 188 share no factor, so the later cuts fall on changing
        // places within a packet. The first cut, 0, is an empty stream.
        for (size_t cut = 0; cut < file.size(); cut += (cut < 4096 ? 1 : 97)) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            Bytes prefix(file.begin(), file.begin() + static_cast<long>(cut));
            qvMemoryMediaStream stream(prefix.data(), prefix.size());
            MPEGTSParser2 parser(nullptr);
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            // A short prefix may give no record or one without a width. Once a width is there, it
            // and the height must both be right.
            if (info && info->Has(kqvInfo_Width)) {
                EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 176u);
                EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 100u);
            }
        }
    }
}

}  // namespace
