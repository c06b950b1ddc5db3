// The Matroska reader's inner parts, shared by its walk (qvMatroskaFile.cpp)
// and its element schemas (qvMatroskaSchema.cpp): element IDs, the bounds on
// what one file may make us read, the file's state, and the schema types.
#pragma once

#include <cstddef>
#include <cstring>

#include "containers/ebml/qvEbmlReader.h"
#include "containers/ebml/qvMatroskaFile.h"

namespace qvMatroska {

// Element IDs of the EBML header and of the Matroska elements read here.
enum : qvuint64 {
    kId_EBML = 0x1A45DFA3,
    kId_EBMLReadVersion = 0x42F7,
    kId_EBMLMaxIDLength = 0x42F2,
    kId_EBMLMaxSizeLength = 0x42F3,
    kId_DocType = 0x4282,
    kId_DocTypeReadVersion = 0x4285,
    kId_Segment = 0x18538067,
    kId_SeekHead = 0x114D9B74,
    kId_Seek = 0x4DBB,
    kId_SeekID = 0x53AB,
    kId_SeekPosition = 0x53AC,
    kId_Info = 0x1549A966,
    kId_TimecodeScale = 0x2AD7B1,
    kId_Duration = 0x4489,
    kId_Title = 0x7BA9,
    kId_MuxingApp = 0x4D80,
    kId_WritingApp = 0x5741,
    kId_Tracks = 0x1654AE6B,
    kId_TrackEntry = 0xAE,
    kId_TrackNumber = 0xD7,
    kId_TrackUID = 0x73C5,
    kId_TrackType = 0x83,
    kId_DefaultDuration = 0x23E383,
    kId_Name = 0x536E,
    kId_Language = 0x22B59C,
    kId_LanguageBCP47 = 0x22B59D,
    kId_FlagDefault = 0x88,
    kId_FlagForced = 0x55AA,
    kId_CodecID = 0x86,
    kId_CodecPrivate = 0x63A2,
    kId_Video = 0xE0,
    kId_PixelWidth = 0xB0,
    kId_PixelHeight = 0xBA,
    kId_DisplayWidth = 0x54B0,
    kId_DisplayHeight = 0x54BA,
    kId_DisplayUnit = 0x54B2,
    kId_FlagInterlaced = 0x9A,
    kId_PixelCropBottom = 0x54AA,
    kId_PixelCropTop = 0x54BB,
    kId_PixelCropLeft = 0x54CC,
    kId_PixelCropRight = 0x54DD,
    kId_Colour = 0x55B0,
    kId_MatrixCoefficients = 0x55B1,
    kId_TransferCharacteristics = 0x55BA,
    kId_Primaries = 0x55BB,
    kId_MaxCLL = 0x55BC,
    kId_MaxFALL = 0x55BD,
    kId_MasteringMetadata = 0x55D0,
    kId_Projection = 0x7670,
    kId_ProjectionPoseRoll = 0x7675,
    kId_BlockAdditionMapping = 0x41E4,
    kId_BlockAddIDType = 0x41E7,
    kId_BlockAddIDExtraData = 0x41ED,
    kId_Audio = 0xE1,
    kId_SamplingFrequency = 0xB5,
    kId_OutputSamplingFrequency = 0x78B5,
    kId_Channels = 0x9F,
    kId_BitDepth = 0x6264,
    kId_Tags = 0x1254C367,
    kId_Tag = 0x7373,
    kId_Targets = 0x63C0,
    kId_TargetTypeValue = 0x68CA,
    kId_TagTrackUID = 0x63C5,
    kId_TagEditionUID = 0x63C9,
    kId_TagChapterUID = 0x63C4,
    kId_TagAttachmentUID = 0x63C6,
    kId_SimpleTag = 0x67C8,
    kId_TagName = 0x45A3,
    kId_TagLanguage = 0x447A,
    kId_TagDefault = 0x4484,
    kId_TagString = 0x4487,
    kId_Attachments = 0x1941A469,
    kId_AttachedFile = 0x61A7,
    kId_FileDescription = 0x467E,
    kId_FileName = 0x466E,
    kId_FileMimeType = 0x4660,
    kId_FileData = 0x465C,
    kId_FileUID = 0x46AE,
    kId_Cluster = 0x1F43B675,
    kId_Void = 0xEC,
    kId_CRC32 = 0xBF,
};

// Bounds on what one file may make us read or allocate.
constexpr uint32 kMaxHeaderSize = 4096;
constexpr uint32 kMaxElements = 100000;
constexpr uint32 kMaxDepth = 8;
constexpr uint32 kMaxText = 65536;
constexpr uint32 kMaxCodecPrivate = 1024 * 1024;
constexpr uint32 kMaxTracks = 256;
constexpr uint32 kMaxTags = 1024;
constexpr uint32 kMaxSimpleTagsPerTag = 256;
constexpr uint32 kMaxSimpleTags = 8192;
constexpr uint32 kMaxTargets = 64;
constexpr uint32 kMaxAttachments = 256;
constexpr uint32 kMaxSeeks = 64;
constexpr uint32 kMaxVisited = 64;
constexpr uint32 kMaxDocTypeReadVersion = 4;
// Whatever the per-element limits, the text and binary values read from one
// file stay within this, so that thousands of large tags cannot make a small
// device read and hold hundreds of megabytes.
constexpr qvuint64 kMaxValueBytes = 8 * 1024 * 1024;
constexpr qvuint64 kDefaultTimecodeScale = 1000000;

struct SeekEntry {
    qvuint64 mId;
    qvuint64 mPosition;
};

struct InfoFields {
    char* mTitle;
    char* mMuxingApp;
    char* mWritingApp;
    qvuint64 mTimecodeScale;
    double mDuration;
};

struct HeaderFields {
    qvuint64 mReadVersion;
    qvuint64 mMaxIdLength;
    qvuint64 mMaxSizeLength;
    char* mDocType;
    qvuint64 mDocTypeReadVersion;
};

}  // namespace qvMatroska

struct MatroskaFile {
    explicit MatroskaFile(InputStream* aStream) : mReader(aStream) {}

    qvEbmlReader mReader;
    uint32 mElementBudget = qvMatroska::kMaxElements;
    qvuint64 mValueBudget = qvMatroska::kMaxValueBytes;
    qvuint64 mSegmentStart = 0;
    qvuint64 mSegmentEnd = 0;
    qvMatroska::InfoFields mInfoFields = {};
    SegmentInfo mInfo = {};
    TrackInfo* mTracks = nullptr;
    uint32 mTrackCount = 0;
    Tag* mTags = nullptr;
    uint32 mTagCount = 0;
    uint32 mSimpleTagCount = 0;
    Attachment* mAttachments = nullptr;
    uint32 mAttachmentCount = 0;
    qvMatroska::SeekEntry mSeeks[qvMatroska::kMaxSeeks] = {};
    uint32 mSeekCount = 0;
    qvuint64 mVisited[qvMatroska::kMaxVisited] = {};
    uint32 mVisitedCount = 0;
    bool mfSawSeekHead = false;
    bool mfSawInfo = false;
    bool mfSawTracks = false;
};

namespace qvMatroska {

// The schema of a master element: what each child is and where it goes in the
// item being filled. Children not listed are skipped.
enum class Kind : uint8 {
    kU8,      // unsigned integer, saturated to 8 bits
    kU32,     // unsigned integer, saturated to 32 bits
    kU64,     // unsigned integer
    kFloat,   // double
    kText,    // char*, allocated
    kLang,    // char[4], up to three letters
    kBinary,  // void* at mOffset, uint32 size at mOffset2
    kData,    // absolute data offset at mOffset, data size at mOffset2, not read
    kGroup,   // a master whose children go into the same item
    kItem,    // a master handled by mItem
};

struct Schema;
typedef bool (*ItemHandler)(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem,
                            uint32 aDepth);

struct Field {
    qvuint64 mId;
    Kind mKind;
    size_t mOffset;
    size_t mOffset2;
    const Schema* mGroup;
    ItemHandler mItem;
};

struct Schema {
    const Field* mFields;
    size_t mCount;
};

template <size_t N>
constexpr Schema MakeSchema(const Field (&aFields)[N]) {
    return Schema{aFields, N};
}

// Walks the children of aParent by aSchema into aItem; false on damage or
// when a budget is used up.
bool Walk(MatroskaFile& aFile, qvEbmlElement& aParent, const Schema& aSchema, void* aItem,
          uint32 aDepth);

template <typename T>
bool Append(MatroskaFile& aFile, T*& aArray, uint32& aCount, uint32 aMax) {
    if (aCount >= aMax) return false;
    void* grown = aFile.mReader.Realloc(aArray, sizeof(T) * (static_cast<size_t>(aCount) + 1));
    if (!grown) return false;
    aArray = static_cast<T*>(grown);
    std::memset(&aArray[aCount], 0, sizeof(T));
    ++aCount;
    return true;
}

inline void SetLanguage(char (&aOut)[4], const char* aText) {
    std::memset(aOut, 0, sizeof aOut);
    for (size_t i = 0; i < 3 && aText[i]; ++i) aOut[i] = aText[i];
}

// The video elements beyond the picture size (qvMatroskaVideoSchema.cpp):
// Colour, Projection and BlockAdditionMapping of a track entry.
bool ColourItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32 aDepth);
bool ProjectionItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32 aDepth);
bool BlockAdditionMappingItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem,
                              uint32 aDepth);

// The schemas the walk starts from.
extern const Schema sHeaderSchema;
extern const Schema sInfoSchema;
extern const Schema sTracksSchema;
extern const Schema sTagsSchema;
extern const Schema sAttachmentsSchema;
extern const Schema sSeekHeadSchema;

}  // namespace qvMatroska
