/*
 * Feeds small hand-made configuration records to the readers for HEVC, AV1, VP9, Dolby Vision and
 * "colr", and checks the profile, level, depth and colour they leave in a qvVideoFacts. HEVC
 * records are put together by HvcC, the others are written out byte by byte, and Cursor hands both
 * to the reader under test. Refused input matters as much as good input: the tests check both the
 * false result and that the facts still hold their earlier values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HevcSpsBuilder.h"
#include "video/qvCodecConfig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A braced list passed here becomes a temporary that dies at the end of the full expression, so
// the read has to happen in the same statement as the call.
qvByteCursor Cursor(const Bytes& aBytes) {
    return qvByteCursor(aBytes.data(), aBytes.size());
}

// An HEVCDecoderConfigurationRecord: the fixed fields, then one array per
// unit given.
Bytes HvcC(uint8_t aProfile, uint8_t aLevel, uint8_t aBitDepthMinus8,
           const std::vector<Bytes>& aUnits = {}) {
    // The fixed part is 23 bytes, and the tests count on its layout: the profile byte at 1, the
    // level at 12, the bit depth at 17 and the number of arrays at 22.
    Bytes out = {0x01,
                 aProfile,
                 0x60,
                 0,
                 0,
                 0,
                 0x90,
                 0,
                 0,
                 0,
                 0,
                 0,
                 aLevel,
                 0xF0,
                 0x00,
                 0xFC,
                 0xFD,
                 static_cast<uint8_t>(0xF8 | aBitDepthMinus8),
                 0xF8,
                 0,
                 0,
                 0x0F,
                 static_cast<uint8_t>(aUnits.size())};
    // Each array holds one unit behind five bytes: the type, a count of 1 and a 16-bit length,
    // high byte first. The type is the unit's first byte shifted right by one, so an SPS of type
    // 33 gives 0xA1 with the top bit set. A unit must not be empty and must fit the 16-bit length.
    for (const Bytes& unit : aUnits) {
        out.insert(out.end(),
                   {static_cast<uint8_t>(0x80 | (unit[0] >> 1)), 0x00, 0x01,
                    static_cast<uint8_t>(unit.size() >> 8), static_cast<uint8_t>(unit.size())});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

TEST(CodecConfig, HEVCRecordWithItsParameterSetsAndSei) {
    HevcSpsForm hdr;
    hdr.mProfile = 2;
    hdr.mfColour = true;
    hdr.mColour[0] = 9;
    hdr.mColour[1] = 16;
    hdr.mColour[2] = 9;
    const Bytes sps = HevcNal(33, hdr.Payload());
    // The two SEI units differ only in their payload type, 137 for the mastering display and 5 for
    // user data, so mfHDRMetadata has to come from the type.
    const Bytes mastering = HevcNal(39, {137, 2, 0, 0, 0x80});
    const Bytes userData = HevcNal(39, {5, 2, 0, 0, 0x80});
    struct Case {
        const char* mName;
        Bytes mRecord;
        uint32_t mBitDepth;
        uint32_t mPrimaries;  // kUnknown: none
        bool mfHDR;
    } const cases[] = {
        {"Main 10 with VUI colour and mastering SEI", HvcC(0x22, 150, 2, {sps, mastering}), 10, 9,
         true},
        {"SEI without HDR metadata", HvcC(0x22, 150, 2, {sps, userData}), 10, 9, false},
        {"no arrays", HvcC(0x01, 93, 0), 8, qvVideoFacts::kUnknown, false},
        // The tier bit and profile space above the profile are not the profile.
        {"high tier", HvcC(0x21, 123, 4), 12, qvVideoFacts::kUnknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvVideoFacts facts;
        ASSERT_TRUE(qvHEVC_ReadDecoderConfig(Cursor(c.mRecord), facts));
        // 0x22 is the tier bit 0x20 plus profile 2, so the mask leaves 2.
        EXPECT_EQ(facts.mProfile, c.mRecord[1] & 0x1Fu);
        EXPECT_EQ(facts.mLevel, c.mRecord[12]);
        EXPECT_EQ(facts.mBitDepth, c.mBitDepth);
        EXPECT_EQ(facts.mColourPrimaries, c.mPrimaries);
        EXPECT_EQ(facts.mfHDRMetadata, c.mfHDR);
    }
    // Arrays that claim more than they hold keep the fixed fields.
    Bytes cut = HvcC(0x22, 150, 2, {sps, mastering});
    // The mastering array comes last and takes at least ten bytes, five of framing and five of
    // payload. Losing eight damages that array alone: the colour from the SPS before it is still
    // found, the HDR metadata is not.
    cut.resize(cut.size() - 8);
    qvVideoFacts facts;
    EXPECT_TRUE(qvHEVC_ReadDecoderConfig(Cursor(cut), facts));
    EXPECT_EQ(facts.mBitDepth, 10u);
    EXPECT_EQ(facts.mColourPrimaries, 9u);
    EXPECT_FALSE(facts.mfHDRMetadata);
    // Short or of another version: nothing.
    for (Bytes bad : {Bytes(22, 1), Bytes{}, HvcC(1, 93, 0)}) {
        // The loop works on a copy, so the one full-length record can have its version byte
        // cleared here. Bytes(22, 1) is 22 bytes of value 1, one short of the fixed part, not a
        // list of two bytes.
        if (bad.size() == 23) bad[0] = 0;
        qvVideoFacts none;
        EXPECT_FALSE(qvHEVC_ReadDecoderConfig(Cursor(bad), none));
        EXPECT_EQ(none.mProfile, qvVideoFacts::kUnknown);
        EXPECT_EQ(none.mBitDepth, 0u);
    }
}

// AV1 5.5.2: BitDepth is 12 only with high_bitdepth and twelve_bit in the
// professional profile 2.
TEST(CodecConfig, AV1Record) {
    // Byte 1 holds the profile in its top three bits and the level index in the lower five: 0x45
    // is 010 00101, profile 2 and level 5. In byte 2, 0x40 is high_bitdepth and 0x20 is
    // twelve_bit, so 0x60 sets both and the profile decides between 10 and 12.
    struct Case {
        Bytes mRecord;
        bool mfOk;
        uint32_t mProfile, mLevel, mBitDepth;
    } const cases[] = {
        {{0x81, 0x08, 0x0C, 0x00}, true, 0, 8, 8},    // Main, level 4.0
        {{0x81, 0x0D, 0x4C, 0x00}, true, 0, 13, 10},  // Main 10-bit, level 5.1
        {{0x81, 0x45, 0x60, 0x00}, true, 2, 5, 12},   // Professional 12-bit
        {{0x81, 0x05, 0x60, 0x00}, true, 0, 5, 10},   // twelve_bit outside profile 2
        {{0x81, 0x20, 0x40}, true, 1, 0, 10},         // High, no configOBUs
        {{0x01, 0x08, 0x0C, 0x00}, false, 0, 0, 0},   // marker bit clear
        {{0x82, 0x08, 0x0C, 0x00}, false, 0, 0, 0},   // version 2
        {{0x81, 0x08}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.mRecord));
        qvVideoFacts facts;
        EXPECT_EQ(qvAV1_ReadCodecConfig(Cursor(c.mRecord), facts), c.mfOk);
        // The numbers in a refused row are fillers and are not compared; what counts is that the
        // profile stays unknown.
        if (!c.mfOk) {
            EXPECT_EQ(facts.mProfile, qvVideoFacts::kUnknown);
            continue;
        }
        EXPECT_EQ(facts.mProfile, c.mProfile);
        EXPECT_EQ(facts.mLevel, c.mLevel);
        EXPECT_EQ(facts.mBitDepth, c.mBitDepth);
    }
}

TEST(CodecConfig, VP9RecordsAndWebMFeatures) {
    qvVideoFacts v1;
    // The third byte carries the depth in its top four bits: 0xA2 gives 10. The version is passed
    // as its own argument and is not part of these bytes.
    ASSERT_TRUE(qvVP9_ReadCodecConfig(Cursor({2, 31, 0xA2, 9, 16, 9, 0, 0}), 1, v1));
    EXPECT_EQ(v1.mProfile, 2u);
    EXPECT_EQ(v1.mLevel, 31u);
    EXPECT_EQ(v1.mBitDepth, 10u);
    EXPECT_EQ(v1.mColourPrimaries, 9u);
    EXPECT_EQ(v1.mTransfer, 16u);
    EXPECT_EQ(v1.mMatrix, 9u);
    // Version 0's colour fields are not code points.
    qvVideoFacts v0;
    ASSERT_TRUE(qvVP9_ReadCodecConfig(Cursor({0, 10, 0x80, 0x12, 0x34}), 0, v0));
    EXPECT_EQ(v0.mBitDepth, 8u);
    EXPECT_EQ(v0.mColourPrimaries, qvVideoFacts::kUnknown);
    qvVideoFacts none;
    // Both refused reads share one facts object, so the single profile check below covers the two
    // of them.
    EXPECT_FALSE(qvVP9_ReadCodecConfig(Cursor({2, 31, 0xA2}), 2, none));
    EXPECT_FALSE(qvVP9_ReadCodecConfig(Cursor({2, 31}), 1, none));
    EXPECT_EQ(none.mProfile, qvVideoFacts::kUnknown);

    qvVideoFacts webm;
    // The bytes are triples of feature, length and value: 1 is the profile, 2 the level, 3 the bit
    // depth. So {2, 1, 41} reads as level 41.
    ASSERT_TRUE(qvVP9_ReadWebMCodecPrivate(Cursor({1, 1, 2, 2, 1, 41, 3, 1, 12, 4, 1, 1}), webm));
    EXPECT_EQ(webm.mProfile, 2u);
    EXPECT_EQ(webm.mLevel, 41u);
    EXPECT_EQ(webm.mBitDepth, 12u);
    // In turn: a profile with length 2 instead of 1, a length with no value after it, and a
    // feature with no length.
    for (const Bytes& bad : {Bytes{1, 2, 0, 2}, Bytes{1, 1}, Bytes{1}}) {
        qvVideoFacts f;
        EXPECT_FALSE(qvVP9_ReadWebMCodecPrivate(Cursor(bad), f));
        EXPECT_EQ(f.mProfile, qvVideoFacts::kUnknown);
    }
}

TEST(CodecConfig, DolbyVisionAndColr) {
    // dv_profile 8, level 6, RPU and base layer present.
    qvVideoFacts dv;
    // The profile is the upper seven bits of the third byte: 0x10 >> 1 is 8, and 0x0A >> 1 below
    // is 5.
    ASSERT_TRUE(qvDolbyVision_ReadConfig(Cursor({1, 0, 0x10, 0x35}), dv));
    EXPECT_EQ(dv.mDolbyVisionProfile, 8u);
    qvVideoFacts dv5;
    ASSERT_TRUE(qvDolbyVision_ReadConfig(Cursor({1, 0, 0x0A, 0x20}), dv5));
    EXPECT_EQ(dv5.mDolbyVisionProfile, 5u);
    qvVideoFacts shortDv;
    // The profile byte is there, but the record is a byte short and must be refused whole.
    EXPECT_FALSE(qvDolbyVision_ReadConfig(Cursor({1, 0, 0x10}), shortDv));
    EXPECT_EQ(shortDv.mDolbyVisionProfile, qvVideoFacts::kUnknown);
    EXPECT_TRUE(qvDolbyVision_IsConfigType(0x64766343u));   // dvcC
    EXPECT_TRUE(qvDolbyVision_IsConfigType(0x64767643u));   // dvvC
    EXPECT_FALSE(qvDolbyVision_IsConfigType(0x64766345u));  // dvcE

    // After the four-letter type come three 16-bit values, high byte first. Each is judged alone:
    // {1, 9} is 265 and leaves the primaries at 5, while the transfer and matrix beside it are
    // taken. A code of 2 also leaves the earlier value, yet the read still succeeds.
    struct Case {
        const char* mName;
        Bytes mColr;
        bool mfOk;
        uint32_t mPrimaries, mTransfer, mMatrix;
    } const cases[] = {
        {"nclx HLG", {'n', 'c', 'l', 'x', 0, 9, 0, 18, 0, 9, 0x80}, true, 9, 18, 9},
        {"nclc BT.709", {'n', 'c', 'l', 'c', 0, 1, 0, 1, 0, 1}, true, 1, 1, 1},
        {"unspecified keeps the bitstream's",
         {'n', 'c', 'l', 'x', 0, 2, 0, 2, 0, 2, 0},
         true,
         5,
         6,
         5},
        {"beyond a byte", {'n', 'c', 'l', 'x', 1, 9, 0, 16, 0, 9, 0}, true, 5, 16, 9},
        {"ICC profile", {'p', 'r', 'o', 'f', 0, 9, 0, 16, 0, 9}, false, 5, 6, 5},
        {"short", {'n', 'c', 'l', 'x', 0, 9, 0, 16}, false, 5, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        qvVideoFacts facts;
        facts.SetColour(5, 6, 5);  // as from a VUI: "colr" stands over it
        EXPECT_EQ(qvColr_Read(Cursor(c.mColr), facts), c.mfOk);
        EXPECT_EQ(facts.mColourPrimaries, c.mPrimaries);
        EXPECT_EQ(facts.mTransfer, c.mTransfer);
        EXPECT_EQ(facts.mMatrix, c.mMatrix);
    }
}

}  // namespace
