/*
 * Stores media properties under two-character keys, each with a typed value. The keys "ti", "cr",
 * "ge" and "an" live in string members of their own, and the rest in the mEntries list; the string
 * accessors, Has and Remove try Member first and then the list. Writes to the list go through
 * Prepare, which keeps one entry per key and decides whether an existing value may be replaced.
 * Getters convert between numeric types where they can and otherwise return the caller's default.
 */
#include "platform/framework/qvMediaInfo.h"

#include <cstring>
#include <new>

namespace {

bool SameKey(const char* aStored, const char* aKey) {
    return std::strcmp(aStored, aKey) == 0;
}

// Accepts exactly two characters. The tests run in order, so a null pointer or a shorter string is
// rejected before anything past its end is read.
bool IsValidKey(const char* aKey) {
    return aKey && aKey[0] && aKey[1] && !aKey[2];
}

}  // namespace

qvCString* qvMediaInfo::Member(const char* aKey) {
    return const_cast<qvCString*>(static_cast<const qvMediaInfo*>(this)->Member(aKey));
}

// Compares without checking the key, so callers validate it first; a null key must not get here.
const qvCString* qvMediaInfo::Member(const char* aKey) const {
    if (SameKey(aKey, "ti")) return &mTitle;
    if (SameKey(aKey, "cr")) return &mCreator;
    if (SameKey(aKey, "ge")) return &mGenre;
    if (SameKey(aKey, "an")) return &mAlbum;
    return nullptr;
}

qvMediaInfo::Entry* qvMediaInfo::Find(const char* aKey) {
    return const_cast<Entry*>(static_cast<const qvMediaInfo*>(this)->Find(aKey));
}

// Searches the list only; the four member keys are not found here.
const qvMediaInfo::Entry* qvMediaInfo::Find(const char* aKey) const {
    if (!IsValidKey(aKey)) return nullptr;
    for (const Entry& entry : mEntries) {
        if (SameKey(entry.mKey, aKey)) return &entry;
    }
    return nullptr;
}

// Returns the slot to write, or null when nothing may be written: for a malformed key, a member
// key, or an existing entry with afReplace false. The pointer goes into mEntries and is good only
// until the list next grows or loses an entry.
qvMediaInfo::Entry* qvMediaInfo::Prepare(const char* aKey, bool afReplace) {
    if (!IsValidKey(aKey) || Member(aKey)) return nullptr;
    Entry* entry = Find(aKey);
    if (entry) {
        if (!afReplace) return nullptr;
        // Drops the old text, so that an entry changed from a string to a number does not carry it
        // along.
        entry->mString.Clear();
        return entry;
    }
    Entry fresh{};
    fresh.mKey[0] = aKey[0];
    fresh.mKey[1] = aKey[1];
    fresh.mKey[2] = '\0';
    mEntries.push_back(fresh);
    return &mEntries.back();
}

// Like the other numeric setters, does nothing for the four member keys, which hold text only:
// setting "ti" to 5 leaves the title as it was.
void qvMediaInfo::Set(const char* aKey, int aValue, bool afReplace) {
    if (Entry* entry = Prepare(aKey, afReplace)) {
        entry->mType = kType_Int;
        entry->mInt = aValue;
    }
}

void qvMediaInfo::Set(const char* aKey, uint32 aValue, bool afReplace) {
    if (Entry* entry = Prepare(aKey, afReplace)) {
        entry->mType = kType_UInt32;
        entry->mUInt32 = aValue;
    }
}

void qvMediaInfo::Set(const char* aKey, float aValue, bool afReplace) {
    if (Entry* entry = Prepare(aKey, afReplace)) {
        entry->mType = kType_Float;
        entry->mFloat = aValue;
    }
}

void qvMediaInfo::Set(const char* aKey, qvuint64 aValue, bool afReplace) {
    if (Entry* entry = Prepare(aKey, afReplace)) {
        entry->mType = kType_UInt64;
        entry->mUInt64 = aValue;
    }
}

void qvMediaInfo::Set(const char* aKey, const char* aValue, bool afReplace) {
    Set(aKey, qvCString(aValue), afReplace);
}

void qvMediaInfo::Set(const char* aKey, const qvCString& aValue, bool afReplace) {
    if (!IsValidKey(aKey)) return;
    if (qvCString* member = Member(aKey)) {
        // An empty member counts as unset and is filled even without afReplace. With afReplace, an
        // empty value clears it.
        if (afReplace || member->IsEmpty()) *member = aValue;
        return;
    }
    if (Entry* entry = Prepare(aKey, afReplace)) {
        entry->mType = kType_String;
        entry->mString = aValue;
    }
}

// A negative int wraps, so -1 reads as 4294967295. Floats and strings give the default.
uint32 qvMediaInfo::GetUInt32(const char* aKey, uint32 aDefault) const {
    const Entry* entry = Find(aKey);
    if (!entry) return aDefault;
    switch (entry->mType) {
        case kType_Int:
            return static_cast<uint32>(entry->mInt);
        case kType_UInt32:
            return entry->mUInt32;
        case kType_UInt64:
            // Larger values are held at the maximum instead of losing their high bits: 5000000000
            // reads as 4294967295.
            return entry->mUInt64 > 0xFFFFFFFFull ? 0xFFFFFFFFu
                                                  : static_cast<uint32>(entry->mUInt64);
        default:
            return aDefault;
    }
}

int qvMediaInfo::GetInt(const char* aKey, int aDefault) const {
    const Entry* entry = Find(aKey);
    if (!entry) return aDefault;
    switch (entry->mType) {
        case kType_Int:
            return entry->mInt;
        case kType_UInt32:
            return static_cast<int>(entry->mUInt32);
        case kType_UInt64:
            return static_cast<int>(entry->mUInt64);
        default:
            return aDefault;
    }
}

// Integers are converted as well, but a float holds only 24 significant bits: 16777217 reads as
// 16777216.
float qvMediaInfo::GetFloat(const char* aKey, float aDefault) const {
    const Entry* entry = Find(aKey);
    if (!entry) return aDefault;
    switch (entry->mType) {
        case kType_Float:
            return entry->mFloat;
        case kType_Int:
            return static_cast<float>(entry->mInt);
        case kType_UInt32:
            return static_cast<float>(entry->mUInt32);
        case kType_UInt64:
            return static_cast<float>(entry->mUInt64);
        default:
            return aDefault;
    }
}

qvuint64 qvMediaInfo::GetUInt64(const char* aKey, qvuint64 aDefault) const {
    const Entry* entry = Find(aKey);
    if (!entry) return aDefault;
    switch (entry->mType) {
        case kType_UInt64:
            return entry->mUInt64;
        case kType_UInt32:
            return entry->mUInt32;
        case kType_Int:
            // Passing through uint32 keeps the sign from spreading into the upper half: -1 reads
            // as 4294967295, the same as from GetUInt32.
            return static_cast<qvuint64>(static_cast<uint32>(entry->mInt));
        default:
            return aDefault;
    }
}

// Numbers are not formatted as text; they give the default. An empty member gives the default too,
// whereas an entry stored as an empty string is returned empty.
qvCString qvMediaInfo::GetCString(const char* aKey, const char* aDefault) const {
    if (!IsValidKey(aKey)) return qvCString(aDefault);
    if (const qvCString* member = Member(aKey))
        return member->IsEmpty() ? qvCString(aDefault) : *member;
    const Entry* entry = Find(aKey);
    if (!entry || entry->mType != kType_String) return qvCString(aDefault);
    return entry->mString;
}

// A member has to hold text to count, but an entry counts by being there, even with an empty
// string or a zero.
bool qvMediaInfo::Has(const char* aKey) const {
    if (!IsValidKey(aKey)) return false;
    if (const qvCString* member = Member(aKey)) return !member->IsEmpty();
    return Find(aKey) != nullptr;
}

void qvMediaInfo::Remove(const char* aKey) {
    if (!IsValidKey(aKey)) return;
    if (qvCString* member = Member(aKey)) {
        member->Clear();
        return;
    }
    // Stopping at the first match is enough, because Prepare never adds a second entry for a key.
    // Erasing moves the later entries, so pointers to them become stale.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (SameKey(mEntries[i].mKey, aKey)) {
            mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Values from aOther win, but its empty strings and zero numbers among the members leave those
// here untouched. Merging a record with itself has to be refused: Prepare would clear each string
// before it was copied.
void qvMediaInfo::MergeAll(const qvMediaInfo* aOther) {
    if (!aOther || aOther == this) return;
    for (const Entry& source : aOther->mEntries) {
        Entry* target = Prepare(source.mKey, true);
        // Copies the whole entry, so the type changes together with the value.
        if (target) *target = source;
    }
    if (!aOther->mTitle.IsEmpty()) mTitle = aOther->mTitle;
    if (!aOther->mCreator.IsEmpty()) mCreator = aOther->mCreator;
    if (!aOther->mGenre.IsEmpty()) mGenre = aOther->mGenre;
    if (!aOther->mAlbum.IsEmpty()) mAlbum = aOther->mAlbum;
    if (aOther->mTrackNumber) mTrackNumber = aOther->mTrackNumber;
    if (aOther->mDiscNumber) mDiscNumber = aOther->mDiscNumber;
    // The picture fields describe one picture and move together, so an offset from one record is
    // never paired with a size from the other.
    if (aOther->mPictureSize) {
        mPictureMimeType = aOther->mPictureMimeType;
        mPictureOffset = aOther->mPictureOffset;
        mPictureSize = aOther->mPictureSize;
        mPictureEncoding = aOther->mPictureEncoding;
        mPictureDataOffset = aOther->mPictureDataOffset;
    }
    // Replaces the list instead of appending to it, so the kMaxPictures limit cannot be passed by
    // merging.
    if (!aOther->mPictures.empty()) mPictures = aOther->mPictures;
}

// Returns false, with nothing added, when the list is full or the picture has no bytes.
bool qvMediaInfo::AddPicture(const qvMediaPicture& aPicture) {
    if (mPictures.size() >= kMaxPictures || aPicture.mSize == 0) return false;
    mPictures.push_back(aPicture);
    return true;
}

// The caller owns the copy, and gets null when the object cannot be allocated.
qvMediaInfo* qvMediaInfo::Duplicate() const {
    return new (std::nothrow) qvMediaInfo(*this);
}

// Builds a new list in which the non-empty members follow the stored entries as strings, in the
// order of kMembers. Track and disc numbers and pictures are not part of it. Changing the result
// does not affect the record.
std::vector<qvMediaInfo::Entry> qvMediaInfo::GetEntries() const {
    std::vector<Entry> out(mEntries);
    const char* const kMembers[] = {"ti", "cr", "ge", "an"};
    for (const char* key : kMembers) {
        const qvCString* member = Member(key);
        if (member->IsEmpty()) continue;
        Entry entry{};
        // Three bytes cover the two key characters and the terminator.
        std::memcpy(entry.mKey, key, 3);
        entry.mType = kType_String;
        entry.mString = *member;
        out.push_back(entry);
    }
    return out;
}
