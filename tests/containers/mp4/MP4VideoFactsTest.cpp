/*
 * Checks what MP4Parser and the track header reader learn about a video track beyond its codec:
 * rotation, colour description, HDR metadata and the Dolby Vision profile. Tkhd writes a track
 * header around a chosen matrix, which Rotation hands straight to qvIsoTrackHeaderRotation.
 * VideoFile wraps the same kind of header and a sample entry into a whole movie for Parse. The
 * matrix rules are thus tested alone first and then once more through the full parser.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "containers/isobmff/qvIsoVideoBoxes.h"
#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ParseHelpers.h"

namespace {

using box::Bytes;
using Matrix = std::array<int32_t, 9>;

// 1.0 in 16.16 fixed point, the format of the matrix's a, b, c, d and of its translation.
constexpr int32_t kOne = 0x10000;
// 1.0 in 2.30 fixed point: the last column of the matrix has its own format, so kOne can't stand
// there.
constexpr int32_t kW = 0x40000000;
const Matrix kIdentity = {kOne, 0, 0, 0, kOne, 0, 0, 0, kW};

// A track header of either version with the given matrix.
Bytes Tkhd(uint8_t aVersion, const Matrix& aMatrix) {
    // Version 1 has 64-bit times and duration, 32 bytes here against 20, so its matrix lies 12
    // bytes further on.
    ByteWriter w;
    if (aVersion == 1)
        w.BE64(0).BE64(0).BE32(1).BE32(0).BE64(1000);
    else
        w.BE32(0).BE32(0).BE32(1).BE32(0).BE32(1000);
    w.Fill(8).BE16(0).BE16(0).BE16(0).BE16(0);
    for (int32_t value : aMatrix) w.BE32(static_cast<uint32_t>(value));
    w.BE32(176u << 16).BE32(100u << 16);
    return box::FullBox("tkhd", aVersion, 7, w.Get());
}

// Skips the 8 bytes of box size and type, so the cursor starts at the version byte. The box must
// be at least that long, or the size wraps.
uint32_t Rotation(const Bytes& aTkhdBox) {
    return qvIsoTrackHeaderRotation(qvByteCursor(aTkhdBox.data() + 8, aTkhdBox.size() - 8));
}

// ISO/IEC 14496-12 8.3.2: (x, y) goes to (a x + c y + tx, b x + d y + ty).
TEST(MP4VideoFacts, TrackHeaderMatrix) {
    // A matrix reads a, b, u, c, d, v, tx, ty, w. For 90 degrees (x, y) goes to (720 - y, x): the
    // top left corner lands at the top right, a clockwise turn. Mirrored, scaled and perspective
    // matrices are no pure turn and give kUnknown, and so does the identity.
    struct Case {
        const char* mName;
        Matrix mMatrix;
        uint32_t mDegrees;
    } const cases[] = {
        {"identity", kIdentity, qvVideoFacts::kUnknown},
        {"90 clockwise, as phones write portrait video",
         {0, kOne, 0, -kOne, 0, 0, 720 << 16, 0, kW},
         90},
        {"180", {-kOne, 0, 0, 0, -kOne, 0, 1280 << 16, 720 << 16, kW}, 180},
        {"270", {0, -kOne, 0, kOne, 0, 0, 0, 1280 << 16, kW}, 270},
        {"mirrored", {-kOne, 0, 0, 0, kOne, 0, 0, 0, kW}, qvVideoFacts::kUnknown},
        {"turned and mirrored", {0, kOne, 0, kOne, 0, 0, 0, 0, kW}, qvVideoFacts::kUnknown},
        {"scaled", {2 * kOne, 0, 0, 0, 2 * kOne, 0, 0, 0, kW}, qvVideoFacts::kUnknown},
        {"perspective", {0, kOne, 1, -kOne, 0, 0, 0, 0, kW}, qvVideoFacts::kUnknown},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, qvVideoFacts::kUnknown},
    };
    for (const Case& c : cases) {
        for (uint8_t version : {0, 1}) {
            SCOPED_TRACE(std::string(c.mName) + " v" + std::to_string(version));
            EXPECT_EQ(Rotation(Tkhd(version, c.mMatrix)), c.mDegrees);
        }
    }
    Bytes cut = Tkhd(0, {0, kOne, 0, -kOne, 0, 0, 0, 0, kW});
    cut.resize(cut.size() - 12);  // the matrix's last word and the size
    EXPECT_EQ(Rotation(cut), qvVideoFacts::kUnknown);
    Bytes v2 = Tkhd(0, {0, kOne, 0, -kOne, 0, 0, 0, 0, kW});
    // Byte 8 is the version, the first byte after the box header. The matrix is still a valid
    // quarter turn, so the unknown version alone decides the result.
    v2[8] = 2;
    EXPECT_EQ(Rotation(v2), qvVideoFacts::kUnknown);
}

Bytes VideoFile(const Bytes& aTkhd, const Bytes& anEntry) {
    Bytes stbl = box::Box("stbl", box::Cat({box::Stsd({anEntry}), box::Stsz(100, 25)}));
    Bytes mdia = box::Box(
        "mdia", box::Cat({box::Mdhd(90000, 90000), box::Hdlr("vide"), box::Box("minf", stbl)}));
    Bytes trak = box::Box("trak", box::Cat({aTkhd, mdia}));
    Bytes moov = box::Box("moov", box::Cat({box::Mvhd(1000, 1000), trak}));
    return box::Cat({box::Ftyp("isom"), moov, box::Box("mdat", Bytes(64, 0xAA))});
}

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aFile) {
    MP4Parser parser(nullptr);
    return ParseBytes(parser, aFile);
}

// The sample entry's boxes in any order: "colr" stands over the bitstream's
// colour description, HDR boxes and the Dolby Vision record are noted.
TEST(MP4VideoFacts, SampleEntryBoxes) {
    const Bytes av1c = box::Box("av1C", {0x81, 0x4D, 0x4C, 0x00});
    const Bytes colr = box::Box("colr", {'n', 'c', 'l', 'x', 0, 9, 0, 16, 0, 9, 0});
    const Bytes mdcv = box::Box("mdcv", Bytes(24, 0));
    const Bytes clli = box::Box("clli", {0x03, 0xE8, 0x01, 0x90});
    const Bytes dvcc = box::Box("dvcC", {1, 0, 0x10, 0x35, 0, 0, 0, 0});
    // No translation here, unlike the 90 degree case above: the turn is recognised from a, b, c
    // and d without it.
    const Bytes rotated = Tkhd(0, {0, kOne, 0, -kOne, 0, 0, 0, 0, kW});
    struct Case {
        const char* mName;
        Bytes mChildren;
        bool mfColour, mfHDR, mfDolby;
    } const cases[] = {
        {"all of them", box::Cat({av1c, colr, mdcv, dvcc}), true, true, true},
        {"content light only, colour first", box::Cat({colr, clli, av1c}), true, true, false},
        {"codec configuration only", av1c, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(VideoFile(rotated, box::VisualEntry("av01", 176, 100, c.mChildren)));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), "AV1");
        // The fallback of 99 differs from the expected value, so a missing key fails the check
        // instead of passing for a match.
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 99), 2u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, 99), 13u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitDepth, 0), 10u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Rotation, 0), 90u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 176u);  // the coded size stays
        EXPECT_EQ(info->Has(kqvInfo_ColourPrimaries), c.mfColour);
        // Without "colr" the key is absent and the fallback 0 comes back; the codec configuration
        // alone adds no colour description.
        EXPECT_EQ(info->GetUInt32(kqvInfo_TransferCharacteristics, 0), c.mfColour ? 16u : 0u);
        EXPECT_EQ(info->Has(kqvInfo_HDRMetadata), c.mfHDR);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DolbyVisionProfile, 0), c.mfDolby ? 8u : 0u);
    }
    // An upright track says nothing of rotation; an unknown entry's boxes
    // are read all the same.
    auto upright = Parse(VideoFile(Tkhd(1, kIdentity), box::VisualEntry("xyz1", 176, 100, colr)));
    ASSERT_NE(upright, nullptr);
    EXPECT_FALSE(upright->Has(kqvInfo_Rotation));
    EXPECT_EQ(upright->GetUInt32(kqvInfo_MatrixCoefficients, 0), 9u);
}

}  // namespace
