/*
 * Checks the decoding of HEVC sequence parameter sets, the NAL type and the HDR SEI test on bytes
 * built in memory. A HevcSpsForm describes one parameter set, Payload() turns it into bytes,
 * Decode() runs qvHEVC_GetSpsInfo on a fresh record, and the test reads the keys back. The SPS
 * tests share no state: each starts from the form's defaults and changes the fields it is about.
 * Failure is judged on two sides, the returned bool and a record that must stay empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "frame/qvInfoKeys.h"
#include "tests/support/HevcSpsBuilder.h"
#include "video/hevc/qvHEVC_SPS.h"

namespace {

// The record comes back even when decoding fails, so a test can check that nothing was written to
// it. It is never null; success is told through afOk alone.
std::unique_ptr<qvMediaInfo> Decode(const std::vector<uint8_t>& aPayload, bool* afOk = nullptr) {
    auto info = std::make_unique<qvMediaInfo>();
    bool ok = qvHEVC_GetSpsInfo(info.get(), aPayload.data(), static_cast<uint32>(aPayload.size()));
    if (afOk) *afOk = ok;
    return info;
}

// Expected values from the syntax: the window is in chroma units (H.265
// Table 6-1), a tick is one picture, the colour code points pass as coded.
TEST(HEVCSps, FieldsAndTheConformanceWindow) {
    struct Case {
        const char* mName;
        HevcSpsForm mForm;
        uint32_t mWidth, mHeight, mChroma, mBitDepth;
        float mFrameRate;  // 0: no "fr"
    };
    // Takes the default form, applies one change and returns it by value, so a row names only what
    // differs from the default stream.
    auto form = [](auto aChange) {
        HevcSpsForm f;
        aChange(f);
        return f;
    };
    // The default picture is 1088 lines high with a bottom offset of 4. In 4:2:0 a chroma line
    // covers two picture lines, so 1088 - 4 × 2 = 1080; in 4:2:2, 4:4:4 and monochrome the unit is
    // one line, so 1088 - 4 = 1084. An offset of 600 in 4:2:0 would take 1200 lines from 1088, so
    // the whole window is dropped and 1088 stays.
    const Case cases[] = {
        {"1080p 4:2:0, bottom 4 chroma lines cropped", HevcSpsForm(), 1920, 1080, 10, 8, 59.94f},
        {"Main 10 at 25", form([](HevcSpsForm& f) {
             f.mProfile = 2;
             f.mBitDepthMinus8 = 2;
             // The rate is time scale over units in tick: 25 / 1 = 25, with no halving for fields.
             f.mUnitsInTick = 1;
             f.mTimeScale = 25;
         }),
         1920, 1080, 10, 10, 25},
        {"4:2:2 crops whole lines vertically", form([](HevcSpsForm& f) { f.mChromaFormat = 2; }),
         1920, 1084, 20, 8, 59.94f},
        {"4:4:4, left and right", form([](HevcSpsForm& f) {
             f.mChromaFormat = 3;
             // Offsets 0 and 1 are left and right. In 4:4:4 they count single samples: 1920 - 3 -
             // 5 = 1912.
             f.mWindow[0] = 3;
             f.mWindow[1] = 5;
             f.mBitDepthMinus8 = 4;
         }),
         1912, 1084, 40, 12, 59.94f},
        {"monochrome", form([](HevcSpsForm& f) { f.mChromaFormat = 0; }), 1920, 1084, 1, 8, 59.94f},
        {"no window", form([](HevcSpsForm& f) { f.mfWindow = false; }), 1920, 1088, 10, 8, 59.94f},
        {"a window larger than the picture is ignored",
         form([](HevcSpsForm& f) { f.mWindow[3] = 600; }), 1920, 1088, 10, 8, 59.94f},
        {"three temporal sub-layers", form([](HevcSpsForm& f) { f.mMaxSubLayersMinus1 = 2; }), 1920,
         1080, 10, 8, 59.94f},
        {"scaling lists and long-term pictures before the VUI", form([](HevcSpsForm& f) {
             // Both flags put extra syntax in front of the VUI. The frame rate is read after it,
             // so a miscount of even one bit there would show up as a wrong or missing rate.
             f.mfScalingList = true;
             f.mfLongTerm = true;
         }),
         1920, 1080, 10, 8, 59.94f},
        {"one reference picture set", form([](HevcSpsForm& f) { f.mfPredictedRps = false; }), 1920,
         1080, 10, 8, 59.94f},
        {"no VUI", form([](HevcSpsForm& f) { f.mfVui = false; }), 1920, 1080, 10, 8, 0},
        {"VUI without timing", form([](HevcSpsForm& f) { f.mfTiming = false; }), 1920, 1080, 10, 8,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        bool ok = false;
        auto info = Decode(c.mForm.Payload(), &ok);
        // Stops the whole test, so the rows after a failed one are not run.
        ASSERT_TRUE(ok);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 0), c.mForm.mProfile);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, 0), c.mForm.mLevel);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), c.mHeight);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoChroma, 0), c.mChroma);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitDepth, 0), c.mBitDepth);
        // Presence is checked apart from the value, because the default of 0 below would hide a
        // missing key.
        EXPECT_EQ(info->Has(kqvInfo_VideoFrameRate), c.mFrameRate != 0);
        EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), c.mFrameRate, 0.01);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "HEVC");
        EXPECT_EQ(info->GetInt(kqvInfo_HasVideoTrack, 0), 1);
        // No row switches the colour description on, so the key must be absent rather than filled
        // with a guess.
        EXPECT_FALSE(info->Has(kqvInfo_ColourPrimaries));
    }
}

TEST(HEVCSps, ColourDescription) {
    struct Case {
        uint32_t mCoded[3];
        // Signed and 64 bits wide, so that -1 can stand beside the full range of a uint32_t.
        int64_t mExpected[3];  // -1: not written
    } const cases[] = {
        {{9, 16, 9}, {9, 16, 9}},   // HDR10: BT.2020, PQ, BT.2020 non-constant
        {{9, 18, 9}, {9, 18, 9}},   // HLG
        {{1, 1, 1}, {1, 1, 1}},     // BT.709 when the stream says so
        {{2, 2, 2}, {-1, -1, -1}},  // unspecified says nothing
        {{0, 0, 0}, {-1, -1, 0}},   // 0 is reserved but for the identity matrix
        {{5, 6, 2}, {5, 6, -1}},
    };
    const char* keys[] = {kqvInfo_ColourPrimaries, kqvInfo_TransferCharacteristics,
                          kqvInfo_MatrixCoefficients};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mCoded[0]) + "/" + std::to_string(c.mCoded[1]) + "/" +
                     std::to_string(c.mCoded[2]));
        HevcSpsForm f;
        f.mfColour = true;
        // The order is primaries, transfer, matrix, the same as in keys, so one index serves the
        // form, the expectation and the lookup.
        for (int i = 0; i < 3; ++i) f.mColour[i] = c.mCoded[i];
        auto info = Decode(f.Payload());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(info->Has(keys[i]), c.mExpected[i] >= 0) << keys[i];
            if (c.mExpected[i] >= 0) {
                // No row expects 99, so a missing key cannot pass for a match. With a default of 0
                // the identity matrix row, which expects 0, could not tell the two apart.
                EXPECT_EQ(info->GetUInt32(keys[i], 99), static_cast<uint32_t>(c.mExpected[i]));
            }
        }
        // The timing after the colour description still decodes.
        EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), 59.94f, 0.01);
    }
}

// Cut anywhere: false with nothing written until the bit depth is in hand,
// then the picture facts; never a read past the bytes given.
TEST(HEVCSps, EveryPrefix) {
    HevcSpsForm f;
    f.mfColour = true;
    f.mColour[0] = 9;
    f.mColour[1] = 16;
    f.mColour[2] = 9;
    const std::vector<uint8_t> whole = f.Payload();
    bool sawFalse = false, sawTrue = false;
    // Runs from the empty input to the complete payload, both included.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Each prefix is copied into its own buffer, so a read past the cut leaves that buffer
        // instead of landing unnoticed in the rest of whole. For a cut of 0, data() may be null.
        std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(cut));
        bool ok = false;
        auto info = Decode(prefix, &ok);
        if (!ok) {
            EXPECT_FALSE(sawTrue);  // once decodable, a longer prefix stays so
            EXPECT_TRUE(info->GetEntries().empty());
            sawFalse = true;
            continue;
        }
        sawTrue = true;
        // Success already implies the cropped height: 1080 and not 1088, so the window must have
        // been read before the decoder reports true.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 1080u);
        // A timing cut short is not a rate.
        if (info->Has(kqvInfo_VideoFrameRate)) {
            EXPECT_NEAR(info->GetFloat(kqvInfo_VideoFrameRate, 0), 59.94f, 0.01);
        }
    }
    // Both outcomes must have occurred; otherwise the loop could pass without having checked one
    // of its branches.
    EXPECT_TRUE(sawFalse);
    EXPECT_TRUE(sawTrue);
}

TEST(HEVCSps, ValuesNoEncoderWrites) {
    HevcSpsForm chroma;
    // The syntax defines chroma formats 0 to 3 only. Likewise the bit depth field ends at 8, which
    // is 16 bits, so the 9 below would mean 17.
    chroma.mChromaFormat = 7;
    HevcSpsForm depth;
    depth.mBitDepthMinus8 = 9;
    HevcSpsForm empty;
    empty.mWidth = 0;
    for (const HevcSpsForm& f : {chroma, depth, empty}) {
        // Starts as true, so the false expected below has to come from the decoder.
        bool ok = true;
        auto info = Decode(f.Payload(), &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(info->GetEntries().empty());
    }
    // Too many pictures in a reference set: the picture facts stay, the VUI is
    // not reached.
    HevcSpsForm rps;
    // HEVC allows at most 16 pictures in the decoded picture buffer, so 17 cannot be a valid
    // count.
    rps.mNegativePics = 17;
    bool ok = false;
    auto info = Decode(rps.Payload(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 1080u);
    EXPECT_FALSE(info->Has(kqvInfo_VideoFrameRate));
    // A null pointer is refused even with a size of 10, and the record used here already holds the
    // keys of the previous decode.
    EXPECT_FALSE(qvHEVC_GetSpsInfo(info.get(), nullptr, 10));
}

TEST(HEVCSps, NALTypesAndHDRSei) {
    // The type is the six bits below the top bit of the first header byte: 0x42 >> 1 = 33, 0x4E >>
    // 1 = 39, 0x26 >> 1 = 19. In 0xC2 the top bit is set, which gives -1 whatever the other bits
    // say.
    EXPECT_EQ(qvHEVC_NALType(0x42), kHEVC_NAL_SPS);
    EXPECT_EQ(qvHEVC_NALType(0x4E), kHEVC_NAL_PrefixSEI);
    EXPECT_EQ(qvHEVC_NALType(0x26), 19);  // IDR_W_RADL
    EXPECT_EQ(qvHEVC_NALType(0xC2), -1);  // forbidden bit
    // Each message is a type, a size and that many bytes. A byte of 0xFF adds 255 and continues
    // the number, so 0xFF 0xFF 1 is 255 + 255 + 1 = 511. The mastering display row announces 24
    // bytes but carries 3 and still counts: the type decides, not a complete payload. After user
    // data the size of 3 must be skipped exactly to land on the 144.
    struct Case {
        const char* mName;
        std::vector<uint8_t> mSei;
        bool mfHDR;
    } const cases[] = {
        {"mastering display", {137, 24, 0, 1, 2}, true},
        {"content light level", {144, 4, 3, 0xE8, 1, 0x90, 0x80}, true},
        {"after a user data message", {5, 3, 1, 2, 3, 144, 4, 0, 0, 0, 0, 0x80}, true},
        {"type as a run of 0xFF", {0xFF, 0xFF, 1, 0, 0x80}, false},  // 511
        {"user data only", {5, 3, 1, 2, 3, 0x80}, false},
        {"a size past the end", {5, 200, 1, 2}, false},
        {"cut in the type run", {0xFF, 0xFF}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(qvHEVC_IsHDRSei(c.mSei.data(), static_cast<uint32>(c.mSei.size())), c.mfHDR);
    }
}

}  // namespace
