/*
 * Opens a Matroska or WebM file and keeps its segment info, tracks, tags and attachments in one
 * MatroskaFile. mkv_OpenEx checks the EBML header, finds the Segment, walks its top-level elements
 * and then follows the SeekHead to those not yet read. Walk does the parsing: it looks child IDs
 * up in a schema table and stores leaf values at the offsets given there. Budgets for elements and
 * value bytes, kept in the MatroskaFile, bound the work on damaged files. The getters return
 * pointers into that object, which stay valid until mkv_Close.
 */
#include "containers/ebml/qvMatroskaFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "containers/ebml/qvMatroskaSchema.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

using namespace qvMatroska;

namespace {

// --- The walk -----------------------------------------------------------------

const Field* FindField(const Schema& aSchema, qvuint64 aId) {
    // NULL tells Walk that the ID is no child of this schema, which is also how the end of an
    // element of unknown size is noticed.
    for (size_t i = 0; i < aSchema.mCount; ++i) {
        if (aSchema.mFields[i].mId == aId) return &aSchema.mFields[i];
    }
    return nullptr;
}

// T must be the type of the member at aOffset; the schema's kind and offset have to agree with the
// item's struct, as nothing checks them here.
template <typename T>
T& At(void* aItem, size_t aOffset) {
    return *reinterpret_cast<T*>(static_cast<uint8*>(aItem) + aOffset);
}

// False, once the file's values have used up their budget; otherwise the
// element's bytes are taken from it.
bool TakeValueBudget(MatroskaFile& aFile, const qvEbmlElement& aElement) {
    // A refused element leaves the budget as it was, so smaller ones can still fit: with 100 bytes
    // left, 150 is skipped and a following 60 leaves 40.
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
            // Numbers too large for the member saturate instead of wrapping: 300 is stored as 255,
            // not 44. A failed read keeps the value already there.
            if (reader.ReadUInt(aElement, number))
                At<uint8>(aItem, aField.mOffset) =
                    number > 0xFF ? 0xFF : static_cast<uint8>(number);
            break;
        case Kind::kU32:
            if (reader.ReadUInt(aElement, number))
                At<uint32>(aItem, aField.mOffset) = qvClampU32(number);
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
            // The old text is freed only once the new one has been read. A repeated element
            // therefore replaces the earlier value, an unreadable one leaves it alone, and the
            // slot must start out as NULL.
            reader.Free(slot);
            slot = text;
            break;
        }
        case Kind::kLang: {
            char* text = reader.ReadText(aElement, kMaxText);
            if (!text) break;
            // The item holds the language in its own four bytes, so the text read is only
            // temporary and is freed here.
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
            // Pointer and size change together; after a failed read both still describe the
            // previous data.
            At<uint32>(aItem, aField.mOffset2) = static_cast<uint32>(aElement.mSize);
            break;
        }
        case Kind::kData:
            // Only the place and length of the data are noted; the content itself is not loaded.
            At<qvuint64>(aItem, aField.mOffset) = aElement.mDataStart;
            At<qvuint64>(aItem, aField.mOffset2) = aElement.mSize;
            break;
        // Walk handles these two kinds itself and does not pass them here.
        case Kind::kGroup:
        case Kind::kItem:
            break;
    }
}

}  // namespace

// Reads the children of aParent into aItem, recursing for nested masters. False means damage, an
// end that cannot be determined or a limit reached; values stored before that stay in place.
bool qvMatroska::Walk(MatroskaFile& aFile, qvEbmlElement& aParent, const Schema& aSchema,
                      void* aItem, uint32 aDepth) {
    if (aDepth >= kMaxDepth) return false;
    qvuint64 position = aParent.mDataStart;
    qvuint64 end = aParent.End();
    while (position < end) {
        // The budget is shared by the whole file, so many tiny elements cannot keep the walk going
        // without end, at whatever depth they lie.
        if (aFile.mElementBudget == 0) return false;
        --aFile.mElementBudget;
        qvEbmlElement child;
        qvEbmlStatus status = aFile.mReader.ReadHeader(position, end, child);
        // The data ran out before the parent's declared end, as in a cut file; what was read so
        // far counts as success.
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
            // Leaving before position moves on keeps it at the start of the foreign element, which
            // the resizing after the loop depends on.
            if (aParent.mfUnknownSize && !global) break;
            // An unrecognised child can only be stepped over when its end is known.
            if (child.mfUnknownSize) return false;
            position = child.End();
            continue;
        }
        bool ok = true;
        // A group's fields go into the same item as its parent's; an item kind has its own
        // handler, which is given the parent's item.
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
        // For a group of unknown size the nested Walk has shortened child by now, so End() is
        // where its content really stopped.
        position = child.End();
    }
    // Replaces the provisional size that ran to the limit. With data from 100 and a foreign
    // element at 400, the size becomes 300 and the caller goes on at 400.
    if (aParent.mfUnknownSize && position < end) aParent.mSize = position - aParent.mDataStart;
    return true;
}

namespace {

// --- The segment -----------------------------------------------------------------

bool WasVisited(MatroskaFile& aFile, qvuint64 aPosition) {
    // Elements are recognised by the offset of their ID, so one that the segment walk has read is
    // not read again through the SeekHead, and SeekHeads pointing at each other do not loop.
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
            // Set even if the walk of the SeekHead fails later; WalkSegment then stops at the
            // first cluster.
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
            // Other elements are stepped over by the caller, which needs a known size for that.
            return !aElement.mfUnknownSize;
    }
    if (WasVisited(aFile, aElement.mStart)) return true;
    // A full table ends the reading, since further elements could no longer be told from repeated
    // ones.
    if (aFile.mVisitedCount >= kMaxVisited) return false;
    // Recorded before the walk, so a damaged element is not tried a second time.
    aFile.mVisited[aFile.mVisitedCount++] = aElement.mStart;
    bool ok = Walk(aFile, aElement, *schema, item, 1);
    // Damage inside an element of known size is tolerated, because the next element can still be
    // found from its end. With an unknown size that end is lost.
    return ok || !aElement.mfUnknownSize;
}

void WalkSegment(MatroskaFile& aFile) {
    qvuint64 position = aFile.mSegmentStart;
    bool afterCluster = false;
    while (aFile.mElementBudget > 0) {
        --aFile.mElementBudget;
        qvEbmlElement element;
        // Any failure here just ends the walk; what has been gathered is kept, and mkv_OpenEx
        // decides whether it is enough. After a cluster the next element is probably another one
        // to skip, so only its header is read.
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
    // mSeekCount is compared anew on each turn, so entries added by ReadLevel1 during the loop are
    // followed too.
    for (uint32 i = 0; i < aFile.mSeekCount && aFile.mElementBudget > 0; ++i) {
        const SeekEntry entry = aFile.mSeeks[i];
        if (entry.mId != kId_Info && entry.mId != kId_Tracks && entry.mId != kId_Tags &&
            entry.mId != kId_Attachments && entry.mId != kId_SeekHead)
            continue;
        // Entry positions count from the start of the segment's data: 4000 in a segment starting
        // at 52 is offset 4052. The check also keeps the addition below from overflowing.
        if (entry.mPosition >= aFile.mSegmentEnd - aFile.mSegmentStart) continue;
        qvuint64 position = aFile.mSegmentStart + entry.mPosition;
        if (WasVisited(aFile, position)) continue;
        qvEbmlElement element;
        --aFile.mElementBudget;
        // The entry is only a hint; the element found there must carry the ID that it promised.
        if (aFile.mReader.ReadHeader(position, aFile.mSegmentEnd, element) != qvEbmlStatus::kOk ||
            element.mId != entry.mId) {
            QV_LOG_WARNING("EBML: SeekHead entry 0x%llX points at no such element (%llu)\n",
                           static_cast<unsigned long long>(entry.mId),
                           static_cast<unsigned long long>(position));
            continue;
        }
        // The result is ignored on purpose, as one bad element says nothing about the other
        // entries.
        ReadLevel1(aFile, element);
    }
}

// Returns NULL on success or a constant message that the caller does not free. aEnd is set only on
// success.
const char* ReadEbmlHeader(MatroskaFile& aFile, qvuint64 aBase, qvuint64& aEnd) {
    qvEbmlElement header;
    if (aFile.mReader.ReadHeader(aBase, kqvuint64_Max, header) != qvEbmlStatus::kOk ||
        header.mId != kId_EBML)
        return "No EBML header";
    if (header.mfUnknownSize || header.mSize > kMaxHeaderSize) return "Damaged EBML header";
    // These values hold for elements that the header leaves out.
    HeaderFields fields = {1, 4, 8, nullptr, 1};
    bool ok = Walk(aFile, header, sHeaderSchema, &fields, 1);
    const char* error = nullptr;
    // A missing DocType is accepted; only a different one is refused.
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
    // Freed ahead of the error return, so that no path leaks the text; the comparisons with it are
    // done.
    aFile.mReader.Free(fields.mDocType);
    if (error) return error;
    // The new widths apply from here on; the header itself was read with the defaults. The range
    // check above matters because ReadHeader's buffer holds two fields of at most 8 bytes.
    aFile.mReader.SetMaxWidths(static_cast<uint32>(fields.mMaxIdLength),
                               static_cast<uint32>(fields.mMaxSizeLength));
    aEnd = header.End();
    return nullptr;
}

const char* FindSegment(MatroskaFile& aFile, qvuint64 aPosition) {
    while (aFile.mElementBudget > 0) {
        --aFile.mElementBudget;
        qvEbmlElement element;
        // The Segment has no parent, so there is no limit yet; elements before it are stepped
        // over.
        if (aFile.mReader.ReadHeader(aPosition, kqvuint64_Max, element) != qvEbmlStatus::kOk)
            return "No Segment";
        if (element.mId == kId_Segment) {
            aFile.mSegmentStart = element.mDataStart;
            aFile.mSegmentEnd = element.mfUnknownSize ? kqvuint64_Max : element.End();
            qvuint64 fileSize = aFile.mReader.FileSize();
            // A cut file stays readable this way: a segment declared to end at 5000 in a file of
            // 3000 bytes ends at 3000. An unknown file size is the maximum and changes nothing.
            if (aFile.mSegmentEnd > fileSize) aFile.mSegmentEnd = fileSize;
            // FollowSeeks subtracts start from end, which would wrap if the end came first.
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
    // The texts are shared, not copied. FreeAll releases them through mInfoFields only, so they
    // must not be freed through mInfo as well.
    info.Title = fields.mTitle;
    info.MuxingApp = fields.mMuxingApp;
    info.WritingApp = fields.mWritingApp;
    // A scale of 0 would make every duration 0, so the default replaces it.
    info.TimecodeScale = fields.mTimecodeScale ? fields.mTimecodeScale : kDefaultTimecodeScale;
    // The scale is in nanoseconds per tick: 5000 ticks at 1000000 are 5e9 ns, or 5 seconds. The
    // bound 1.8e19 lies just below 2^64, so the cast stays in range.
    double nanoseconds = fields.mDuration * static_cast<double>(info.TimecodeScale);
    // A negative, NaN or overflowing duration is unknown.
    info.Duration =
        (nanoseconds >= 0.0 && nanoseconds < 1.8e19) ? static_cast<qvuint64>(nanoseconds) : 0;
}

// Frees what hangs on each entry before the array holding it. Unset members are NULL and ignored
// by Free, so a partly read file can be released too. The pointers are not cleared, so this may
// run only once.
void FreeAll(MatroskaFile& aFile) {
    qvEbmlReader& reader = aFile.mReader;
    reader.Free(aFile.mInfoFields.mTitle);
    reader.Free(aFile.mInfoFields.mMuxingApp);
    reader.Free(aFile.mInfoFields.mWritingApp);
    for (uint32 i = 0; i < aFile.mTrackCount; ++i) {
        reader.Free(aFile.mTracks[i].CodecID);
        reader.Free(aFile.mTracks[i].CodecPrivate);
        reader.Free(aFile.mTracks[i].Name);
        reader.Free(aFile.mTracks[i].LanguageBCP47);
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
    // snprintf cuts a long message to the buffer and still terminates it.
    if (aErrorText && aErrorSize) std::snprintf(aErrorText, aErrorSize, "%s", aMessage);
}

}  // namespace

// On success the caller owns the result and ends it with mkv_Close. aStream must outlive it, since
// later frees go through the stream's callbacks.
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
    // The object lives in memory from the stream's allocator, so it is built in place and must
    // never be deleted with the delete operator.
    MatroskaFile* file = new (memory) MatroskaFile(aStream);
    const char* error = file->mReader.Init() ? nullptr : "Out of memory";
    qvuint64 position = 0;
    if (!error) error = ReadEbmlHeader(*file, aBase, position);
    if (!error) error = FindSegment(*file, position);
    if (!error) {
        WalkSegment(*file);
        // Has to come after WalkSegment, which collects the seek entries and marks the elements
        // already read.
        FollowSeeks(*file);
        // Either of the two is enough; a file without tracks still opens if it has segment
        // information.
        if (!file->mfSawInfo && !file->mfSawTracks) error = "No segment information or tracks";
    }
    if (error) {
        SetError(aErrorText, aErrorSize, error);
        // Close also releases whatever was read before the error.
        mkv_Close(file);
        return nullptr;
    }
    FinishInfo(*file);
    return file;
}

void mkv_Close(MatroskaFile* aFile) {
    if (!aFile) return;
    // Fetched first, because the reader that holds the pointer is destroyed along with the file.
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

// An index past the last track gives NULL; otherwise the result points into the file's own array
// and is not freed by the caller.
TrackInfo* mkv_GetTrackInfo(MatroskaFile* aFile, uint32 aIndex) {
    if (!aFile || aIndex >= aFile->mTrackCount) return nullptr;
    return &aFile->mTracks[aIndex];
}

void mkv_GetTags(MatroskaFile* aFile, Tag** aTags, uint32* aCount) {
    // Either output may be NULL if not wanted; without a file the caller gets NULL and 0.
    if (aTags) *aTags = aFile ? aFile->mTags : nullptr;
    if (aCount) *aCount = aFile ? aFile->mTagCount : 0;
}

void mkv_GetAttachments(MatroskaFile* aFile, Attachment** aAttachments, uint32* aCount) {
    if (aAttachments) *aAttachments = aFile ? aFile->mAttachments : nullptr;
    if (aCount) *aCount = aFile ? aFile->mAttachmentCount : 0;
}

qvint64 mkv_TruncFloat(MKFLOAT aValue) {
    // Written as a negation so that NaN gives 0 as well, like negative values.
    if (!(aValue > 0.0)) return 0;
    // 9.2e18 lies just below 2^63, so the cast after it cannot overflow; 2.9 becomes 2.
    if (aValue >= 9.2e18) return INT64_MAX;
    return static_cast<qvint64>(aValue);
}
