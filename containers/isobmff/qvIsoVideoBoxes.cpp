/*
 * Collects what a video track's boxes say about its picture and passes it on to the media info.
 * The box reader dispatches on the four-character type and leaves the decoding to the codec
 * readers, which fill a shared qvVideoFacts. The track header reader works apart from it and
 * compares the matrix with a short list of exact turns. The writer joins both results for one
 * track.
 */
#include "containers/isobmff/qvIsoVideoBoxes.h"

#include "containers/isobmff/qvIsoBox.h"
#include "containers/isobmff/qvIsoMovie.h"
#include "video/qvCodecConfig.h"

namespace {

constexpr int32 kFixedOne = 0x10000;  // 1.0 in the matrix's 16.16 values

struct qvIsoTurn {
    int32 mA, mB, mC, mD;
    uint32 mDegrees;
};

// The matrix maps (x, y) to (a x + c y, b x + d y); with y pointing down, a
// quarter turn clockwise is {0, 1, -1, 0}.
constexpr qvIsoTurn sTurns[] = {
    {0, kFixedOne, -kFixedOne, 0, 90},
    {-kFixedOne, 0, 0, -kFixedOne, 180},
    {0, -kFixedOne, kFixedOne, 0, 270},
};

}  // namespace

bool qvIsoReadVideoBox(uint32 aType, qvByteCursor aPayload, qvVideoFacts& aFacts) {
    uint8 version = 0;
    uint32 flags = 0;
    if (aType == qvIsoFourCC("hvcC")) {
        qvHEVC_ReadDecoderConfig(aPayload, aFacts);
    } else if (aType == qvIsoFourCC("av1C")) {
        qvAV1_ReadCodecConfig(aPayload, aFacts);
    } else if (aType == qvIsoFourCC("vpcC")) {
        // This box opens with a version and flags, which must be taken off before the VP9 reader
        // gets the rest. If that header is short, the facts stay as they are, yet the type still
        // counts as handled.
        if (qvIsoFullBoxHeader(aPayload, version, flags))
            qvVP9_ReadCodecConfig(aPayload, version, aFacts);
    } else if (aType == qvIsoFourCC("avcC")) {
        qvAVC_ReadDecoderConfig(aPayload, aFacts);
    } else if (aType == qvIsoFourCC("colr")) {
        qvColr_Read(aPayload, aFacts);
    } else if (aType == qvIsoFourCC("mdcv") || aType == qvIsoFourCC("clli") ||
               aType == qvIsoFourCC("SmDm") || aType == qvIsoFourCC("CoLL")) {
        // Presence alone is recorded; the payload is not looked at.
        aFacts.mfHDRMetadata = true;
    } else if (qvDolbyVision_IsConfigType(aType)) {
        qvDolbyVision_ReadConfig(aPayload, aFacts);
    } else {
        return false;
    }
    return true;
}

uint32 qvIsoTrackHeaderRotation(qvByteCursor aTkhd) {
    uint8 version = 0;
    uint32 flags = 0;
    if (!qvIsoFullBoxHeader(aTkhd, version, flags) || version > 1) return qvVideoFacts::kUnknown;
    // Times, track id, reserved and duration; reserved, layer, group, volume.
    size_t before = (version == 1 ? 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4) + 8 + 8;
    uint32 m[9] = {};
    // Version 0 has 20 + 16 = 36 bytes before the matrix; version 1, with 64-bit times and
    // duration, has 32 + 16 = 48.
    if (!aTkhd.Skip(before)) return qvVideoFacts::kUnknown;
    for (uint32& value : m) {
        if (!aTkhd.BE32(value)) return qvVideoFacts::kUnknown;
    }
    // u and v are 0 and w is 1.0 in 2.30 for any plain 2-D transform.
    if (m[2] != 0 || m[5] != 0 || m[8] != 0x40000000u) return qvVideoFacts::kUnknown;
    // The matrix is stored as a, b, u, c, d, v, x, y, w, hence the indexes 0, 1, 3 and 4; x and y
    // may hold anything. The cast makes 0xFFFF0000 equal to -kFixedOne.
    for (const qvIsoTurn& turn : sTurns) {
        if (static_cast<int32>(m[0]) == turn.mA && static_cast<int32>(m[1]) == turn.mB &&
            static_cast<int32>(m[3]) == turn.mC && static_cast<int32>(m[4]) == turn.mD)
            return turn.mDegrees;
    }
    return qvVideoFacts::kUnknown;
}

void qvIsoWriteVideoFacts(qvMediaInfo* aInfo, const qvIsoTrack& aTrack) {
    qvVideoFacts facts;
    facts.mRotation = aTrack.GetRotation();
    for (size_t i = 0; const qvIsoSampleDescription* desc = aTrack.GetSampleDescription(i); ++i) {
        if (!desc->mfVideo) continue;
        facts.Fill(desc->mVideoFacts);
        break;
    }
    qvVideoFacts_Write(aInfo, facts, true);
}
