/*
 * Feeds MPEG video headers built in memory to MPEGVideoEltStreamParser and checks the status and
 * the record it leaves. Cases() holds the streams with their expected values, Feed() runs one
 * through Open, AddPacket and Close, and Check() compares the outcome. The same table is used
 * twice, with whole streams and with streams cut into small packets, so a result must not depend
 * on packet borders. The remaining tests cover streams that never finish and a delivery after the
 * end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "tests/support/MpegVideoBuilder.h"
#include "video/mpegv/MPEGVideoEltStreamParser.h"

namespace {

// Status 1 means the parser still wants data, 0 that it has finished and 2 that it has failed. The
// record is present in all three, because the parser is closed in each case.
struct Outcome {
    int mStatus;
    std::unique_ptr<qvMediaInfo> mRecord;
};

// Feeds aBytes in pieces of aPiece bytes (0: all at once).
Outcome Feed(const std::vector<uint8_t>& aBytes, size_t aPiece = 0) {
    qvElementaryStreamInfo info("PS", 0xE0);
    MPEGVideoEltStreamParser parser(&info, new qvMediaInfo());
    int status = parser.Open();
    // With empty input the piece size stays 0, but the loop is then not entered, so it cannot
    // spin.
    if (aPiece == 0) aPiece = aBytes.size();
    // Stops as soon as the status leaves 1. Another delivery after a finished parse would be
    // answered with 2 and hide the 0.
    for (size_t at = 0; at < aBytes.size() && status == 1; at += aPiece) {
        size_t n = std::min(aPiece, aBytes.size() - at);
        // Each piece lives in its own buffer that is gone after the call, so the parser has to
        // keep a copy of whatever it needs from an earlier packet.
        std::vector<uint8_t> piece(aBytes.begin() + at, aBytes.begin() + at + n);
        status = parser.AddPacket(piece.data(), static_cast<uint32>(n), false);
    }
    // Close() gives up the record, and the unique_ptr takes it over before the parser goes out of
    // scope.
    return {status, std::unique_ptr<qvMediaInfo>(parser.Close())};
}

// Rows are filled by position, so a field inserted in the middle shifts the values of every row in
// Cases().
struct VideoCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    int mStatus;
    const char* mCodec;
    uint32_t mWidth, mHeight;
    float mAspect;
    float mFrameRate;
    uint32_t mMaxBitRate;
    int mProfile;  // -1: no "vp"/"vl"
    int mLevel;
    uint32_t mChroma;
};

// Fields not set here keep the builder's defaults; that is where the 6000000 bit/s in most rows
// comes from (15000 units of 400 bit/s). The rate codes used are 1 for 23.976, 3 for 25, 4 for
// 29.97 and 8 for 60.
MpegSequenceHeader Seq(uint32_t aWidth, uint32_t aHeight, uint32_t aAspect, uint32_t aRate) {
    MpegSequenceHeader s;
    s.mWidth = aWidth;
    s.mHeight = aHeight;
    s.mAspect = aAspect;
    s.mRateCode = aRate;
    return s;
}

// The defaults left in place give profile 4, level 8 and 4:2:0 in the rows below.
MpegSequenceExtension Ext(bool afProgressive) {
    MpegSequenceExtension e;
    e.mfProgressive = afProgressive;
    return e;
}

std::vector<VideoCase> Cases() {
    std::vector<VideoCase> c;
    const float k43 = 4.0f / 3, k169 = 16.0f / 9;
    auto gop = MpegGopHeader();
    // Interlaced 25 frames/s is recorded as 50 fields/s. The next row differs only in the
    // progressive flag and keeps 25.
    c.push_back({"MPEG-2 interlaced 25",
                 Concat({Seq(720, 576, 2, 3).Build(), Ext(false).Build(), gop}), 0, "MPEG-2", 720,
                 576, k43, 50, 6000000, 4, 8, 10});
    c.push_back({"MPEG-2 progressive 25",
                 Concat({Seq(720, 576, 2, 3).Build(), Ext(true).Build(), gop}), 0, "MPEG-2", 720,
                 576, k43, 25, 6000000, 4, 8, 10});
    // A picture header ends the headers just as a group of pictures does. The rate is doubled here
    // too: 30000/1001 becomes 60000/1001.
    c.push_back({"MPEG-2 interlaced 29.97",
                 Concat({Seq(720, 480, 3, 4).Build(), Ext(false).Build(), MpegPictureHeader()}), 0,
                 "MPEG-2", 720, 480, k169, 60000.0f / 1001, 6000000, 4, 8, 10});
    // Interlaced, yet not doubled: 23.976 stays as coded, unlike 25 and 29.97.
    c.push_back({"MPEG-2 interlaced 23.976",
                 Concat({Seq(1920, 1080, 3, 1).Build(), Ext(false).Build(), gop}), 0, "MPEG-2",
                 1920, 1080, k169, 24000.0f / 1001, 6000000, 4, 8, 10});
    // Without an extension the stream is MPEG-1: no profile or level, and 25 stays 25. Aspect code
    // 1 means square samples, so the ratio is width over height.
    c.push_back({"MPEG-1 25 then GOP", Concat({Seq(352, 288, 1, 3).Build(), gop}), 0, "MPEG-1", 352,
                 288, 352.0f / 288, 25, 6000000, -1, -1, 10});
    c.push_back({"MPEG-1 29.97 then picture",
                 Concat({Seq(352, 240, 1, 4).Build(), MpegPictureHeader()}), 0, "MPEG-1", 352, 240,
                 352.0f / 240, 30000.0f / 1001, 6000000, -1, -1, 10});
    // Codes 0 and 5 name no ratio the parser knows, and the record gets 4:3.
    c.push_back({"aspect code 0", Concat({Seq(640, 480, 0, 3).Build(), gop}), 0, "MPEG-1", 640, 480,
                 k43, 25, 6000000, -1, -1, 10});
    c.push_back({"aspect code 5", Concat({Seq(320, 240, 5, 3).Build(), gop}), 0, "MPEG-1", 320, 240,
                 k43, 25, 6000000, -1, -1, 10});
    {
        MpegSequenceHeader s = Seq(352, 288, 1, 3);
        // All 18 bits set marks a variable rate. It is recorded as 0xFFFFFFFF and not multiplied
        // out to 262143 × 400 = 104857200.
        s.mBitRate = 0x3FFFF;
        c.push_back({"variable bit rate", Concat({s.Build(), gop}), 0, "MPEG-1", 352, 288,
                     352.0f / 288, 25, 0xFFFFFFFFu, -1, -1, 10});
    }
    {
        MpegSequenceExtension e = Ext(true);
        // The sequence header has 12 bits for each dimension. Of 4096 they hold 0 and of 4208 they
        // hold 112; an extension of 1 adds 1 << 12 = 4096 to each.
        e.mWidthExtension = 1;
        e.mHeightExtension = 1;
        e.mProfile = 1;
        e.mLevel = 4;
        e.mChroma = 2;
        c.push_back({"size extensions, 4:2:2",
                     Concat({Seq(4096, 4096 + 112, 3, 8).Build(), e.Build(), gop}), 0, "MPEG-2",
                     4096, 4096 + 112, k169, 60, 6000000, 1, 4, 20});
    }
    {
        MpegSequenceExtension e = Ext(false);
        // With the escape bit set, the profile and level bits have another meaning, so neither key
        // is written, while the chroma format still is.
        e.mfEscape = true;
        e.mChroma = 3;
        c.push_back({"escaped profile, 4:4:4",
                     Concat({Seq(720, 576, 2, 3).Build(), e.Build(), gop}), 0, "MPEG-2", 720, 576,
                     k43, 50, 6000000, -1, -1, 40});
    }
    {
        MpegSequenceHeader s = Seq(1920, 1080, 3, 3);
        s.mBitRate = 1000;
        MpegSequenceExtension e = Ext(false);
        // The extension supplies the bits above the header's 18: (1000 + 262144) × 400 = 105257600
        // bit/s. With 0xFFF below, the product is about 429 billion, which does not fit 32 bits,
        // so the record holds the maximum instead of a wrapped value.
        e.mBitRateExtension = 1;
        c.push_back({"bit rate extension", Concat({s.Build(), e.Build(), gop}), 0, "MPEG-2", 1920,
                     1080, k169, 50, (1000u | 1u << 18) * 400u, 4, 8, 10});
        e.mBitRateExtension = 0xFFF;  // 30 bits of 400 bit/s: beyond 32 bits of bit/s
        c.push_back({"bit rate extension beyond 32 bits", Concat({s.Build(), e.Build(), gop}), 0,
                     "MPEG-2", 1920, 1080, k169, 50, 0xFFFFFFFFu, 4, 8, 10});
    }
    {
        MpegSequenceExtension e = Ext(false);
        e.mRateD = 1;  // 60 × 1/2 = 30, interlaced: given as 60 fields
        c.push_back({"frame rate extension", Concat({Seq(720, 576, 2, 8).Build(), e.Build(), gop}),
                     0, "MPEG-2", 720, 576, k43, 60, 6000000, 4, 8, 10});
        // The extension is reused with its divisor still in place: 60 × 1/2 = 30, and a
        // progressive stream is not doubled.
        e.mfProgressive = true;
        c.push_back({"frame rate extension, progressive",
                     Concat({Seq(720, 576, 2, 8).Build(), e.Build(), gop}), 0, "MPEG-2", 720, 576,
                     k43, 30, 6000000, 4, 8, 10});
    }
    // A sequence display extension (not decoded) after the sequence
    // extension, with and without colour description; the shorter one ends
    // inside the six bytes taken for an extension.
    c.push_back({"display extension, colour",
                 Concat({Seq(720, 576, 2, 3).Build(), Ext(false).Build(),
                         MpegDisplayExtension(true, 720, 576), gop}),
                 0, "MPEG-2", 720, 576, k43, 50, 6000000, 4, 8, 10});
    // Without colour the extension has 4 + 3 + 1 + 14 + 1 + 14 = 37 bits, so 5 bytes. The sixth
    // byte taken is then the first zero of the next start code and must still count towards it.
    c.push_back({"display extension, no colour",
                 Concat({Seq(720, 576, 2, 3).Build(), Ext(false).Build(),
                         MpegDisplayExtension(false, 720, 576), gop}),
                 0, "MPEG-2", 720, 576, k43, 50, 6000000, 4, 8, 10});
    // Any extension makes the stream MPEG-2, even one that is not decoded.
    c.push_back({"display extension alone",
                 Concat({Seq(720, 576, 2, 3).Build(), MpegDisplayExtension(false, 720, 576), gop}),
                 0, "MPEG-2", 720, 576, k43, 50, 6000000, -1, -1, 10});
    {
        MpegSequenceHeader s = Seq(720, 576, 2, 3);
        // Each matrix puts 64 bytes between the header and the extension. The flags change step by
        // step on the same header: intra, both, then non-intra alone.
        s.mfIntraMatrix = true;
        c.push_back({"intra matrix", Concat({s.Build(), Ext(false).Build(), gop}), 0, "MPEG-2", 720,
                     576, k43, 50, 6000000, 4, 8, 10});
        s.mfNonIntraMatrix = true;
        c.push_back({"both matrices", Concat({s.Build(), Ext(false).Build(), gop}), 0, "MPEG-2",
                     720, 576, k43, 50, 6000000, 4, 8, 10});
        s.mfIntraMatrix = false;
        c.push_back({"non-intra matrix", Concat({s.Build(), Ext(false).Build(), gop}), 0, "MPEG-2",
                     720, 576, k43, 50, 6000000, 4, 8, 10});
    }
    // Four zeros before the next start code are the most that is accepted; one more makes the
    // parse fail.
    c.push_back({"four stuffing zeros", Concat({Seq(720, 576, 2, 3).Build(), {0, 0, 0, 0}, gop}), 0,
                 "MPEG-1", 720, 576, k43, 25, 6000000, -1, -1, 10});
    // Failed: the keys already written stay, with the rate as the header gave it.
    c.push_back({"five stuffing zeros", Concat({Seq(720, 576, 2, 3).Build(), {0, 0, 0, 0, 0}, gop}),
                 2, "MPEG-1", 720, 576, k43, 50, 6000000, -1, -1, 10});
    // A slice may not follow the sequence header directly, so the status is 2. The rate of 50 is
    // the doubled value put down for code 3; the MPEG-1 rows that finish show 25 instead.
    c.push_back({"slice after the header",
                 Concat({Seq(720, 576, 2, 3).Build(), {0, 0, 1, 1, 0x22, 0x33, 0x44, 0x55}}), 2,
                 "MPEG-1", 720, 576, k43, 50, 6000000, -1, -1, 10});
    // The garbage holds a start code of another kind, and its trailing zeros run into those of the
    // real one. The search must pass over the first and still find the second.
    c.push_back({"leading garbage",
                 Concat({{0x47, 0, 0, 1, 0xB2, 0, 0, 0}, Seq(352, 288, 1, 3).Build(), gop}), 0,
                 "MPEG-1", 352, 288, 352.0f / 288, 25, 6000000, -1, -1, 10});
    return c;
}

void Check(const VideoCase& aCase, const Outcome& aOut) {
    EXPECT_EQ(aOut.mStatus, aCase.mStatus);
    // Leaves only Check(), so the caller goes on with its next case; it also guards the
    // dereference below.
    ASSERT_NE(aOut.mRecord, nullptr);
    const qvMediaInfo& r = *aOut.mRecord;
    EXPECT_EQ(r.GetCString(kqvInfo_VideoCodec), aCase.mCodec);
    EXPECT_EQ(r.GetUInt32(kqvInfo_Width, 0), aCase.mWidth);
    EXPECT_EQ(r.GetUInt32(kqvInfo_Height, 0), aCase.mHeight);
    EXPECT_FLOAT_EQ(r.GetFloat(kqvInfo_VideoAspectRatio, 0), aCase.mAspect);
    EXPECT_FLOAT_EQ(r.GetFloat(kqvInfo_VideoFrameRate, 0), aCase.mFrameRate);
    EXPECT_EQ(r.GetUInt32(kqvInfo_VideoMaxBitRate, 0), aCase.mMaxBitRate);
    EXPECT_EQ(r.GetInt(kqvInfo_HasVideoTrack, 0), 1);
    EXPECT_EQ(r.GetUInt32(kqvInfo_VideoChroma, 99), aCase.mChroma);
    EXPECT_EQ(r.Has(kqvInfo_VideoProfile), aCase.mProfile >= 0);
    EXPECT_EQ(r.Has(kqvInfo_VideoLevel), aCase.mLevel >= 0);
    // One test covers both keys because rows give a profile and a level together or neither.
    if (aCase.mProfile >= 0) {
        EXPECT_EQ(r.GetUInt32(kqvInfo_VideoProfile, 0), static_cast<uint32_t>(aCase.mProfile));
        EXPECT_EQ(r.GetUInt32(kqvInfo_VideoLevel, 0), static_cast<uint32_t>(aCase.mLevel));
    }
}

TEST(MPEGVideoEltStream, HeadersBuiltInCode) {
    for (const VideoCase& c : Cases()) {
        SCOPED_TRACE(c.mName);
        Check(c, Feed(c.mBytes));
    }
}

// The same outcome whatever the packet cuts: every piece size from 1 byte on.
TEST(MPEGVideoEltStream, SplitIntoPacketsAnywhere) {
    for (const VideoCase& c : Cases()) {
        // Sizes 1 to 16 are all tried, then every thirteenth: 29, 42 and so on. The small ones put
        // a border at each place inside a start code.
        for (size_t piece = 1; piece <= c.mBytes.size(); piece += piece < 16 ? 1 : 13) {
            SCOPED_TRACE(::testing::Message() << c.mName << ", pieces of " << piece);
            Check(c, Feed(c.mBytes, piece));
        }
    }
}

TEST(MPEGVideoEltStream, NoSequenceHeaderKeepsParsingAndWritesNothing) {
    // An extension, a group of pictures and a picture are all ignored while no sequence header has
    // been seen; they neither finish the parse nor fail it.
    std::vector<uint8_t> bytes =
        Concat({{0, 0, 1, 0xB5, 1, 2, 3}, MpegGopHeader(), MpegPictureHeader()});
    Outcome out = Feed(bytes);
    EXPECT_EQ(out.mStatus, 1);
    ASSERT_NE(out.mRecord, nullptr);
    EXPECT_TRUE(out.mRecord->GetEntries().empty());
}

TEST(MPEGVideoEltStream, HeaderCutByTheEndOfTheDataStaysUnfinished) {
    std::vector<uint8_t> bytes =
        Concat({Seq(720, 576, 2, 3).Build(), Ext(false).Build(), MpegGopHeader()});
    // The parser finishes once the group-of-pictures start code is complete.
    const size_t finished = bytes.size() - MpegGopHeader().size() + 4;
    // The longest input here lacks just the last byte of the start code, and the status must still
    // be 1. The check after the loop adds that byte and expects 0.
    for (size_t size = 0; size < finished; ++size) {
        SCOPED_TRACE(size);
        Outcome out = Feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
        EXPECT_EQ(out.mStatus, 1);
    }
    EXPECT_EQ(Feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + finished)).mStatus, 0);
}

// After the parser has finished, a further delivery is a caller's fault: the
// status says failed and nothing changes.
TEST(MPEGVideoEltStream, DeliveryAfterTheEndFails) {
    qvElementaryStreamInfo info("PS", 0xE0);
    MPEGVideoEltStreamParser parser(&info, new qvMediaInfo());
    parser.Open();
    std::vector<uint8_t> bytes = Concat({Seq(352, 288, 1, 3).Build(), MpegGopHeader()});
    ASSERT_EQ(parser.AddPacket(bytes.data(), static_cast<uint32>(bytes.size()), false), 0);
    uint8 byte = 0;
    // Calls ContinueParsing directly with one more byte. The status becomes 2, but the rate of 25
    // settled at the end of the parse must survive.
    EXPECT_EQ(parser.ContinueParsing(&byte, 1), 2);
    std::unique_ptr<qvMediaInfo> record(parser.Close());
    EXPECT_FLOAT_EQ(record->GetFloat(kqvInfo_VideoFrameRate, 0), 25);
}

}  // namespace
