/*
 * Collects a video track's facts in one object and writes them to the media info in a single call.
 * The values stated by the track's own elements go in first, then the reader picked by codec ID
 * receives the same object along with the CodecPrivate bytes.
 */
#include "containers/matroska/qvMatroskaVideoFacts.h"

#include <cmath>
#include <cstring>

#include "video/qvCodecConfig.h"

namespace {

typedef bool (*qvCodecPrivateReader)(qvByteCursor aRecord, qvVideoFacts& aFacts);

struct qvCodecPrivateLayout {
    const char* mCodecID;
    qvCodecPrivateReader mRead;
};

// CodecPrivate layouts of the Matroska codec mappings: the ISO/IEC 14496-15
// and AV1 ISO media configuration records, WebM's VP9 feature list.
constexpr qvCodecPrivateLayout sLayouts[] = {
    {"V_MPEG4/ISO/AVC", &qvAVC_ReadDecoderConfig},
    {"V_MPEGH/ISO/HEVC", &qvHEVC_ReadDecoderConfig},
    {"V_AV1", &qvAV1_ReadCodecConfig},
    {"V_VP9", &qvVP9_ReadWebMCodecPrivate},
};

// ProjectionPoseRoll is counterclockwise degrees; only whole quarter turns
// are a rotation a player makes.
uint32 ClockwiseTurn(double aRoll) {
    // This also turns away NaN and infinity, which could not be cast to int below.
    if (!std::isfinite(aRoll) || std::fabs(aRoll) > 360.0) return qvVideoFacts::kUnknown;
    double quarters = -aRoll / 90.0;
    double whole = std::round(quarters);
    if (std::fabs(quarters - whole) > 1e-6) return qvVideoFacts::kUnknown;
    int turns = static_cast<int>(whole) % 4;
    // C++ remainders keep the sign, hence the added 4: a roll of 90 gives -1 quarter, then 3, so
    // 270 clockwise.
    return static_cast<uint32>((turns + 4) % 4) * 90;
}

}  // namespace

void qvMatroska_WriteVideoFacts(qvMediaInfo* aInfo, const TrackInfo& aTrack) {
    qvVideoFacts facts;
    if (aTrack.Video.ColourPresent)
        facts.SetColour(aTrack.Video.Primaries, aTrack.Video.TransferCharacteristics,
                        aTrack.Video.MatrixCoefficients);
    facts.mfHDRMetadata = aTrack.Video.HDRMetadata != 0;
    // The track holds the profile plus one, so that 0 can mean none: 6 stands for profile 5.
    if (aTrack.Video.DolbyVisionProfile)
        facts.mDolbyVisionProfile = aTrack.Video.DolbyVisionProfile - 1;
    if (aTrack.Video.RollPresent) facts.mRotation = ClockwiseTurn(aTrack.Video.ProjectionPoseRoll);
    if (aTrack.CodecID && aTrack.CodecPrivate && aTrack.CodecPrivateSize) {
        for (const qvCodecPrivateLayout& layout : sLayouts) {
            // The whole ID must match; other codecs keep only the container's values.
            if (std::strcmp(layout.mCodecID, aTrack.CodecID) != 0) continue;
            layout.mRead(qvByteCursor(aTrack.CodecPrivate, aTrack.CodecPrivateSize), facts);
            break;
        }
    }
    qvVideoFacts_Write(aInfo, facts, true);
}
