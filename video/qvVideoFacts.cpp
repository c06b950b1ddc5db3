/*
 * Normalises, merges and writes out video facts, where kUnknown (0 for bit depth, false for HDR
 * metadata) marks a fact not given. SetColour filters raw code points, Fill adds a second source,
 * and qvVideoFacts_Write stores what is known in a qvMediaInfo. A known value is not replaced by
 * Fill, so the order of Fill calls decides which source has priority.
 */
#include "video/qvVideoFacts.h"

#include "frame/qvInfoKeys.h"

namespace {

// ISO/IEC 23091-2: 2 is "unspecified" for all three; 0 is reserved for
// colour primaries and transfer characteristics (for matrix coefficients it
// is the identity matrix of RGB coding).
constexpr uint32 kCICP_Unspecified = 2;
constexpr uint32 kCICP_Reserved = 0;
constexpr uint32 kCICP_Max = 255;

uint32 Said(uint32 aValue, bool afZeroReserved) {
    if (aValue == kCICP_Unspecified || aValue > kCICP_Max) return qvVideoFacts::kUnknown;
    if (afZeroReserved && aValue == kCICP_Reserved) return qvVideoFacts::kUnknown;
    return aValue;
}

void FillOne(uint32& aInto, uint32 aFrom) {
    if (aInto == qvVideoFacts::kUnknown) aInto = aFrom;
}

void SetKnown(qvMediaInfo* aInfo, const char* aKey, uint32 aValue) {
    if (aValue != qvVideoFacts::kUnknown) aInfo->Set(aKey, aValue);
}

}  // namespace

// Replaces all three fields, even with kUnknown: SetColour(1, 2, 0) leaves 1, kUnknown and 0,
// dropping a transfer value set earlier.
void qvVideoFacts::SetColour(uint32 aPrimaries, uint32 aTransfer, uint32 aMatrix) {
    mColourPrimaries = Said(aPrimaries, true);
    mTransfer = Said(aTransfer, true);
    mMatrix = Said(aMatrix, false);
}

void qvVideoFacts::Fill(const qvVideoFacts& aOther) {
    FillOne(mProfile, aOther.mProfile);
    FillOne(mLevel, aOther.mLevel);
    // Bit depth uses 0 as its unknown mark, so FillOne, which tests for kUnknown, would leave it
    // at 0.
    if (mBitDepth == 0) mBitDepth = aOther.mBitDepth;
    FillOne(mColourPrimaries, aOther.mColourPrimaries);
    FillOne(mTransfer, aOther.mTransfer);
    FillOne(mMatrix, aOther.mMatrix);
    // The flag has no unknown state; true from either side sticks.
    mfHDRMetadata = mfHDRMetadata || aOther.mfHDRMetadata;
    FillOne(mDolbyVisionProfile, aOther.mDolbyVisionProfile);
    FillOne(mRotation, aOther.mRotation);
}

void qvVideoFacts_Write(qvMediaInfo* aInfo, const qvVideoFacts& aFacts, bool afProfileLevel) {
    if (!aInfo) return;
    if (afProfileLevel) {
        SetKnown(aInfo, kqvInfo_VideoProfile, aFacts.mProfile);
        SetKnown(aInfo, kqvInfo_VideoLevel, aFacts.mLevel);
    }
    // SetKnown would let the unknown mark 0 through as a real depth.
    if (aFacts.mBitDepth) aInfo->Set(kqvInfo_VideoBitDepth, aFacts.mBitDepth);
    SetKnown(aInfo, kqvInfo_ColourPrimaries, aFacts.mColourPrimaries);
    SetKnown(aInfo, kqvInfo_TransferCharacteristics, aFacts.mTransfer);
    SetKnown(aInfo, kqvInfo_MatrixCoefficients, aFacts.mMatrix);
    if (aFacts.mfHDRMetadata) aInfo->Set(kqvInfo_HDRMetadata, 1u);
    SetKnown(aInfo, kqvInfo_DolbyVisionProfile, aFacts.mDolbyVisionProfile);
    // No turn to make is no fact: an upright picture has no "ro".
    if (aFacts.mRotation != 0) SetKnown(aInfo, kqvInfo_Rotation, aFacts.mRotation);
}
