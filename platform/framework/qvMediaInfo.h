// The media information record: typed values under two-letter keys, plus the
// tag members and the location of an embedded picture.
#pragma once

#include <vector>

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

// One picture a file carries: its type (the ID3v2 APIC and FLAC picture
// types: 0 other, 3 front cover, 4 back cover...), MIME type, and where it
// lies, in the encodings of the record's picture members.
struct QV_EXPORT qvMediaPicture {
    uint32 mType = 0;
    qvCString mMimeType;
    qvuint64 mOffset = 0;
    uint32 mSize = 0;
    uint32 mEncoding = 0;
    uint32 mDataOffset = 0;
};

class QV_EXPORT qvMediaInfo {
  public:
    enum ValueType { kType_Int, kType_UInt32, kType_Float, kType_UInt64, kType_String };
    // Pictures listed per record; a file with more keeps the first ones.
    static constexpr uint32 kMaxPictures = 16;

    // One entry as seen by a reader that walks the record.
    struct Entry {
        char mKey[3];
        ValueType mType;
        int32 mInt;
        uint32 mUInt32;
        float mFloat;
        qvuint64 mUInt64;
        qvCString mString;
    };

    qvMediaInfo() = default;
    virtual ~qvMediaInfo() = default;
    qvMediaInfo(const qvMediaInfo&) = default;
    qvMediaInfo& operator=(const qvMediaInfo&) = default;

    // afReplace false keeps an entry that is already there.
    void Set(const char* aKey, int aValue, bool afReplace = true);
    void Set(const char* aKey, uint32 aValue, bool afReplace = true);
    void Set(const char* aKey, float aValue, bool afReplace = true);
    void Set(const char* aKey, qvuint64 aValue, bool afReplace = true);
    void Set(const char* aKey, const char* aValue, bool afReplace = true);
    void Set(const char* aKey, const qvCString& aValue, bool afReplace = true);

    // Integer readers accept any integer entry; GetFloat any number. A missing
    // entry, or one of another kind, gives the default.
    uint32 GetUInt32(const char* aKey, uint32 aDefault) const;
    int GetInt(const char* aKey, int aDefault) const;
    float GetFloat(const char* aKey, float aDefault) const;
    qvuint64 GetUInt64(const char* aKey, qvuint64 aDefault) const;
    qvCString GetCString(const char* aKey, const char* aDefault = "") const;

    bool Has(const char* aKey) const;
    void Remove(const char* aKey);

    void SetTrackNumber(uint16 aNumber) { mTrackNumber = aNumber; }
    void SetDiscNumber(uint16 aNumber) { mDiscNumber = aNumber; }
    uint16 GetTrackNumber() const { return mTrackNumber; }
    uint16 GetDiscNumber() const { return mDiscNumber; }
    bool HasPicture() const { return mPictureSize != 0; }

    // Every picture the parser found, in file order, beside the one it chose
    // for the picture members; false once the list is full.
    bool AddPicture(const qvMediaPicture& aPicture);
    const std::vector<qvMediaPicture>& GetPictures() const { return mPictures; }

    // Copies in every entry of aOther (replacing), its non-empty tag members,
    // track and disc numbers and picture location.
    void MergeAll(const qvMediaInfo* aOther);
    qvMediaInfo* Duplicate() const;

    // Every entry in the order first written, "ti", "cr", "ge", "an" last (when set).
    std::vector<Entry> GetEntries() const;

    qvCString mTitle;
    qvCString mCreator;
    qvCString mGenre;
    qvCString mAlbum;
    qvCString mPath;
    qvCString mPictureMimeType;
    qvuint64 mPictureOffset = 0;
    uint32 mPictureSize = 0;
    uint32 mPictureEncoding = 0;
    uint32 mPictureDataOffset = 0;

  private:
    Entry* Find(const char* aKey);
    const Entry* Find(const char* aKey) const;
    Entry* Prepare(const char* aKey, bool afReplace);
    qvCString* Member(const char* aKey);
    const qvCString* Member(const char* aKey) const;

    std::vector<Entry> mEntries;
    uint16 mTrackNumber = 0;
    uint16 mDiscNumber = 0;
    std::vector<qvMediaPicture> mPictures;
};
