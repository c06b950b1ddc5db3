// EBML (RFC 8794) element access over an InputStream: reads through the
// frame's block cache, element headers with their variable-length IDs and
// sizes, and the unsigned integer, float, text and binary values of leaf
// elements.
#pragma once

#include <optional>

#include "containers/ebml/qvMatroskaFile.h"
#include "frame/qvBlockCache.h"
#include "platform/framework/qvMediaParserStream.h"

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

// The InputStream's read callback as a media stream, so that the block cache
// can read through it.
class qvEbmlInputSource : public qvMediaParserStream {
  public:
    qvEbmlInputSource(InputStream* aStream, qvuint64 aSize) : mStream(aStream), mSize(aSize) {}
    qvuint64 GetMediaSize() override { return mSize; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override;

  private:
    InputStream* mStream;
    qvuint64 mSize;  // 0 when unknown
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
    uint32 ReadUncached(qvuint64 aPosition, void* aBuffer, uint32 aCount);

    InputStream* mStream;
    std::optional<qvEbmlInputSource> mSource;
    std::optional<qvBlockCache> mCache;
    uint32 mMaxIdLength = 4;
    uint32 mMaxSizeLength = 8;
    qvuint64 mFileSize = kqvuint64_Max;
};
