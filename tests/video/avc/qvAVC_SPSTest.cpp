/*
 * Checks what the H.264 SPS decoder writes into a media info record. Payloads come either from hex
 * text of real streams or from a builder whose fields a test sets one by one, and both go through
 * the same small decoding helper. Fields in an SPS follow each other without markers, so many
 * tests vary an early field and look at a later one, such as the size or the frame rate, to show
 * that the reader kept its place. The last tests use escaped, endless and damaged data.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "tests/support/AvcSpsBuilder.h"
#include "video/avc/qvAVC_SPS.h"

namespace {

// Two digits make one byte; a single digit left at the end is dropped. Text that is not hex makes
// stoul throw.
std::vector<uint8_t> FromHex(const std::string& aHex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(aHex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Decodes a payload, without its NAL header byte, into a fresh record. The return value of the
// decoder is passed on only if the caller gives a place for it.
qvMediaInfo Decode(const std::vector<uint8_t>& aPayload, bool afProfileOnly = false,
                   bool* afResult = nullptr) {
    qvMediaInfo info;
    bool result = qvAVC_GetSpsInfo(&info, aPayload.data(), static_cast<uint32>(aPayload.size()),
                                   afProfileOnly);
    if (afResult) *afResult = result;
    return info;
}

bool HasSubstring(const std::vector<uint8_t>& aBytes, const std::vector<uint8_t>& aPattern) {
    // The sum is compared instead of a difference, which would wrap round for a pattern longer
    // than the data.
    for (size_t i = 0; i + aPattern.size() <= aBytes.size(); ++i) {
        if (std::equal(aPattern.begin(), aPattern.end(), aBytes.begin() + i)) return true;
    }
    return false;
}

// Whole NAL units (header byte first) cut from one-frame libx264 streams by
// tests/data/avc/make.sh; the expected values are what ffprobe and ffmpeg's
// trace_headers report for the same streams (tests/data/avc/sps.txt).
struct RealSps {
    const char* mName;
    const char* mHex;
    uint32 mProfile;
    // Ten times the level's number: 13 is level 1.3.
    uint32 mLevel;
    uint32 mWidth;
    uint32 mHeight;
    double mAspect;     // ffprobe display_aspect_ratio
    double mFrameRate;  // 0: no timing, no "fr"
    // 10 for 4:2:0, 20 for 4:2:2, 40 for 4:4:4 and 1 for monochrome.
    uint32 mChroma;
    int mBitRate;  // "vr": 0 absent, -1 variable
    // The rate in bits per second if it is constant, else 0; the maximum below is filled in for a
    // variable rate instead.
    uint32 mEstimatedBitRate;
    uint32 mMaxBitRate;
};

// Other tests pick rows 4, 12 and 13 by index, so a row put in before these changes what they
// test. The aspect includes the pixel shape: 720x480 with 10:11 pixels is 720 / 480 * 10 / 11 = 15
// / 11.
const RealSps sRealSps[] = {
    {"baseline_320x240", "6742c00dd90141fb011000000300100000030328f142a480", 66, 13, 320, 240,
     4.0 / 3, 25, 10, 0, 0, 0},
    // fixed_frame_rate_flag 0: the nominal rate, as ffprobe gives it.
    {"main_352x288_vfr", "674d400deca0b04b6022000007d20001d4c01e28532c", 77, 13, 352, 288, 11.0 / 9,
     30000.0 / 1001, 10, 0, 0, 0},
    {"main_720x480_sar10_11", "674d401eeca05a1ed818800001f480007530478b16cb", 77, 30, 720, 480,
     15.0 / 11, 30000.0 / 1001, 10, 0, 0, 0},
    {"high_640x360", "6764001eacd940a02ff97011000003000100000300308f162d96", 100, 30, 640, 360,
     16.0 / 9, 24, 10, 0, 0, 0},
    {"high_1920x1080", "67640028acd940780227e5c044000003000400000300ca3c60c658", 100, 40, 1920,
     1080, 16.0 / 9, 25, 10, 0, 0, 0},
    {"high_gray_320x180", "6764000cf36505067e37016c800000030080000019478a14cb", 100, 12, 320, 180,
     16.0 / 9, 25, 1, 0, 0, 0},
    {"high10_320x240", "676e0015a6cd94141fb011000003000100000300648f162d96", 110, 21, 320, 240,
     4.0 / 3, 50, 10, 0, 0, 0},
    {"high422_320x240", "677a000dbcd94141fb011000000300100000030328f1429960", 122, 13, 320, 240,
     4.0 / 3, 25, 20, 0, 0, 0},
    {"high444_cqm_320x240", "67f4000d919b28283f6022000003000200000300651e28532c", 244, 13, 320, 240,
     4.0 / 3, 25, 40, 0, 0, 0},
    {"high444_lossless_320x240", "67f4000d91d640507ec044000003000400000300ca3c50a920", 244, 13, 320,
     240, 4.0 / 3, 25, 40, 0, 0, 0},
    {"interlaced_720x576_sar16_15", "674d401eeca05a126ffc0040003c40000003004000000ca7c50a6580", 77,
     30, 720, 576, 4.0 / 3, 25, 10, 0, 0, 0},
    {"interlaced_1920x1080", "67640028acd94078044fde0220000003002000000653e2c5b2c0", 100, 40, 1920,
     1080, 16.0 / 9, 25, 10, 0, 0, 0},
    // bit_rate_value_minus1 7811, bit_rate_scale 0, cbr: 7812 << 6.
    {"hrd_cbr_320x240", "674d400deca0a0fd80880000030008000003019702000f420003d09cd8600f142996", 77,
     13, 320, 240, 4.0 / 3, 25, 10, 499968, 499968, 0},
    // bit_rate_value_minus1 3124, bit_rate_scale 2, vbr: 3125 << 8.
    {"hrd_vbr_320x240", "6764000dacd94141fb01100000030010000003032e4a0030d40061aa6c30078a14cb", 100,
     13, 320, 240, 4.0 / 3, 25, 10, -1, 0, 800000},
};

TEST(AvcSps, RealStreamsMatchFfprobe) {
    for (const RealSps& c : sRealSps) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> nal = FromHex(c.mHex);
        // The header byte is tested here and then removed, because the decoder expects the payload
        // alone.
        ASSERT_TRUE(qvAVC_IsNALaSPS(nal[0]));
        std::vector<uint8_t> payload(nal.begin() + 1, nal.end());
        bool result = false;
        qvMediaInfo info = Decode(payload, false, &result);
        EXPECT_TRUE(result);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoProfile, 0), c.mProfile);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoLevel, 0), c.mLevel);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), c.mHeight);
        EXPECT_NEAR(info.GetFloat(kqvInfo_VideoAspectRatio, 0), c.mAspect, 1e-5);
        if (c.mFrameRate != 0) {
            EXPECT_NEAR(info.GetFloat(kqvInfo_VideoFrameRate, 0), c.mFrameRate, 1e-4);
        } else {
            EXPECT_FALSE(info.Has(kqvInfo_VideoFrameRate));
        }
        EXPECT_EQ(info.GetInt(kqvInfo_VideoChroma, 0), static_cast<int>(c.mChroma));
        // Has is needed beside the value: with a default of 0, a missing entry and a written 0
        // would look the same.
        EXPECT_EQ(info.Has(kqvInfo_VideoBitRate), c.mBitRate != 0);
        EXPECT_EQ(info.GetInt(kqvInfo_VideoBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoEstimatedBitRate, 0), c.mEstimatedBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoMaxBitRate, 0), c.mMaxBitRate);
        EXPECT_STREQ(info.GetCString(kqvInfo_VideoCodec).c_str(), "AVC1");
        EXPECT_EQ(info.GetInt(kqvInfo_HasVideoTrack, 0), 1);
    }
}

TEST(AvcSps, KeysInRecordOrder) {
    // Row 12 has a constant bit rate, so both "vr" and "ev" appear. The order of the keys is part
    // of the expectation, not only their presence.
    std::vector<uint8_t> payload = FromHex(sRealSps[12].mHex);
    payload.erase(payload.begin());
    std::string keys;
    for (const qvMediaInfo::Entry& entry : Decode(payload).GetEntries())
        keys += entry.mKey + std::string(" ");
    EXPECT_EQ(keys, "vp vl wi he aa fr vr ev vh vc vt ");
}

TEST(AvcSps, EveryPrefixOfARealSpsIsSafe) {
    for (const RealSps& c : sRealSps) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> nal = FromHex(c.mHex);
        // size counts payload bytes after the header, from none up to the whole payload.
        for (size_t size = 0; size < nal.size(); ++size) {
            // A buffer of exactly the prefix, so any read past it is caught.
            std::vector<uint8_t> prefix(nal.begin() + 1, nal.begin() + 1 + size);
            bool result = true;
            qvMediaInfo info = Decode(prefix, false, &result);
            // Three bytes are the least the decoder accepts: profile, constraint flags and level.
            // Data that ends anywhere later still counts as success.
            EXPECT_EQ(result, size >= 3) << size;
            // A cut SPS may or may not get as far as the size. If a width is written, a usable
            // aspect ratio has to come with it.
            if (info.Has(kqvInfo_Width)) {
                EXPECT_NE(info.GetFloat(kqvInfo_VideoAspectRatio, 0), 0);
            }
        }
    }
}

TEST(AvcSps, ShortInputAndProfileOnly) {
    qvMediaInfo info;
    // An entry set beforehand shows that refused input leaves the record as it was, neither
    // cleared nor added to.
    info.Set(kqvInfo_Width, 7u);
    const uint8 two[] = {100, 0};
    EXPECT_FALSE(qvAVC_GetSpsInfo(&info, two, 2, false));
    ASSERT_EQ(info.GetEntries().size(), 1u);
    EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 7u);

    // Just the three leading bytes, with nothing to read after them: profile and level must still
    // be written.
    const uint8 three[] = {77, 0x40, 31};
    qvMediaInfo head;
    EXPECT_TRUE(qvAVC_GetSpsInfo(&head, three, 3, false));
    EXPECT_EQ(head.GetUInt32(kqvInfo_VideoProfile, 0), 77u);
    EXPECT_EQ(head.GetUInt32(kqvInfo_VideoLevel, 0), 31u);

    std::vector<uint8_t> payload = FromHex(sRealSps[4].mHex);
    payload.erase(payload.begin());
    bool result = false;
    qvMediaInfo profileOnly = Decode(payload, true, &result);
    EXPECT_TRUE(result);
    std::vector<qvMediaInfo::Entry> entries = profileOnly.GetEntries();
    // The payload is a complete 1920x1080 SPS, so exactly two entries prove that the profile-only
    // flag stopped the decoder and that it did not merely run out of data.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].mKey, "vp");
    EXPECT_EQ(entries[0].mUInt32, 100u);
    EXPECT_STREQ(entries[1].mKey, "vl");
    EXPECT_EQ(entries[1].mUInt32, 40u);
}

TEST(AvcSps, EscapesInTheFirstBytesLeaveNoFieldsToRead) {
    // Once their 03 bytes go, these hold fewer than the three leading bytes.
    for (const char* hex : {"000003", "00000300", "000003000003"}) {
        SCOPED_TRACE(hex);
        bool result = false;
        qvMediaInfo info = Decode(FromHex(hex), false, &result);
        EXPECT_TRUE(result);
        // A default of 99 tells a written 0 from a missing entry. The level of 3 is the third byte
        // as it stands in the input, so it is taken before the escapes are removed.
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoProfile, 99), 0u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoLevel, 99), 3u);
    }
}

TEST(AvcSps, NalHeaderByte) {
    struct Case {
        uint8 mByte;
        bool mfSps;
    };
    // The top bit must be 0, the next two (nal_ref_idc) must not both be 0, and the low five must
    // be 7. So 0x67, 0x47 and 0x27 pass with a nal_ref_idc of 3, 2 and 1; 0x07 has 0 there, 0xE7
    // and 0x87 have the top bit set, and 0x68 and 0x65 are types 8 and 5.
    const Case cases[] = {{0x67, true},  {0x47, true},  {0x27, true},  {0x07, false},
                          {0xE7, false}, {0x87, false}, {0x68, false}, {0x65, false}};
    for (const Case& c : cases) EXPECT_EQ(qvAVC_IsNALaSPS(c.mByte), c.mfSps) << int(c.mByte);
}

// The base for most built cases. The coded height is 68 macroblock rows, 1088 lines; a bottom crop
// of 4 counts in units of two lines for 4:2:0, and 1088 - 8 = 1080.
AvcSps Sps1080p() {
    AvcSps sps;
    sps.mfCrop = true;
    sps.mCrop[3] = 4;
    return sps;
}

TEST(AvcSps, CroppedSizes) {
    struct Case {
        const char* mName;
        AvcSps mSps;
        uint32 mWidth;
        uint32 mHeight;
    };
    std::vector<Case> cases;
    cases.push_back({"progressive 4:2:0", Sps1080p(), 1920, 1080});
    {
        AvcSps sps = Sps1080p();
        // Without the frame-only flag a map unit is 32 lines high and the crop unit doubles to
        // four: 34 * 32 = 1088, less 2 * 4 = 1080.
        sps.mfFrameMbsOnly = false;
        sps.mHeightInMapUnitsMinus1 = 33;
        sps.mCrop[3] = 2;
        cases.push_back({"interlaced 4:2:0", sps, 1920, 1080});
    }
    {
        AvcSps sps = Sps1080p();
        sps.mProfile = 122;
        sps.mChromaFormat = 2;
        // Left and right crops add up, in units of two columns: (2 + 2) * 2 = 8, so 1920 becomes
        // 1912. Lines are not subsampled in 4:2:2, so the bottom crop of 8 is 8 lines.
        sps.mCrop[0] = 2;
        sps.mCrop[1] = 2;
        sps.mCrop[3] = 8;
        cases.push_back({"4:2:2 crops two columns, one row", sps, 1912, 1080});
    }
    {
        AvcSps sps = Sps1080p();
        sps.mProfile = 244;
        sps.mChromaFormat = 3;
        sps.mCrop[1] = 8;
        sps.mCrop[3] = 8;
        cases.push_back({"4:4:4 crops by one", sps, 1912, 1080});
    }
    {
        AvcSps sps = Sps1080p();
        sps.mProfile = 244;
        sps.mChromaFormat = 3;
        // The planes are coded like monochrome pictures, so the crop unit is a single sample here
        // too.
        sps.mfSeparateColourPlane = true;
        sps.mCrop[3] = 8;
        cases.push_back({"separate colour planes crop by one", sps, 1920, 1080});
    }
    {
        AvcSps sps = Sps1080p();
        sps.mChromaFormat = 0;
        sps.mCrop[3] = 8;
        cases.push_back({"monochrome crops by one", sps, 1920, 1080});
    }
    {
        AvcSps sps = Sps1080p();
        // 960 * 2 is the full width and 1000 * 2 is more than the height. The crop is then dropped
        // as a whole and the coded 1920x1088 remains.
        sps.mCrop[1] = 960;
        sps.mCrop[3] = 1000;
        cases.push_back({"crop of the whole picture is ignored", sps, 1920, 1088});
    }
    {
        // If the wrapped products were used, the result would be a believable 1912x1080, so the
        // expected 1920x1088 tells the two apart.
        AvcSps sps = Sps1080p();
        // Twice this wraps to 8 in 32 bits.
        sps.mCrop[0] = 0x80000004u;
        sps.mCrop[3] = 0x80000004u;
        cases.push_back({"crop that wraps in 32 bits is ignored", sps, 1920, 1088});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info = Decode(c.mSps.Build());
        EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), c.mHeight);
        // These SPSs carry no pixel shape, so the aspect is simply width over height after
        // cropping.
        EXPECT_NEAR(info.GetFloat(kqvInfo_VideoAspectRatio, 0), double(c.mWidth) / c.mHeight, 1e-5);
    }
}

TEST(AvcSps, SizesBeyond32BitsAreLeftOut) {
    struct Case {
        uint64_t mWidthMinus1;
        uint64_t mHeightMinus1;
    };
    // (0x0FFFFFFF + 1) * 16 is 2^32, 0 in 32 bits; (0x10000000 + 1) * 16 wraps to 16.
    const Case cases[] = {{0x0FFFFFFF, 67}, {0x10000000, 67}, {119, 0x10000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWidthMinus1);
        AvcSps sps;
        sps.mWidthInMbsMinus1 = c.mWidthMinus1;
        sps.mHeightInMapUnitsMinus1 = c.mHeightMinus1;
        qvMediaInfo info = Decode(sps.Build());
        EXPECT_FALSE(info.Has(kqvInfo_Width));
        EXPECT_FALSE(info.Has(kqvInfo_Height));
        EXPECT_FALSE(info.Has(kqvInfo_VideoAspectRatio));
        // Only the size is given up: the other facts about the track are still written.
        EXPECT_EQ(info.GetInt(kqvInfo_VideoChroma, 0), 10);
        EXPECT_EQ(info.GetInt(kqvInfo_HasVideoTrack, 0), 1);
    }
}

TEST(AvcSps, ProfilesAndChroma) {
    struct Case {
        uint32 mProfile;
        uint32 mChromaFormat;
        int mChroma;
    };
    // Below High no chroma_format_idc is coded, so 4:2:0 whatever the field
    // would have said; above 3 it is taken as 4:4:4.
    const Case cases[] = {{66, 3, 10},  {77, 2, 10},  {88, 0, 10}, {100, 0, 1},  {100, 1, 10},
                          {122, 2, 20}, {244, 3, 40}, {44, 3, 40}, {118, 1, 10}, {100, 7, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mProfile * 100 + c.mChromaFormat);
        // The crop stays at 4 while its unit changes with the chroma format, giving 1084 lines for
        // monochrome or 4:4:4. That is why only the width is checked at the end.
        AvcSps sps = Sps1080p();
        sps.mProfile = c.mProfile;
        sps.mChromaFormat = c.mChromaFormat;
        // A bit depth field of 2 codes as three bits where 0 takes one, so a decoder that assumed
        // the default would lose its place before the size.
        sps.mBitDepthLumaMinus8 = 2;
        sps.mBitDepthChromaMinus8 = 2;
        qvMediaInfo info = Decode(sps.Build());
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoProfile, 0), c.mProfile);
        EXPECT_EQ(info.GetInt(kqvInfo_VideoChroma, 0), c.mChroma);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 1920u);
    }
}

TEST(AvcSps, ScalingListsAreSkippedExactly) {
    struct Case {
        const char* mName;
        uint32 mChromaFormat;
        std::vector<std::vector<int64_t>> mLists;
    };
    // Lists hold differences, and the running scale starts at 8. Sixteen ones take it from 9 to
    // 24, never to 0, so all sixteen are coded.
    std::vector<int64_t> full16(16, 1);
    std::vector<int64_t> full64;
    // The scale swings between 11 and 8 and never reaches 0, so the list has its full 64 entries,
    // with signed values among them.
    for (int i = 0; i < 64; ++i) full64.push_back(i % 2 ? -3 : 3);
    const Case cases[] = {
        {"4:2:0, all eight", 1, {full16, full16, full16, full16, full16, full16, full64, full64}},
        {"4:4:4, all twelve", 3, std::vector<std::vector<int64_t>>(6, full16)},
        {"next scale 0 ends a list", 1, {{-8}, {4, -12}, full16}},
        // 8 + 120 + 127 + 1 = 256: the scale runs modulo 256 and so reaches 0.
        {"scale wraps to 0", 3, {{120, 127, 1}, full16, full16, full16, full16, full16, full64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        AvcSps sps = Sps1080p();
        // 4:4:4 has twelve lists instead of eight and goes with profile 244 here; the other cases
        // use 100.
        sps.mProfile = c.mChromaFormat == 3 ? 244 : 100;
        sps.mChromaFormat = c.mChromaFormat;
        sps.mScalingLists = c.mLists;
        // 4:4:4 crops by single rows.
        if (c.mChromaFormat == 3) sps.mCrop[3] = 8;
        if (c.mChromaFormat == 3)
            while (sps.mScalingLists.size() < 12) sps.mScalingLists.push_back(full64);
        qvMediaInfo info = Decode(sps.Build());
        // The size and the crop are coded after the lists, so a single bit read too many or too
        // few shows up here.
        EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 1920u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), 1080u);
    }
}

TEST(AvcSps, PicOrderCountTypes) {
    for (uint32 type : {0u, 1u, 2u}) {
        SCOPED_TRACE(type);
        AvcSps sps = Sps1080p();
        sps.mPicOrderCntType = type;
        // Only type 1 codes these offsets. They mix signs, a long code and a 0, whose code is a
        // single bit, to test the signed reader before the size fields.
        sps.mRefFrameOffsets = {3, -7, 100000, 0};
        qvMediaInfo info = Decode(sps.Build());
        EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 1920u);
        EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), 1080u);
    }
}

// A VUI with the optional blocks before the timing information, so a misread
// of any of them shows in the frame rate.
AvcSps SpsWithTiming(uint32 aNumUnitsInTick, uint32 aTimeScale, bool afFixed) {
    // The time scale counts fields, two to a frame: the rate is aTimeScale / (2 *
    // aNumUnitsInTick), so 50 and 1 give 25.
    AvcSps sps = Sps1080p();
    sps.mfVui = true;
    sps.mVui.mfAspect = true;
    sps.mVui.mAspectIdc = 1;
    sps.mVui.mfVideoSignal = true;
    sps.mVui.mfChromaLoc = true;
    sps.mVui.mfTiming = true;
    sps.mVui.mNumUnitsInTick = aNumUnitsInTick;
    sps.mVui.mTimeScale = aTimeScale;
    sps.mVui.mfFixedFrameRate = afFixed;
    sps.mVui.mfBitstreamRestriction = true;
    return sps;
}

TEST(AvcSps, FrameRate) {
    struct Case {
        const char* mName;
        AvcSps mSps;
        double mRate;  // 0: no "fr"
    };
    std::vector<Case> cases;
    cases.push_back({"progressive", SpsWithTiming(1, 50, true), 25});
    cases.push_back({"29.97", SpsWithTiming(1001, 60000, true), 30000.0 / 1001});
    {
        AvcSps sps = SpsWithTiming(1, 50, true);
        // Being interlaced is not enough to get 50; the rate doubles only together with
        // pic_order_cnt_type 2. The progressive case further down shows that the type alone does
        // not do it either.
        sps.mfFrameMbsOnly = false;
        sps.mHeightInMapUnitsMinus1 = 33;
        sps.mCrop[3] = 2;
        sps.mPicOrderCntType = 2;
        cases.push_back({"interlaced, pic_order_cnt_type 2", sps, 50});
        // The case above holds its own copy of sps, so changing the type here affects only the
        // next one.
        sps.mPicOrderCntType = 0;
        cases.push_back({"interlaced, pic_order_cnt_type 0", sps, 25});
    }
    {
        AvcSps sps = SpsWithTiming(1, 50, true);
        sps.mPicOrderCntType = 2;
        cases.push_back({"progressive, pic_order_cnt_type 2", sps, 25});
    }
    // Not fixed (as x264 writes it): the nominal rate all the same.
    cases.push_back({"not fixed", SpsWithTiming(1, 50, false), 25});
    // A zero in either timing field leaves the rate out altogether, so no division by zero or rate
    // of 0 reaches the record.
    cases.push_back({"no ticks", SpsWithTiming(0, 50, true), 0});
    cases.push_back({"no time scale", SpsWithTiming(1, 0, true), 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvMediaInfo info = Decode(c.mSps.Build());
        if (c.mRate != 0) {
            EXPECT_NEAR(info.GetFloat(kqvInfo_VideoFrameRate, 0), c.mRate, 1e-4);
        } else {
            EXPECT_FALSE(info.Has(kqvInfo_VideoFrameRate));
        }
        // The size precedes the timing and must survive even if the rate is left out.
        EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), 1080u);
    }
}

TEST(AvcSps, WithoutVuiOnlyTheSize) {
    qvMediaInfo info = Decode(Sps1080p().Build());
    EXPECT_NEAR(info.GetFloat(kqvInfo_VideoAspectRatio, 0), 16.0 / 9, 1e-6);
    // Absent entries are expected here, not entries holding 0.
    for (const char* key : {kqvInfo_VideoFrameRate, kqvInfo_VideoBitRate,
                            kqvInfo_VideoEstimatedBitRate, kqvInfo_VideoMaxBitRate}) {
        EXPECT_FALSE(info.Has(key)) << key;
    }
}

TEST(AvcSps, SampleAspectRatio) {
    struct Case {
        uint32 mIdc;
        uint32 mSarWidth;
        uint32 mSarHeight;
        // Width over height of one pixel; the picture's aspect is this times 16 / 9. For 64:45
        // that is 64 / 45 * 16 / 9, about 2.53.
        double mPixelRatio;
    };
    // Codes 1 to 16 come from the standard's table, and 255 means that width and height follow.
    // Code 0, codes without a table entry such as 17 and 254, and an explicit pair with a 0 in it
    // count as square pixels.
    const Case cases[] = {
        {0, 0, 0, 1.0},   {1, 0, 0, 1.0},   {2, 0, 0, 12.0 / 11}, {14, 0, 0, 4.0 / 3},
        {16, 0, 0, 2.0},  {17, 0, 0, 1.0},  {254, 0, 0, 1.0},     {255, 64, 45, 64.0 / 45},
        {255, 0, 0, 1.0}, {255, 4, 0, 1.0}, {255, 0, 3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mIdc * 1000 + c.mSarWidth * 10 + c.mSarHeight);
        AvcSps sps = SpsWithTiming(1, 50, true);
        sps.mVui.mAspectIdc = c.mIdc;
        sps.mVui.mSarWidth = c.mSarWidth;
        sps.mVui.mSarHeight = c.mSarHeight;
        qvMediaInfo info = Decode(sps.Build());
        EXPECT_NEAR(info.GetFloat(kqvInfo_VideoAspectRatio, 0), c.mPixelRatio * 16 / 9, 1e-5);
        // The explicit width and height are present only for 255. Reading them for another code,
        // or not reading them for 255, would shift the timing fields and change this rate.
        EXPECT_NEAR(info.GetFloat(kqvInfo_VideoFrameRate, 0), 25, 1e-6);
    }
}

TEST(AvcSps, HrdBitRates) {
    struct Case {
        const char* mName;
        bool mfNal;
        AvcHrd mNal;
        bool mfVcl;
        AvcHrd mVcl;
        // -1 marks a variable rate; the number itself is then in mMax, while a constant rate is
        // repeated in mEstimated.
        int mBitRate;  // 0 absent
        uint32 mEstimated;
        uint32 mMax;
    };
    AvcHrd cbr;
    cbr.mBitRateScale = 2;
    // The pair is bit_rate_value_minus1 and the constant-rate flag. The shift is 6 plus the scale:
    // (999 + 1) << 8 = 256000.
    cbr.mSchedules = {{999, true}};  // 1000 << 8
    AvcHrd vbr;
    vbr.mBitRateScale = 0;
    vbr.mSchedules = {{49, false}};  // 50 << 6
    AvcHrd sameCbr = cbr;
    sameCbr.mSchedules = {{999, true}, {999, true}, {999, true}};
    AvcHrd differentRates = cbr;
    // The second schedule gives 2000 << 8 = 512000. Schedules that disagree in rate or in flag
    // leave no single answer, so no bit rate is written.
    differentRates.mSchedules = {{999, true}, {1999, true}};
    AvcHrd differentFlags = cbr;
    differentFlags.mSchedules = {{999, true}, {999, false}};
    // Fills the place of an HRD whose flag is off.
    AvcHrd none;
    const Case cases[] = {
        {"one CBR schedule", true, cbr, false, none, 256000, 256000, 0},
        {"one VBR schedule", true, vbr, false, none, -1, 0, 3200},
        {"VCL only", false, none, true, vbr, -1, 0, 3200},
        {"equal CBR schedules", true, sameCbr, false, none, 256000, 256000, 0},
        {"different rates", true, differentRates, false, none, 0, 0, 0},
        {"different CBR flags", true, differentFlags, false, none, 0, 0, 0},
        {"constant rate wins", true, vbr, true, cbr, 256000, 256000, 0},
        {"a second HRD without agreement keeps the first", true, cbr, true, differentRates, 256000,
         256000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A time scale of 60 gives 30 frames a second, checked below because the timing must come
        // out right whichever HRDs are present.
        AvcSps sps = SpsWithTiming(1, 60, true);
        sps.mVui.mfNalHrd = c.mfNal;
        sps.mVui.mNalHrd = c.mNal;
        sps.mVui.mfVclHrd = c.mfVcl;
        sps.mVui.mVclHrd = c.mVcl;
        qvMediaInfo info = Decode(sps.Build());
        EXPECT_EQ(info.Has(kqvInfo_VideoBitRate), c.mBitRate != 0);
        EXPECT_EQ(info.GetInt(kqvInfo_VideoBitRate, 0), c.mBitRate);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoEstimatedBitRate, 0), c.mEstimated);
        EXPECT_EQ(info.GetUInt32(kqvInfo_VideoMaxBitRate, 0), c.mMax);
        // The bitstream restriction after the HRD is read in step.
        EXPECT_NEAR(info.GetFloat(kqvInfo_VideoFrameRate, 0), 30, 1e-6);
    }
}

TEST(AvcSps, EmulationPreventionAfterAnEscape) {
    // Two offsets of 2^30 code as 31 zero bits, a one, 31 zero bits each:
    // 62 zero bits in a row, which escaping turns into 00 00 03 00 00 03.
    AvcSps sps = SpsWithTiming(1, 50, true);
    // Type 1 is what gets the offsets coded at all.
    sps.mPicOrderCntType = 1;
    sps.mRefFrameOffsets = {1 << 30, 1 << 30, 1};
    std::vector<uint8_t> payload = sps.Build();
    // Makes sure the payload really holds the double escape; without it the test could pass on
    // data that never exercises the case. The zero count must start afresh after each removed 03,
    // or the second one would be read as data.
    ASSERT_TRUE(HasSubstring(payload, {0, 0, 3, 0, 0, 3}));
    qvMediaInfo info = Decode(payload);
    EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 1920u);
    // The size lies behind the long codes, so it is right only if both 03 bytes were removed and
    // nothing else.
    EXPECT_EQ(info.GetUInt32(kqvInfo_Height, 0), 1080u);
    EXPECT_NEAR(info.GetFloat(kqvInfo_VideoFrameRate, 0), 25, 1e-6);
}

TEST(AvcSps, HugeLoopCountsEndWithTheData) {
    // Counts near 2^32 with nothing behind them: reading until the count runs
    // out would take minutes, so the time bound is far from any real cost.
    std::vector<AvcSps> damaged;
    {
        AvcSps sps = Sps1080p();
        sps.mPicOrderCntType = 1;
        // Close to the largest 32-bit value, yet adding 1, as the "minus1" count below requires,
        // gives 0xFFFFFFFF and does not wrap to an empty loop.
        sps.mPocCycleCount = 0xFFFFFFFEu;
        damaged.push_back(sps);
    }
    {
        AvcSps sps = SpsWithTiming(1, 50, true);
        sps.mVui.mfNalHrd = true;
        sps.mVui.mNalHrd.mCpbCountMinus1 = 0xFFFFFFFEu;
        damaged.push_back(sps);
    }
    for (const AvcSps& sps : damaged) {
        std::vector<uint8_t> payload = sps.Build();
        // Started after the payload is built, so only decoding is timed; a steady clock is not
        // moved by changes of the system time.
        auto start = std::chrono::steady_clock::now();
        bool result = false;
        Decode(payload, false, &result);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Running out of data inside a loop is no failure, since the leading bytes with profile
        // and level were there.
        EXPECT_TRUE(result);
        EXPECT_LT(seconds, 2.0);
    }
}

TEST(AvcSps, DamagedBytesNeverGiveNonsenseNumbers) {
    // Every byte of a real SPS flipped in turn: whatever the fields decode to,
    // a written size is non-zero and the aspect ratio and frame rate are finite.
    std::vector<uint8_t> base = FromHex(sRealSps[13].mHex);
    base.erase(base.begin());
    // Starts behind the profile, constraint and level bytes, which stay intact.
    for (size_t at = 3; at < base.size(); ++at) {
        // A low, a middle and the top bit, then the whole byte. A flip can also create or destroy
        // an escape sequence and so shift what follows.
        for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            std::vector<uint8_t> payload = base;
            payload[at] ^= mask;
            qvMediaInfo info = Decode(payload);
            SCOPED_TRACE(at * 1000 + mask);
            if (info.Has(kqvInfo_Width)) {
                EXPECT_NE(info.GetUInt32(kqvInfo_Width, 0), 0u);
                EXPECT_NE(info.GetUInt32(kqvInfo_Height, 0), 0u);
                float aspect = info.GetFloat(kqvInfo_VideoAspectRatio, 0);
                // NaN fails the first comparison and infinity the second.
                EXPECT_TRUE(aspect > 0 && aspect < 1e30f) << aspect;
            }
            // The default of 1 lets a record without a frame rate pass; a rate that was written
            // has to be positive and finite.
            float rate = info.GetFloat(kqvInfo_VideoFrameRate, 1);
            EXPECT_TRUE(rate > 0 && rate < 1e30f) << rate;
        }
    }
}

}  // namespace
