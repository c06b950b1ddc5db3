// EBML (RFC 8794) element access over an InputStream: a one-block read
// cache, element headers with their variable-length IDs and sizes, and the
// unsigned integer, float, text and binary values of leaf elements.
#pragma once

#include "containers/ebml/qvMatroskaFile.h"

enum class qvEbmlStatus {
    kOk,
    kEnd,      // no further element before the limit, or the end of the file
    kDamaged,  // an illegal width, a size beyond the parent, a cut header
};

struct qvEbmlElement {
    qvuint64 mId = 0;
    uint32 mIdLength = 0;
    qvuint64 mStart = 0;      // absolute offset of the ID
    qvuint64 mDataStart = 0;  // absolute offset of the data
    qvuint64 mSize = 0;       // data size; an unknown size runs to the parent's end
    bool mfUnknownSize = false;

    qvuint64 End() const { return mDataStart + mSize; }
};

class qvEbmlReader {
  public:
    explicit qvEbmlReader(InputStream* aStream);
    ~qvEbmlReader();
    qvEbmlReader(const qvEbmlReader&) = delete;
    qvEbmlReader& operator=(const qvEbmlReader&) = delete;

    bool Init();
    InputStream* Stream() const { return mStream; }

    // The widths the EBML header allows (1 to 8 bytes; defaults 4 and 8).
    void SetMaxWidths(uint32 aIdLength, uint32 aSizeLength);
    // The file size when the stream knows it, else kqvuint64_Max.
    qvuint64 FileSize() const { return mFileSize; }

    // Up to aCount bytes at aPosition; the count read.
    uint32 ReadSome(qvuint64 aPosition, void* aBuffer, uint32 aCount);
    bool ReadExact(qvuint64 aPosition, void* aBuffer, uint32 aCount);

    // The element header at aPosition, which must end before aLimit; an
    // unknown size runs to aLimit. afHeaderOnly reads just the header's bytes
    // when they are not cached, for elements whose content is skipped.
    qvEbmlStatus ReadHeader(qvuint64 aPosition, qvuint64 aLimit, qvEbmlElement& aElement,
                            bool afHeaderOnly = false);

    // Values of leaf elements; false for an illegal width or a failed read.
    bool ReadUInt(const qvEbmlElement& aElement, qvuint64& aValue);
    bool ReadFloat(const qvEbmlElement& aElement, double& aValue);
    // A new NUL-terminated text (cut at its first NUL), allocated through the
    // stream; NULL when longer than aMaxLength or unreadable.
    char* ReadText(const qvEbmlElement& aElement, uint32 aMaxLength);
    // The data, allocated through the stream; NULL when longer than aMaxLength.
    void* ReadBinary(const qvEbmlElement& aElement, uint32 aMaxLength);

    void* Alloc(size_t aSize);
    void* Realloc(void* aMemory, size_t aSize);
    void Free(void* aMemory);

  private:
    bool Fill(qvuint64 aPosition);
    uint32 ReadUncached(qvuint64 aPosition, void* aBuffer, uint32 aCount);

    InputStream* mStream;
    uint8* mCache = nullptr;
    uint32 mCacheCapacity = 0;
    qvuint64 mCacheStart = 0;
    uint32 mCacheLength = 0;
    uint32 mMaxIdLength = 4;
    uint32 mMaxSizeLength = 8;
    qvuint64 mFileSize = kqvuint64_Max;
};
