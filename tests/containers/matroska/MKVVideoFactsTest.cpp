/*
 * Checks which video facts MKVParser takes from the elements of a Matroska video track: colour
 * description, HDR metadata, Dolby Vision profile and rotation. ParseTrack wraps the elements
 * under test in a minimal one-track file and returns the parsed record. Each table row supplies a
 * few elements and the values they should give, with U standing for a value the file does not
 * state. Codec facts and picture size are checked beside them, to show that the extra elements
 * leave those alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "containers/matroska/MKVParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/EbmlBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "video/qvVideoFacts.h"

using namespace ebml;

namespace {

// The IDs here start with the bits 01, the EBML marker for a two-byte ID.
constexpr uint64_t kColour = 0x55B0;
constexpr uint64_t kMatrixCoefficients = 0x55B1;
constexpr uint64_t kRange = 0x55B9;
constexpr uint64_t kTransferCharacteristics = 0x55BA;
constexpr uint64_t kPrimaries = 0x55BB;
constexpr uint64_t kMaxCLL = 0x55BC;
constexpr uint64_t kMasteringMetadata = 0x55D0;
constexpr uint64_t kLuminanceMax = 0x55D9;
constexpr uint64_t kProjection = 0x7670;
constexpr uint64_t kProjectionType = 0x7671;
constexpr uint64_t kProjectionPoseRoll = 0x7675;
constexpr uint64_t kBlockAdditionMapping = 0x41E4;
constexpr uint64_t kBlockAddIDType = 0x41E7;
constexpr uint64_t kBlockAddIDExtraData = 0x41ED;

// Serves both as the expected value and as the getters' fallback, so a missing key compares equal
// to U while a wrongly stored 0 does not.
const uint32_t U = qvVideoFacts::kUnknown;

// aVideoExtra goes inside the Video element after the picture size, aTrackExtra beside Video in
// the track entry. Both take complete, already encoded elements and may be empty.
std::unique_ptr<qvMediaInfo> ParseTrack(const std::string& aCodec, const Bytes& aVideoExtra,
                                        const Bytes& aTrackExtra = {}) {
    Bytes video =
        Element(kVideo, Cat({UInt(kPixelWidth, 1920), UInt(kPixelHeight, 1080), aVideoExtra}));
    Bytes tracks = Master(kTracks, {TrackEntry(1, aCodec, {video, aTrackExtra})});
    MKVParser parser(nullptr);
    return ParseBytes(parser, Cat({EbmlHeader(), SegmentOf({InfoOf(1e9), tracks})}));
}

// AV1 Main 10 at level 5.1 as CodecPrivate.
const Bytes kAv1C = Element(kCodecPrivate, {0x81, 0x0D, 0x4C, 0x00});

TEST(MKVVideoFacts, ColourHDRAndDolbyVision) {
    const Bytes mastering = Master(kMasteringMetadata, {Float(kLuminanceMax, 1000.0)});
    const Bytes dv = Master(kBlockAdditionMapping,
                            {UInt(kBlockAddIDType, 0x64766343),  // "dvcC"
                             Element(kBlockAddIDExtraData, {1, 0, 0x10, 0x35, 0, 0, 0, 0})});
    // Starts with the same data bytes as dv but has another type, so it shows that the type, not
    // the payload, marks a Dolby Vision configuration.
    const Bytes notDv =
        Master(kBlockAdditionMapping,
               {UInt(kBlockAddIDType, 4), Element(kBlockAddIDExtraData, {1, 0, 0x10, 0x35})});
    struct Case {
        const char* mName;
        Bytes mVideo, mTrack;
        uint32_t mPrimaries, mTransfer, mMatrix;
        // Tells whether the HDR metadata key should exist. MaxCLL alone is enough for it, while
        // the HLG transfer value without metadata is not.
        bool mfHDR;
        uint32_t mDolby;
    } const cases[] = {
        {"HDR10",
         Master(kColour, {UInt(kMatrixCoefficients, 9), UInt(kTransferCharacteristics, 16),
                          UInt(kPrimaries, 9), UInt(kMaxCLL, 1000), mastering}),
         {},
         9,
         16,
         9,
         true,
         U},
        {"HLG, no metadata",
         Master(kColour, {UInt(kMatrixCoefficients, 9), UInt(kTransferCharacteristics, 18),
                          UInt(kPrimaries, 9)}),
         {},
         9,
         18,
         9,
         false,
         U},
        {"content light level alone", Master(kColour, {UInt(kMaxCLL, 400)}), {}, U, U, U, true, U},
        // Absent children are "unspecified": no default BT.709.
        {"range only", Master(kColour, {UInt(kRange, 1)}), {}, U, U, U, false, U},
        {"RGB matrix", Master(kColour, {UInt(kMatrixCoefficients, 0)}), {}, U, U, 0, false, U},
        {"Dolby Vision profile 8", {}, dv, U, U, U, false, 8},
        {"another block addition", {}, notDv, U, U, U, false, U},
        {"nothing said", {}, {}, U, U, U, false, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The AV1 configuration is the same in each row, so codec, profile, level and bit depth
        // must not change with the colour elements.
        auto info = ParseTrack("V_AV1", c.mVideo, Cat({kAv1C, c.mTrack}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "AV1");
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, U), 0u);
        // AV1 numbers its levels as (major - 2) * 4 + minor, so level 5.1 is (5 - 2) * 4 + 1 = 13.
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, U), 13u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitDepth, 0), 10u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_ColourPrimaries, U), c.mPrimaries);
        EXPECT_EQ(info->GetUInt32(kqvInfo_TransferCharacteristics, U), c.mTransfer);
        // 0 is a real matrix value, the one in the RGB row, so it must stay distinct from "not
        // stated".
        EXPECT_EQ(info->GetUInt32(kqvInfo_MatrixCoefficients, U), c.mMatrix);
        EXPECT_EQ(info->Has(kqvInfo_HDRMetadata), c.mfHDR);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DolbyVisionProfile, U), c.mDolby);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 1920u);
    }
}

// ProjectionPoseRoll is counterclockwise; "ro" is the clockwise turn, for
// whole quarter turns only.
TEST(MKVVideoFacts, ProjectionRoll) {
    struct Case {
        // The result is the negated roll brought into 0 to 359: -90 gives 90, and 90 gives 360 -
        // 90 = 270. A roll of 0 or 360 is no turn and reports nothing. 450 is a quarter turn too,
        // but lies beyond a full circle and is ignored, as NaN is.
        double mRoll;
        uint32_t mRotation;
    } const cases[] = {
        {-90, 90},   {90, 270},  {180, 180}, {-180, 180},
        {-270, 270}, {270, 90},  {0, U},     {360, U},
        {45, U},     {-90.5, U}, {450, U},   {std::numeric_limits<double>::quiet_NaN(), U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRoll);
        auto info = ParseTrack(
            "V_MPEG4/ISO/AVC",
            Master(kProjection, {UInt(kProjectionType, 0), Float(kProjectionPoseRoll, c.mRoll)}));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, U), c.mRotation);
        // The width stays as stored even for a quarter turn; width and height are not swapped.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 1920u);
    }
    auto noRoll = ParseTrack("V_MPEG4/ISO/AVC", Master(kProjection, {UInt(kProjectionType, 0)}));
    ASSERT_NE(noRoll, nullptr);
    // Has is stricter than comparing with U: it would also notice a stored "unknown" value.
    EXPECT_FALSE(noRoll->Has(kqvInfo_Rotation));
}

}  // namespace
