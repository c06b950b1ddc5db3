/*
 * Folds stream records into the container's record one Add call at a time, so the order of calls
 * decides which stream gets the first track's keys. Add sends audio-only records to AddAudio and
 * handles the rest itself; both paths end in Copy, which stores an entry under its own value type.
 */
#include "mpeg/qvEltStreamMerge.h"

#include <cstring>

#include "frame/qvInfoKeys.h"

namespace {

bool IsKey(const char* aKey, const char* aName) {
    return std::strcmp(aKey, aName) == 0;
}

}  // namespace

void qvEltStreamMerger::Copy(const qvMediaInfo::Entry& aEntry, const char* aKey) {
    // The first MIME type stored stays: while mFile has none, a stream's own is taken.
    if (IsKey(aKey, kqvInfo_MimeType) && mFile.Has(kqvInfo_MimeType)) return;
    switch (aEntry.mType) {
        case qvMediaInfo::kType_Int:
            mFile.Set(aKey, static_cast<int>(aEntry.mInt));
            break;
        case qvMediaInfo::kType_UInt32:
            mFile.Set(aKey, aEntry.mUInt32);
            break;
        case qvMediaInfo::kType_Float:
            mFile.Set(aKey, aEntry.mFloat);
            break;
        case qvMediaInfo::kType_UInt64:
            mFile.Set(aKey, aEntry.mUInt64);
            break;
        case qvMediaInfo::kType_String:
            mFile.Set(aKey, aEntry.mString);
            break;
    }
}

void qvEltStreamMerger::AddAudio(const qvMediaInfo& aStream) {
    // Tracks count from 1: the first track's keys are the plain ones.
    uint32 track = mAudioCount + 1;
    // A track past the limit is dropped before it is counted, so the stored count stays within
    // kqvAudioMaxTrack.
    if (track > kqvAudioMaxTrack) return;
    ++mAudioCount;
    for (const qvMediaInfo::Entry& entry : aStream.GetEntries()) {
        if (IsKey(entry.mKey, kqvInfo_AudioTrackCount)) continue;
        const char* key = qvInfoAudioID(track, entry.mKey);
        // A key with no per-track form belongs to the first track alone.
        if (!key && track == 1) key = entry.mKey;
        if (key) Copy(entry, key);
    }
    mFile.Set(kqvInfo_AudioTrackCount, mAudioCount);
}

void qvEltStreamMerger::Add(const qvMediaInfo& aStream) {
    bool video = aStream.Has(kqvInfo_HasVideoTrack) || aStream.Has(kqvInfo_VideoCodec);
    bool audio = aStream.Has(kqvInfo_AudioCodec) || aStream.Has(kqvInfo_AudioTrackCount);
    // A record with both video and audio keys goes the video way and keeps its audio keys as they
    // are; one with neither is copied whole.
    if (!video && audio) {
        AddAudio(aStream);
        return;
    }
    if (video) {
        if (mfVideo) return;
        mfVideo = true;
    }
    for (const qvMediaInfo::Entry& entry : aStream.GetEntries()) Copy(entry, entry.mKey);
}
