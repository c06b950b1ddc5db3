/*
 * Tells the generic walk which children of each Matroska master element to keep and where each
 * value lands. Plain values are stored by kind and offset in the item being filled, a group sends
 * its children into that same item, and list entries go to a handler. The handlers for tracks,
 * tags, simple tags and attachments append a zeroed record, set its non-zero defaults, then walk
 * the entry's own schema into it. Tracks, tags, attachments and seek entries collect in the
 * MatroskaFile, targets and simple tags in their Tag.
 */
#include "containers/ebml/qvMatroskaSchema.h"

#include "frame/qvNumeric.h"

namespace qvMatroska {

// The element schemas: one table of fields per master element, walked by
// the one generic walk of qvMatroskaFile.cpp.

constexpr size_t kVideo = offsetof(TrackInfo, Video);
// Video and audio children are filled with the whole TrackInfo as the item, so their offsets are
// the nested struct's start plus the member's place inside it. An offset without this base would
// land in the first members of TrackInfo.
constexpr size_t kAudio = offsetof(TrackInfo, Audio);
typedef decltype(TrackInfo::Video) VideoFields;
typedef decltype(TrackInfo::Audio) AudioFields;

// A field's kind must match the width of the member at its offset, as the offset carries no type:
// kU64 on a uint32 member would also cover the member after it.
constexpr Field sHeaderFields[] = {
    {kId_EBMLReadVersion, Kind::kU64, offsetof(HeaderFields, mReadVersion), 0, nullptr, nullptr},
    {kId_EBMLMaxIDLength, Kind::kU64, offsetof(HeaderFields, mMaxIdLength), 0, nullptr, nullptr},
    {kId_EBMLMaxSizeLength, Kind::kU64, offsetof(HeaderFields, mMaxSizeLength), 0, nullptr,
     nullptr},
    {kId_DocType, Kind::kText, offsetof(HeaderFields, mDocType), 0, nullptr, nullptr},
    {kId_DocTypeReadVersion, Kind::kU64, offsetof(HeaderFields, mDocTypeReadVersion), 0, nullptr,
     nullptr},
};
// The extern declaration in the header gives this const external linkage. The schemas used only
// here have no such declaration and stay local to this file.
const Schema sHeaderSchema = MakeSchema(sHeaderFields);

// The offsets are those of InfoFields, not of the public SegmentInfo, so a walk with this schema
// must be given an InfoFields. Duration is a float here, while SegmentInfo holds it as an integer.
constexpr Field sInfoFields[] = {
    {kId_TimecodeScale, Kind::kU64, offsetof(InfoFields, mTimecodeScale), 0, nullptr, nullptr},
    {kId_Duration, Kind::kFloat, offsetof(InfoFields, mDuration), 0, nullptr, nullptr},
    {kId_Title, Kind::kText, offsetof(InfoFields, mTitle), 0, nullptr, nullptr},
    {kId_MuxingApp, Kind::kText, offsetof(InfoFields, mMuxingApp), 0, nullptr, nullptr},
    {kId_WritingApp, Kind::kText, offsetof(InfoFields, mWritingApp), 0, nullptr, nullptr},
};
const Schema sInfoSchema = MakeSchema(sInfoFields);

// Colour and Projection use handlers instead of offsets, so their two offsets stay 0.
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
    {kId_Colour, Kind::kItem, 0, 0, nullptr, &ColourItem},
    {kId_Projection, Kind::kItem, 0, 0, nullptr, &ProjectionItem},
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

// The kU8 members saturate: a TrackType of 300 is stored as 255 and does not wrap to 44, which
// could pass for another type.
constexpr Field sTrackEntryFields[] = {
    {kId_TrackNumber, Kind::kU32, offsetof(TrackInfo, Number), 0, nullptr, nullptr},
    {kId_TrackUID, Kind::kU64, offsetof(TrackInfo, UID), 0, nullptr, nullptr},
    {kId_TrackType, Kind::kU8, offsetof(TrackInfo, Type), 0, nullptr, nullptr},
    {kId_DefaultDuration, Kind::kU64, offsetof(TrackInfo, DefaultDuration), 0, nullptr, nullptr},
    {kId_Name, Kind::kText, offsetof(TrackInfo, Name), 0, nullptr, nullptr},
    {kId_Language, Kind::kLang, offsetof(TrackInfo, Language), 0, nullptr, nullptr},
    {kId_LanguageBCP47, Kind::kText, offsetof(TrackInfo, LanguageBCP47), 0, nullptr, nullptr},
    {kId_FlagDefault, Kind::kU8, offsetof(TrackInfo, FlagDefault), 0, nullptr, nullptr},
    {kId_FlagForced, Kind::kU8, offsetof(TrackInfo, FlagForced), 0, nullptr, nullptr},
    {kId_CodecID, Kind::kText, offsetof(TrackInfo, CodecID), 0, nullptr, nullptr},
    {kId_CodecPrivate, Kind::kBinary, offsetof(TrackInfo, CodecPrivate),
     offsetof(TrackInfo, CodecPrivateSize), nullptr, nullptr},
    {kId_Video, Kind::kGroup, 0, 0, &sVideoSchema, nullptr},
    {kId_Audio, Kind::kGroup, 0, 0, &sAudioSchema, nullptr},
    {kId_BlockAdditionMapping, Kind::kItem, 0, 0, nullptr, &BlockAdditionMappingItem},
};
constexpr Schema sTrackEntrySchema = MakeSchema(sTrackEntryFields);

// SimpleTag itself is not listed, so simple tags nested inside another one are skipped.
constexpr Field sSimpleTagFields[] = {
    {kId_TagName, Kind::kText, offsetof(SimpleTag, Name), 0, nullptr, nullptr},
    {kId_TagString, Kind::kText, offsetof(SimpleTag, Value), 0, nullptr, nullptr},
    {kId_TagLanguage, Kind::kLang, offsetof(SimpleTag, Language), 0, nullptr, nullptr},
    {kId_TagDefault, Kind::kU32, offsetof(SimpleTag, Default), 0, nullptr, nullptr},
};
constexpr Schema sSimpleTagSchema = MakeSchema(sSimpleTagFields);

// FileData records only where the bytes lie and how many there are, so a large attachment costs no
// memory. Without that child both stay 0.
constexpr Field sAttachedFileFields[] = {
    {kId_FileName, Kind::kText, offsetof(Attachment, Name), 0, nullptr, nullptr},
    {kId_FileMimeType, Kind::kText, offsetof(Attachment, MimeType), 0, nullptr, nullptr},
    {kId_FileDescription, Kind::kText, offsetof(Attachment, Description), 0, nullptr, nullptr},
    {kId_FileUID, Kind::kU64, offsetof(Attachment, UID), 0, nullptr, nullptr},
    {kId_FileData, Kind::kData, offsetof(Attachment, Position), offsetof(Attachment, Length),
     nullptr, nullptr},
};
constexpr Schema sAttachedFileSchema = MakeSchema(sAttachedFileFields);

// The SeekID payload is the raw bytes of an element ID. Read as an unsigned integer, 15 49 A9 66
// becomes 0x1549A966, which compares directly with kId_Info.
constexpr Field sSeekFields[] = {
    {kId_SeekID, Kind::kU64, offsetof(SeekEntry, mId), 0, nullptr, nullptr},
    {kId_SeekPosition, Kind::kU64, offsetof(SeekEntry, mPosition), 0, nullptr, nullptr},
};
constexpr Schema sSeekSchema = MakeSchema(sSeekFields);

// --- Items: one entry of a list ---------------------------------------------

bool TrackEntryItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    // A track beyond kMaxTracks, or one that gets no memory, is left out without being reported as
    // damage.
    if (!Append(aFile, aFile.mTracks, aFile.mTrackCount, kMaxTracks)) return true;
    // Append may move the array, so the reference is taken after it. It stays good during the walk
    // below as long as no child of a track entry appends another track.
    TrackInfo& track = aFile.mTracks[aFile.mTrackCount - 1];
    // Defaults go in before the walk so that stored values replace them: a stored FlagDefault of 0
    // stays 0. Set afterwards, they would overwrite what the file says.
    SetLanguage(track.Language, "eng");
    track.FlagDefault = 1;
    track.Audio.SamplingFreq = 8000.0;
    track.Audio.Channels = 1;
    // The result is held back, not returned at once, so that a track cut short by damage still
    // gets its display size from the fields read so far.
    bool ok = Walk(aFile, aElement, sTrackEntrySchema, &track, aDepth);
    // Without a display size the display shows the cropped pixels.
    if (track.Video.DisplayUnit == 0) {
        // In 64 bits: two crops of 2^31 would wrap to none.
        qvuint64 cropX = qvuint64(track.Video.CropLeft) + track.Video.CropRight;
        qvuint64 cropY = qvuint64(track.Video.CropTop) + track.Video.CropBottom;
        // A 1920x1088 picture with CropBottom 8 and no display size gets 1920x1080. The comparison
        // keeps the subtraction from wrapping: crops wider than the picture leave DisplayWidth at
        // 0. A stored 0 counts as absent.
        if (track.Video.DisplayWidth == 0 && cropX <= track.Video.PixelWidth)
            track.Video.DisplayWidth = track.Video.PixelWidth - static_cast<uint32>(cropX);
        // Height is settled apart from width, so a file that stores only one of them keeps it and
        // gets the other from the pixels.
        if (track.Video.DisplayHeight == 0 && cropY <= track.Video.PixelHeight)
            track.Video.DisplayHeight = track.Video.PixelHeight - static_cast<uint32>(cropY);
    }
    return ok;
}

// Serves all four UID elements, telling them apart by element ID. The UID is read before the
// append, so one that cannot be read leaves no empty target behind.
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
        // Of the IDs that sTargetsFields sends here, only TagTrackUID is left. A new UID element
        // added to that table needs its own case, or it would be filed as a track.
        default:
            target.Type = kMatroskaTarget_Track;
            break;
    }
    return true;
}

// The value, and that the file gave it: an absent one stands for 50.
bool TargetTypeValueItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32) {
    Tag& tag = *static_cast<Tag*>(aItem);
    qvuint64 value = 0;
    if (!aFile.mReader.ReadUInt(aElement, value)) return true;
    tag.TargetTypeValue = qvClampU32(value);
    // Also set when the stored value is 50, which TargetTypeValue alone could not tell from the
    // default.
    tag.fTargetTypeValueGiven = 1;
    return true;
}

// Targets is a group within the tag's schema, so these handlers receive the Tag itself as their
// item.
constexpr Field sTargetsFields[] = {
    {kId_TargetTypeValue, Kind::kItem, 0, 0, nullptr, TargetTypeValueItem},
    {kId_TagTrackUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagEditionUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagChapterUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
    {kId_TagAttachmentUID, Kind::kItem, 0, 0, nullptr, TargetUIDItem},
};
constexpr Schema sTargetsSchema = MakeSchema(sTargetsFields);

bool SimpleTagItem(MatroskaFile& aFile, qvEbmlElement& aElement, void* aItem, uint32 aDepth) {
    Tag& tag = *static_cast<Tag*>(aItem);
    // The limit for the whole file is tested before the append, so a refused entry leaves no blank
    // record in the tag. It is needed beside the limit per tag: 1024 tags of 256 entries would
    // make 262144, while 32 full tags already reach 8192.
    if (aFile.mSimpleTagCount >= kMaxSimpleTags) return true;
    if (!Append(aFile, tag.SimpleTags, tag.nSimpleTags, kMaxSimpleTagsPerTag)) return true;
    // Counted only once the append has succeeded, so the total matches the entries really held.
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
    // The value that applies when Targets or its TargetTypeValue is absent; fTargetTypeValueGiven
    // stays 0 then.
    tag.TargetTypeValue = 50;
    // The walk grows the target and simple tag lists through this reference. That is sound because
    // those are separate arrays and nothing in sTagSchema appends to mTags.
    return Walk(aFile, aElement, sTagSchema, &tag, aDepth);
}

bool AttachedFileItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    if (!Append(aFile, aFile.mAttachments, aFile.mAttachmentCount, kMaxAttachments)) return true;
    Attachment& attachment = aFile.mAttachments[aFile.mAttachmentCount - 1];
    return Walk(aFile, aElement, sAttachedFileSchema, &attachment, aDepth);
}

bool SeekItem(MatroskaFile& aFile, qvEbmlElement& aElement, void*, uint32 aDepth) {
    // Position 0 is a valid stored value, so the largest 64-bit number marks an absent one. For
    // the ID, 0 can serve as the mark.
    SeekEntry entry = {0, kqvuint64_Max};
    bool ok = Walk(aFile, aElement, sSeekSchema, &entry, aDepth);
    // An entry needs both halves to be usable. Those beyond kMaxSeeks are dropped, and duplicates
    // are kept as they come. The position is stored as the file gives it, without adding the
    // segment's start.
    if (entry.mId != 0 && entry.mPosition != kqvuint64_Max && aFile.mSeekCount < kMaxSeeks)
        aFile.mSeeks[aFile.mSeekCount++] = entry;
    return ok;
}

// The list schemas come last because their handlers must be declared before a table can name them.
// These handlers ignore the item pointer and add to the MatroskaFile, so several Tracks or Tags
// elements would add to one list.
constexpr Field sTracksFields[] = {{kId_TrackEntry, Kind::kItem, 0, 0, nullptr, TrackEntryItem}};
const Schema sTracksSchema = MakeSchema(sTracksFields);
constexpr Field sTagsFields[] = {{kId_Tag, Kind::kItem, 0, 0, nullptr, TagItem}};
const Schema sTagsSchema = MakeSchema(sTagsFields);
constexpr Field sAttachmentsFields[] = {
    {kId_AttachedFile, Kind::kItem, 0, 0, nullptr, AttachedFileItem}};
const Schema sAttachmentsSchema = MakeSchema(sAttachmentsFields);
constexpr Field sSeekHeadFields[] = {{kId_Seek, Kind::kItem, 0, 0, nullptr, SeekItem}};
const Schema sSeekHeadSchema = MakeSchema(sSeekHeadFields);

}  // namespace qvMatroska
