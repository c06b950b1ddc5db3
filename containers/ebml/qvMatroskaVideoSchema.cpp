// The video elements of a Matroska track entry beyond the picture size: the
// Colour master (with its HDR metadata), the Projection's roll, and the
// BlockAdditionMapping that carries a Dolby Vision configuration record.
#include <cstddef>

#include "containers/ebml/qvMatroskaSchema.h"
#include "video/qvCodecConfig.h"

using namespace qvMatroska;

namespace {

// Offsets in sColourFields count from the start of TrackInfo, since ColourItem hands Walk the
// whole track; each one is therefore kVideo plus the member's place inside Video.
constexpr size_t kVideo = offsetof(TrackInfo, Video);
typedef decltype(TrackInfo::Video) VideoFields;

// Matroska's default for the three code points: 2, "unspecified".
constexpr uint32 kUnspecified = 2;

// Scratch target for one mapping, filled by Walk through the offsets in
// sBlockAdditionMappingFields and gone when BlockAdditionMappingItem returns.
struct BlockAdditionMapping {
    uint32 mType;
    void* mExtraData;
    uint32 mExtraDataSize;
};

// Shared by three elements whose mere presence marks the track as HDR; their values are not read
// here.
bool HDRPresentItem(MatroskaFile&, qvEbmlElement&, void* aItem, uint32) {
    static_cast<TrackInfo*>(aItem)->Video.HDRMetadata = 1;
    return true;
}

// A roll that can't be read still returns true and leaves both fields untouched. RollPresent tells
// a stored roll of 0 from no roll at all.
bool RollItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32) {
    TrackInfo& track = *static_cast<TrackInfo*>(aItem);
    double roll = 0;
    if (!aFile.mReader.ReadFloat(aElement, roll)) return true;
    track.Video.ProjectionPoseRoll = roll;
    track.Video.RollPresent = 1;
    return true;
}

constexpr Field sColourFields[] = {
    {kId_MatrixCoefficients, Kind::kU32, kVideo + offsetof(VideoFields, MatrixCoefficients), 0,
     nullptr, nullptr},
    {kId_TransferCharacteristics, Kind::kU32,
     kVideo + offsetof(VideoFields, TransferCharacteristics), 0, nullptr, nullptr},
    {kId_Primaries, Kind::kU32, kVideo + offsetof(VideoFields, Primaries), 0, nullptr, nullptr},
    {kId_MaxCLL, Kind::kItem, 0, 0, nullptr, &HDRPresentItem},
    {kId_MaxFALL, Kind::kItem, 0, 0, nullptr, &HDRPresentItem},
    {kId_MasteringMetadata, Kind::kItem, 0, 0, nullptr, &HDRPresentItem},
};
constexpr Schema sColourSchema = MakeSchema(sColourFields);

constexpr Field sProjectionFields[] = {
    {kId_ProjectionPoseRoll, Kind::kItem, 0, 0, nullptr, &RollItem},
};
constexpr Schema sProjectionSchema = MakeSchema(sProjectionFields);

// The binary entry takes two offsets, one for the data pointer and one for its size.
constexpr Field sBlockAdditionMappingFields[] = {
    {kId_BlockAddIDType, Kind::kU32, offsetof(BlockAdditionMapping, mType), 0, nullptr, nullptr},
    {kId_BlockAddIDExtraData, Kind::kBinary, offsetof(BlockAdditionMapping, mExtraData),
     offsetof(BlockAdditionMapping, mExtraDataSize), nullptr, nullptr},
};
constexpr Schema sBlockAdditionMappingSchema = MakeSchema(sBlockAdditionMappingFields);

}  // namespace

bool qvMatroska::ColourItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem,
                            uint32 aDepth) {
    TrackInfo& track = *static_cast<TrackInfo*>(aItem);
    track.Video.ColourPresent = 1;
    // Set before the walk, so that a code point found in the element replaces its default and an
    // absent one stays 2.
    track.Video.MatrixCoefficients = kUnspecified;
    track.Video.TransferCharacteristics = kUnspecified;
    track.Video.Primaries = kUnspecified;
    return Walk(aFile, aElement, sColourSchema, aItem, aDepth);
}

bool qvMatroska::ProjectionItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem,
                                uint32 aDepth) {
    return Walk(aFile, aElement, sProjectionSchema, aItem, aDepth);
}

bool qvMatroska::BlockAdditionMappingItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem,
                                          uint32 aDepth) {
    TrackInfo& track = *static_cast<TrackInfo*>(aItem);
    // Zeroed so that a mapping without extra data leaves mExtraData null, which the test below
    // relies on.
    BlockAdditionMapping mapping = {};
    // The result is held until the end, so that a failed walk still reaches the Free call.
    bool ok = Walk(aFile, aElement, sBlockAdditionMappingSchema, &mapping, aDepth);
    // Checked only after the walk, when type and data are both in, whichever came first.
    if (mapping.mExtraData && qvDolbyVision_IsConfigType(mapping.mType)) {
        qvVideoFacts facts;
        qvByteCursor record(mapping.mExtraData, mapping.mExtraDataSize);
        // The profile is stored plus one: profile 5 becomes 6 and profile 0 becomes 1, so a stored
        // 0 never stands for a profile.
        if (qvDolbyVision_ReadConfig(record, facts) &&
            facts.mDolbyVisionProfile != qvVideoFacts::kUnknown)
            track.Video.DolbyVisionProfile = facts.mDolbyVisionProfile + 1;
    }
    // Released only here because record reads from this buffer.
    aFile.mReader.Free(mapping.mExtraData);
    return ok;
}
