// Facts about a video track that several containers and codecs describe in
// their own layouts: profile, level and luma bit depth, the colour code points
// of ISO/IEC 23091-2 (colour primaries, transfer characteristics, matrix
// coefficients), HDR metadata presence, the Dolby Vision profile and the
// display rotation. Readers fill one of these; one function writes the record.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvTypes.h"

struct qvVideoFacts {
    static constexpr uint32 kUnknown = 0xFFFFFFFFu;

    uint32 mProfile = kUnknown;
    uint32 mLevel = kUnknown;
    uint32 mBitDepth = 0;  // luma; 0 when not said
    uint32 mColourPrimaries = kUnknown;
    uint32 mTransfer = kUnknown;
    uint32 mMatrix = kUnknown;
    bool mfHDRMetadata = false;  // mastering display or content light level
    uint32 mDolbyVisionProfile = kUnknown;
    uint32 mRotation = kUnknown;  // clockwise degrees: 0, 90, 180 or 270

    // The colour code points as a file gives them; "unspecified" (2) and the
    // reserved 0 of primaries and transfer say nothing and are not kept.
    void SetColour(uint32 aPrimaries, uint32 aTransfer, uint32 aMatrix);
    // Takes every fact of aOther that this one does not have yet.
    void Fill(const qvVideoFacts& aOther);
};

// Writes the facts that are known. "vp"/"vl" only with afProfileLevel (a
// container that writes them itself from another source leaves them).
void qvVideoFacts_Write(qvMediaInfo* aInfo, const qvVideoFacts& aFacts, bool afProfileLevel);
