#include "containers/ebml/qvMatroskaFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "containers/ebml/qvEbmlReader.h"
#include "platform/log/qvLog.h"

namespace {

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

}  // namespace

struct MatroskaFile {
    explicit MatroskaFile(InputStream* aStream) : mReader(aStream) {}

    qvEbmlReader mReader;
    uint32 mElementBudget = kMaxElements;
    qvuint64 mValueBudget = kMaxValueBytes;
    qvuint64 mSegmentStart = 0;
    qvuint64 mSegmentEnd = 0;
    InfoFields mInfoFields = {};
    SegmentInfo mInfo = {};
    TrackInfo* mTracks = nullptr;
    uint32 mTrackCount = 0;
    Tag* mTags = nullptr;
    uint32 mTagCount = 0;
    uint32 mSimpleTagCount = 0;
    Attachment* mAttachments = nullptr;
    uint32 mAttachmentCount = 0;
    SeekEntry mSeeks[kMaxSeeks] = {};
    uint32 mSeekCount = 0;
    qvuint64 mVisited[kMaxVisited] = {};
    uint32 mVisitedCount = 0;
    bool mfSawSeekHead = false;
    bool mfSawInfo = false;
    bool mfSawTracks = false;
};

namespace {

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

void SetLanguage(char (&aOut)[4], const char* aText) {
    std::memset(aOut, 0, sizeof aOut);
    for (size_t i = 0; i < 3 && aText[i]; ++i) aOut[i] = aText[i];
}

// --- The element schemas ------------------------------------------------------

constexpr size_t kVideo = offsetof(TrackInfo, Video);
constexpr size_t kAudio = offsetof(TrackInfo, Audio);
typedef decltype(TrackInfo::Video) VideoFields;
typedef decltype(TrackInfo::Audio) AudioFields;

constexpr Field sHeaderFields[] = {
    {kId_EBMLReadVersion, Kind::kU64, offsetof(HeaderFields, mReadVersion), 0, nullptr, nullptr},
    {kId_EBMLMaxIDLength, Kind::kU64, offsetof(HeaderFields, mMaxIdLength), 0, nullptr, nullptr},
    {kId_EBMLMaxSizeLength, Kind::kU64, offsetof(HeaderFields, mMaxSizeLength), 0, nullptr,
     nullptr},
    {kId_DocType, Kind::kText, offsetof(HeaderFields, mDocType), 0, nullptr, nullptr},
    {kId_DocTypeReadVersion, Kind::kU64, offsetof(HeaderFields, mDocTypeReadVersion), 0, nullptr,
     nullptr},
};
constexpr Schema sHeaderSchema = MakeSchema(sHeaderFields);

constexpr Field sInfoFields[] = {
    {kId_TimecodeScale, Kind::kU64, offsetof(InfoFields, mTimecodeScale), 0, nullptr, nullptr},
    {kId_Duration, Kind::kFloat, offsetof(InfoFields, mDuration), 0, nullptr, nullptr},
    {kId_Title, Kind::kText, offsetof(InfoFields, mTitle), 0, nullptr, nullptr},
    {kId_MuxingApp, Kind::kText, offsetof(InfoFields, mMuxingApp), 0, nullptr, nullptr},
    {kId_WritingApp, Kind::kText, offsetof(InfoFields, mWritingApp), 0, nullptr, nullptr},
};
constexpr Schema sInfoSchema = MakeSchema(sInfoFields);

constexpr Field sVideoFields[] = {
    {kId_PixelWidth, Kind::kU32, kVideo + offsetof(VideoFields, PixelWidth), 0, nullptr, nullptr},
    {kId_PixelHeight, Kind::kU32, kVideo + offsetof(VideoFields, PixelHeight), 0, nullptr, nullptr},
    {kId_DisplayWidth, Kind::kU32, kVideo + offsetof(VideoFields, DisplayWidth), 0, nullptr,
     nullptr},
    {kId_DisplayHeight, Kind::kU32, kVideo + offsetof(VideoFields, DisplayHeight), 0, nullptr,
     nullptr},
    {kId_DisplayUnit, Kind::kU32, kVideo + offsetof(VideoFields, DisplayUnit), 0, nullptr, nullptr},
    {kId_PixelCropLeft, Kind::kU32, kVideo + offsetof(VideoFields, CropLeft), 0, nullptr, nullptr},
    {kId_PixelCropTop, Kind::kU32, kVideo + offsetof(VideoFields, CropTop), 0, nullptr, nullptr},
    {kId_PixelCropRight, Kind::kU32, kVideo + offsetof(VideoFields, CropRight), 0, nullptr,
     nullptr},
    {kId_PixelCropBottom, Kind::kU32, kVideo + offsetof(VideoFields, CropBottom), 0, nullptr,
     nullptr},
    {kId_FlagInterlaced, Kind::kU8, kVideo + offsetof(VideoFields, Interlaced), 0, nullptr,
     nullptr},
};
constexpr Schema sVideoSchema = MakeSchema(sVideoFields);

constexpr Field sAudioFields[] = {
    {kId_SamplingFrequency, Kind::kFloat, kAudio + offsetof(AudioFields, SamplingFreq), 0, nullptr,
     nullptr},
    {kId_OutputSamplingFrequency, Kind::kFloat, kAudio + offsetof(AudioFields, OutputSamplingFreq),
     0, nullptr, nullptr},
    {kId_Channels, Kind::kU8, kAudio + offsetof(AudioFields, Channels), 0, nullptr, nullptr},
    {kId_BitDepth, Kind::kU8, kAudio + offsetof(AudioFields, BitDepth), 0, nullptr, nullptr},
};
constexpr Schema sAudioSchema = MakeSchema(sAudioFields);

constexpr Field sTrackEntryFields[] = {
    {kId_TrackNumber, Kind::kU32, offsetof(TrackInfo, Number), 0, nullptr, nullptr},
    {kId_TrackUID, Kind::kU64, offsetof(TrackInfo, UID), 0, nullptr, nullptr},
    {kId_TrackType, Kind::kU8, offsetof(TrackInfo, Type), 0, nullptr, nullptr},
    {kId_DefaultDuration, Kind::kU64, offsetof(TrackInfo, DefaultDuration), 0, nullptr, nullptr},
    {kId_Name, Kind::kText, offsetof(TrackInfo, Name), 0, nullptr, nullptr},
    {kId_Language, Kind::kLang, offsetof(TrackInfo, Language), 0, nullptr, nullptr},
    {kId_CodecID, Kind::kText, offsetof(TrackInfo, CodecID), 0, nullptr, nullptr},
    {kId_CodecPrivate, Kind::kBinary, offsetof(TrackInfo, CodecPrivate),
     offsetof(TrackInfo, CodecPrivateSize), nullptr, nullptr},
    {kId_Video, Kind::kGroup, 0, 0, &sVideoSchema, nullptr},
    {kId_Audio, Kind::kGroup, 0, 0, &sAudioSchema, nullptr},
};
constexpr Schema sTrackEntrySchema = MakeSchema(sTrackEntryFields);

constexpr Field sSimpleTagFields[] = {
    {kId_TagName, Kind::kText, offsetof(SimpleTag, Name), 0, nullptr, nullptr},
    {kId_TagString, Kind::kText, offsetof(SimpleTag, Value), 0, nullptr, nullptr},
    {kId_TagLanguage, Kind::kLang, offsetof(SimpleTag, Language), 0, nullptr, nullptr},
    {kId_TagDefault, Kind::kU32, offsetof(SimpleTag, Default), 0, nullptr, nullptr},
};
constexpr Schema sSimpleTagSchema = MakeSchema(sSimpleTagFields);

constexpr Field sAttachedFileFields[] = {
    {kId_FileName, Kind::kText, offsetof(Attachment, Name), 0, nullptr, nullptr},
    {kId_FileMimeType, Kind::kText, offsetof(Attachment, MimeType), 0, nullptr, nullptr},
    {kId_FileDescription, Kind::kText, offsetof(Attachment, Description), 0, nullptr, nullptr},
    {kId_FileUID, Kind::kU64, offsetof(Attachment, UID), 0, nullptr, nullptr},
    {kId_FileData, Kind::kData, offsetof(Attachment, Position), offsetof(Attachment, Length),
     nullptr, nullptr},
};
constexpr Schema sAttachedFileSchema = MakeSchema(sAttachedFileFields);

constexpr Field sSeekFields[] = {
    {kId_SeekID, Kind::kU64, offsetof(SeekEntry, mId), 0, nullptr, nullptr},
    {kId_SeekPosition, Kind::kU64, offsetof(SeekEntry, mPosition), 0, nullptr, nullptr},
};
constexpr Schema sSeekSchema = MakeSchema(sSeekFields);

// --- Items: one entry of a list ---------------------------------------------

bool TrackEntryItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    if (!Append(aFile, aFile.mTracks, aFile.mTrackCount, kMaxTracks)) return true;
    TrackInfo& track = aFile.mTracks[aFile.mTrackCount - 1];
    SetLanguage(track.Language, "eng");
    track.Audio.SamplingFreq = 8000.0;
    track.Audio.Channels = 1;
    bool ok = Walk(aFile, aElement, sTrackEntrySchema, &track, aDepth);
    // Without a display size the display shows the cropped pixels.
    if (track.Video.DisplayUnit == 0) {
        // In 64 bits: two crops of 2^31 would wrap to none.
        qvuint64 cropX = qvuint64(track.Video.CropLeft) + track.Video.CropRight;
        qvuint64 cropY = qvuint64(track.Video.CropTop) + track.Video.CropBottom;
        if (track.Video.DisplayWidth == 0 && cropX <= track.Video.PixelWidth)
            track.Video.DisplayWidth = track.Video.PixelWidth - static_cast<uint32>(cropX);
        if (track.Video.DisplayHeight == 0 && cropY <= track.Video.PixelHeight)
            track.Video.DisplayHeight = track.Video.PixelHeight - static_cast<uint32>(cropY);
    }
    return ok;
}

bool TargetUIDItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32) {
    Tag& tag = *static_cast<Tag*>(aItem);
    qvuint64 uid = 0;
    if (!aFile.mReader.ReadUInt(aElement, uid)) return true;
    if (!Append(aFile, tag.Targets, tag.nTargets, kMaxTargets)) return true;
    Target& target = tag.Targets[tag.nTargets - 1];
    target.UID = uid;
    switch (aElement.mId) {
        case kId_TagEditionUID:
            target.Type = kMatroskaTarget_Edition;
            break;
        case kId_TagChapterUID:
            target.Type = kMatroskaTarget_Chapter;
            break;
        case kId_TagAttachmentUID:
            target.Type = kMatroskaTarget_Attachment;
            break;
        default:
            target.Type = kMatroskaTarget_Track;
            break;
    }
    return true;
}

constexpr Field sTargetsFields[] = {
    {kId_TargetTypeValue, Kind::kU32, offsetof(Tag, TargetTypeValue), 0, nullptr, nullptr},
    {kId_TagTrackUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagEditionUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagChapterUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagAttachmentUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
};
constexpr Schema sTargetsSchema = MakeSchema(sTargetsFields);

bool SimpleTagItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32 aDepth) {
    Tag& tag = *static_cast<Tag*>(aItem);
    if (aFile.mSimpleTagCount >= kMaxSimpleTags) return true;
    if (!Append(aFile, tag.SimpleTags, tag.nSimpleTags, kMaxSimpleTagsPerTag)) return true;
    ++aFile.mSimpleTagCount;
    SimpleTag& simple = tag.SimpleTags[tag.nSimpleTags - 1];
    SetLanguage(simple.Language, "und");
    simple.Default = 1;
    return Walk(aFile, aElement, sSimpleTagSchema, &simple, aDepth);
}

constexpr Field sTagFields[] = {
    {kId_Targets, Kind::kGroup, 0, 0, &sTargetsSchema, nullptr},
    {kId_SimpleTag, Kind::kItem, 0, 0, nullptr, SimpleTagItem},
};
constexpr Schema sTagSchema = MakeSchema(sTagFields);

bool TagItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    if (!Append(aFile, aFile.mTags, aFile.mTagCount, kMaxTags)) return true;
    Tag& tag = aFile.mTags[aFile.mTagCount - 1];
    tag.TargetTypeValue = 50;
    return Walk(aFile, aElement, sTagSchema, &tag, aDepth);
}

bool AttachedFileItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    if (!Append(aFile, aFile.mAttachments, aFile.mAttachmentCount, kMaxAttachments)) return true;
    Attachment& attachment = aFile.mAttachments[aFile.mAttachmentCount - 1];
    return Walk(aFile, aElement, sAttachedFileSchema, &attachment, aDepth);
}

bool SeekItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    SeekEntry entry = {0, kqvuint64_Max};
    bool ok = Walk(aFile, aElement, sSeekSchema, &entry, aDepth);
    if (entry.mId != 0 && entry.mPosition != kqvuint64_Max && aFile.mSeekCount < kMaxSeeks)
        aFile.mSeeks[aFile.mSeekCount++] = entry;
    return ok;
}

constexpr Field sTracksFields[] = {{kId_TrackEntry, Kind::kItem, 0, 0, nullptr, TrackEntryItem}};
constexpr Schema sTracksSchema = MakeSchema(sTracksFields);
constexpr Field sTagsFields[] = {{kId_Tag, Kind::kItem, 0, 0, nullptr, TagItem}};
constexpr Schema sTagsSchema = MakeSchema(sTagsFields);
constexpr Field sAttachmentsFields[] = {
    {kId_AttachedFile, Kind::kItem, 0, 0, nullptr, AttachedFileItem}};
constexpr Schema sAttachmentsSchema = MakeSchema(sAttachmentsFields);
constexpr Field sSeekHeadFields[] = {{kId_Seek, Kind::kItem, 0, 0, nullptr, SeekItem}};
constexpr Schema sSeekHeadSchema = MakeSchema(sSeekHeadFields);

// --- The walk -----------------------------------------------------------------

const Field* FindField(const Schema& aSchema, qvuint64 aId) {
    for (size_t i = 0; i < aSchema.mCount; ++i) {
        if (aSchema.mFields[i].mId == aId) return &aSchema.mFields[i];
    }
    return nullptr;
}

template <typename T>
T& At(void* aItem, size_t aOffset) {
    return *reinterpret_cast<T*>(static_cast<uint8*>(aItem) + aOffset);
}

// False, once the file's values have used up their budget; otherwise the
// element's bytes are taken from it.
bool TakeValueBudget(MatroskaFile& aFile, const qvEbmlElement& aElement) {
    if (aElement.mSize > aFile.mValueBudget) {
        QV_LOG_WARNING(
            "EBML: element 0x%llX at %llu skipped: values of this file exceed %llu bytes\n",
            static_cast<unsigned long long>(aElement.mId),
            static_cast<unsigned long long>(aElement.mStart),
            static_cast<unsigned long long>(kMaxValueBytes));
        return false;
    }
    aFile.mValueBudget -= aElement.mSize;
    return true;
}

void StoreLeaf(MatroskaFile& aFile, const Field& aField, const qvEbmlElement& aElement,
               void* aItem) {
    qvEbmlReader& reader = aFile.mReader;
    qvuint64 number = 0;
    // Values over their own limit are refused below and cost nothing.
    bool counted = aField.mKind == Kind::kBinary ? aElement.mSize <= kMaxCodecPrivate
                   : aField.mKind == Kind::kText || aField.mKind == Kind::kLang
                       ? aElement.mSize <= kMaxText
                       : false;
    if (counted && !TakeValueBudget(aFile, aElement)) return;
    switch (aField.mKind) {
        case Kind::kU8:
            if (reader.ReadUInt(aElement, number))
                At<uint8>(aItem, aField.mOffset) =
                    number > 0xFF ? 0xFF : static_cast<uint8>(number);
            break;
        case Kind::kU32:
            if (reader.ReadUInt(aElement, number))
                At<uint32>(aItem, aField.mOffset) =
                    number > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(number);
            break;
        case Kind::kU64:
            if (reader.ReadUInt(aElement, number)) At<qvuint64>(aItem, aField.mOffset) = number;
            break;
        case Kind::kFloat: {
            double value = 0;
            if (reader.ReadFloat(aElement, value)) At<double>(aItem, aField.mOffset) = value;
            break;
        }
        case Kind::kText: {
            char* text = reader.ReadText(aElement, kMaxText);
            if (!text) break;
            char*& slot = At<char*>(aItem, aField.mOffset);
            reader.Free(slot);
            slot = text;
            break;
        }
        case Kind::kLang: {
            char* text = reader.ReadText(aElement, kMaxText);
            if (!text) break;
            SetLanguage(At<char[4]>(aItem, aField.mOffset), text);
            reader.Free(text);
            break;
        }
        case Kind::kBinary: {
            void* data = reader.ReadBinary(aElement, kMaxCodecPrivate);
            if (!data) {
                QV_LOG_WARNING("EBML: binary element 0x%llX at %llu unreadable (%llu bytes)\n",
                               static_cast<unsigned long long>(aElement.mId),
                               static_cast<unsigned long long>(aElement.mStart),
                               static_cast<unsigned long long>(aElement.mSize));
                break;
            }
            void*& slot = At<void*>(aItem, aField.mOffset);
            reader.Free(slot);
            slot = data;
            At<uint32>(aItem, aField.mOffset2) = static_cast<uint32>(aElement.mSize);
            break;
        }
        case Kind::kData:
            At<qvuint64>(aItem, aField.mOffset) = aElement.mDataStart;
            At<qvuint64>(aItem, aField.mOffset2) = aElement.mSize;
            break;
        case Kind::kGroup:
        case Kind::kItem:
            break;
    }
}

bool Walk(MatroskaFile& aFile, qvEbmlElement& aParent, const Schema& aSchema, void* aItem,
          uint32 aDepth) {
    if (aDepth >= kMaxDepth) return false;
    qvuint64 position = aParent.mDataStart;
    qvuint64 end = aParent.End();
    while (position < end) {
        if (aFile.mElementBudget == 0) return false;
        --aFile.mElementBudget;
        qvEbmlElement child;
        qvEbmlStatus status = aFile.mReader.ReadHeader(position, end, child);
        if (status == qvEbmlStatus::kEnd) break;
        if (status == qvEbmlStatus::kDamaged) {
            QV_LOG_WARNING("EBML: damaged element at %llu in element 0x%llX\n",
                           static_cast<unsigned long long>(position),
                           static_cast<unsigned long long>(aParent.mId));
            return false;
        }
        const Field* field = FindField(aSchema, child.mId);
        if (!field) {
            // An element of unknown size ends where something that is not
            // one of its children begins; Void and CRC-32 may stand in any
            // master (RFC 8794 global elements).
            bool global = child.mId == kId_Void || child.mId == kId_CRC32;
            if (aParent.mfUnknownSize && !global) break;
            if (child.mfUnknownSize) return false;
            position = child.End();
            continue;
        }
        bool ok = true;
        if (field->mKind == Kind::kGroup) {
            ok = Walk(aFile, child, *field->mGroup, aItem, aDepth + 1);
        } else if (field->mKind == Kind::kItem) {
            ok = field->mItem(aFile, child, aItem, aDepth + 1);
        } else if (child.mfUnknownSize) {
            return false;
        } else {
            StoreLeaf(aFile, *field, child, aItem);
        }
        if (!ok) return false;
        position = child.End();
    }
    if (aParent.mfUnknownSize && position < end) aParent.mSize = position - aParent.mDataStart;
    return true;
}

// --- The segment -----------------------------------------------------------------

bool WasVisited(MatroskaFile& aFile, qvuint64 aPosition) {
    for (uint32 i = 0; i < aFile.mVisitedCount; ++i) {
        if (aFile.mVisited[i] == aPosition) return true;
    }
    return false;
}

// Reads one top-level element of the segment. False when reading must stop
// (damage, an unknown size that could not be resolved).
bool ReadLevel1(MatroskaFile& aFile, qvEbmlElement& aElement) {
    const Schema* schema = nullptr;
    void* item = nullptr;
    switch (aElement.mId) {
        case kId_SeekHead:
            schema = &sSeekHeadSchema;
            aFile.mfSawSeekHead = true;
            break;
        case kId_Info:
            schema = &sInfoSchema;
            item = &aFile.mInfoFields;
            aFile.mfSawInfo = true;
            break;
        case kId_Tracks:
            schema = &sTracksSchema;
            aFile.mfSawTracks = true;
            break;
        case kId_Tags:
            schema = &sTagsSchema;
            break;
        case kId_Attachments:
            schema = &sAttachmentsSchema;
            break;
        default:
            return !aElement.mfUnknownSize;
    }
    if (WasVisited(aFile, aElement.mStart)) return true;
    if (aFile.mVisitedCount >= kMaxVisited) return false;
    aFile.mVisited[aFile.mVisitedCount++] = aElement.mStart;
    bool ok = Walk(aFile, aElement, *schema, item, 1);
    return ok || !aElement.mfUnknownSize;
}

void WalkSegment(MatroskaFile& aFile) {
    qvuint64 position = aFile.mSegmentStart;
    bool afterCluster = false;
    while (aFile.mElementBudget > 0) {
        --aFile.mElementBudget;
        qvEbmlElement element;
        if (aFile.mReader.ReadHeader(position, aFile.mSegmentEnd, element, afterCluster) !=
            qvEbmlStatus::kOk)
            return;
        afterCluster = element.mId == kId_Cluster;
        if (afterCluster) {
            // With a SeekHead, what follows the clusters is reached through it;
            // without one, only the clusters' headers are read, to step over them.
            if (aFile.mfSawSeekHead || element.mfUnknownSize) return;
        } else if (!ReadLevel1(aFile, element)) {
            return;
        }
        position = element.End();
    }
}

void FollowSeeks(MatroskaFile& aFile) {
    for (uint32 i = 0; i < aFile.mSeekCount && aFile.mElementBudget > 0; ++i) {
        const SeekEntry entry = aFile.mSeeks[i];
        if (entry.mId != kId_Info && entry.mId != kId_Tracks && entry.mId != kId_Tags &&
            entry.mId != kId_Attachments && entry.mId != kId_SeekHead)
            continue;
        if (entry.mPosition >= aFile.mSegmentEnd - aFile.mSegmentStart) continue;
        qvuint64 position = aFile.mSegmentStart + entry.mPosition;
        if (WasVisited(aFile, position)) continue;
        qvEbmlElement element;
        --aFile.mElementBudget;
        if (aFile.mReader.ReadHeader(position, aFile.mSegmentEnd, element) != qvEbmlStatus::kOk ||
            element.mId != entry.mId) {
            QV_LOG_WARNING("EBML: SeekHead entry 0x%llX points at no such element (%llu)\n",
                           static_cast<unsigned long long>(entry.mId),
                           static_cast<unsigned long long>(position));
            continue;
        }
        ReadLevel1(aFile, element);
    }
}

const char* ReadEbmlHeader(MatroskaFile& aFile, qvuint64 aBase, qvuint64& aEnd) {
    qvEbmlElement header;
    if (aFile.mReader.ReadHeader(aBase, kqvuint64_Max, header) != qvEbmlStatus::kOk ||
        header.mId != kId_EBML)
        return "No EBML header";
    if (header.mfUnknownSize || header.mSize > kMaxHeaderSize) return "Damaged EBML header";
    HeaderFields fields = {1, 4, 8, nullptr, 1};
    bool ok = Walk(aFile, header, sHeaderSchema, &fields, 1);
    const char* error = nullptr;
    bool matroska = !fields.mDocType || std::strcmp(fields.mDocType, "matroska") == 0 ||
                    std::strcmp(fields.mDocType, "webm") == 0;
    if (!ok) {
        error = "Damaged EBML header";
    } else if (!matroska) {
        error = "Not a Matroska or WebM file";
    } else if (fields.mReadVersion > 1) {
        error = "Unsupported EBML read version";
    } else if (fields.mDocTypeReadVersion > kMaxDocTypeReadVersion) {
        error = "Unsupported Matroska read version";
    } else if (fields.mMaxIdLength < 1 || fields.mMaxIdLength > 8 || fields.mMaxSizeLength < 1 ||
               fields.mMaxSizeLength > 8) {
        error = "Illegal EBML element widths";
    }
    aFile.mReader.Free(fields.mDocType);
    if (error) return error;
    aFile.mReader.SetMaxWidths(static_cast<uint32>(fields.mMaxIdLength),
                               static_cast<uint32>(fields.mMaxSizeLength));
    aEnd = header.End();
    return nullptr;
}

const char* FindSegment(MatroskaFile& aFile, qvuint64 aPosition) {
    while (aFile.mElementBudget > 0) {
        --aFile.mElementBudget;
        qvEbmlElement element;
        if (aFile.mReader.ReadHeader(aPosition, kqvuint64_Max, element) != qvEbmlStatus::kOk)
            return "No Segment";
        if (element.mId == kId_Segment) {
            aFile.mSegmentStart = element.mDataStart;
            aFile.mSegmentEnd = element.mfUnknownSize ? kqvuint64_Max : element.End();
            qvuint64 fileSize = aFile.mReader.FileSize();
            if (aFile.mSegmentEnd > fileSize) aFile.mSegmentEnd = fileSize;
            if (aFile.mSegmentEnd < aFile.mSegmentStart) aFile.mSegmentEnd = aFile.mSegmentStart;
            return nullptr;
        }
        if (element.mfUnknownSize) return "No Segment";
        aPosition = element.End();
    }
    return "No Segment";
}

void FinishInfo(MatroskaFile& aFile) {
    InfoFields& fields = aFile.mInfoFields;
    SegmentInfo& info = aFile.mInfo;
    info.Title = fields.mTitle;
    info.MuxingApp = fields.mMuxingApp;
    info.WritingApp = fields.mWritingApp;
    info.TimecodeScale = fields.mTimecodeScale ? fields.mTimecodeScale : kDefaultTimecodeScale;
    double nanoseconds = fields.mDuration * static_cast<double>(info.TimecodeScale);
    // A negative, NaN or overflowing duration is unknown.
    info.Duration =
        (nanoseconds >= 0.0 && nanoseconds < 1.8e19) ? static_cast<qvuint64>(nanoseconds) : 0;
}

void FreeAll(MatroskaFile& aFile) {
    qvEbmlReader& reader = aFile.mReader;
    reader.Free(aFile.mInfoFields.mTitle);
    reader.Free(aFile.mInfoFields.mMuxingApp);
    reader.Free(aFile.mInfoFields.mWritingApp);
    for (uint32 i = 0; i < aFile.mTrackCount; ++i) {
        reader.Free(aFile.mTracks[i].CodecID);
        reader.Free(aFile.mTracks[i].CodecPrivate);
        reader.Free(aFile.mTracks[i].Name);
    }
    reader.Free(aFile.mTracks);
    for (uint32 i = 0; i < aFile.mTagCount; ++i) {
        Tag& tag = aFile.mTags[i];
        for (uint32 j = 0; j < tag.nSimpleTags; ++j) {
            reader.Free(tag.SimpleTags[j].Name);
            reader.Free(tag.SimpleTags[j].Value);
        }
        reader.Free(tag.SimpleTags);
        reader.Free(tag.Targets);
    }
    reader.Free(aFile.mTags);
    for (uint32 i = 0; i < aFile.mAttachmentCount; ++i) {
        reader.Free(aFile.mAttachments[i].Name);
        reader.Free(aFile.mAttachments[i].Description);
        reader.Free(aFile.mAttachments[i].MimeType);
    }
    reader.Free(aFile.mAttachments);
}

void SetError(char* aErrorText, uint32 aErrorSize, const char* aMessage) {
    if (aErrorText && aErrorSize) std::snprintf(aErrorText, aErrorSize, "%s", aMessage);
}

}  // namespace

MatroskaFile* mkv_OpenEx(InputStream* aStream, qvuint64 aBase, uint32 aFlags, char* aErrorText,
                         uint32 aErrorSize) {
    (void)aFlags;
    SetError(aErrorText, aErrorSize, "");
    if (!aStream || !aStream->memalloc || !aStream->memfree || !aStream->read) {
        SetError(aErrorText, aErrorSize, "Invalid input stream");
        return nullptr;
    }
    void* memory = aStream->memalloc(aStream, sizeof(MatroskaFile));
    if (!memory) {
        SetError(aErrorText, aErrorSize, "Out of memory");
        return nullptr;
    }
    MatroskaFile* file = new (memory) MatroskaFile(aStream);
    const char* error = file->mReader.Init() ? nullptr : "Out of memory";
    qvuint64 position = 0;
    if (!error) error = ReadEbmlHeader(*file, aBase, position);
    if (!error) error = FindSegment(*file, position);
    if (!error) {
        WalkSegment(*file);
        FollowSeeks(*file);
        if (!file->mfSawInfo && !file->mfSawTracks) error = "No segment information or tracks";
    }
    if (error) {
        SetError(aErrorText, aErrorSize, error);
        mkv_Close(file);
        return nullptr;
    }
    FinishInfo(*file);
    return file;
}

void mkv_Close(MatroskaFile* aFile) {
    if (!aFile) return;
    InputStream* stream = aFile->mReader.Stream();
    FreeAll(*aFile);
    aFile->~MatroskaFile();
    stream->memfree(stream, aFile);
}

SegmentInfo* mkv_GetFileInfo(MatroskaFile* aFile) {
    return aFile ? &aFile->mInfo : nullptr;
}

uint32 mkv_GetNumTracks(MatroskaFile* aFile) {
    return aFile ? aFile->mTrackCount : 0;
}

TrackInfo* mkv_GetTrackInfo(MatroskaFile* aFile, uint32 aIndex) {
    if (!aFile || aIndex >= aFile->mTrackCount) return nullptr;
    return &aFile->mTracks[aIndex];
}

void mkv_GetTags(MatroskaFile* aFile, Tag** aTags, uint32* aCount) {
    if (aTags) *aTags = aFile ? aFile->mTags : nullptr;
    if (aCount) *aCount = aFile ? aFile->mTagCount : 0;
}

void mkv_GetAttachments(MatroskaFile* aFile, Attachment** aAttachments, uint32* aCount) {
    if (aAttachments) *aAttachments = aFile ? aFile->mAttachments : nullptr;
    if (aCount) *aCount = aFile ? aFile->mAttachmentCount : 0;
}

qvint64 mkv_TruncFloat(MKFLOAT aValue) {
    if (!(aValue > 0.0)) return 0;
    if (aValue >= 9.2e18) return INT64_MAX;
    return static_cast<qvint64>(aValue);
}
