// An ISO base media file read through a byte stream: the top-level boxes are
// walked by their headers alone (payloads such as "mdat" are never read); the
// "ftyp" brands and the whole "moov" box are read, the latter in one read.
#pragma once

#include <memory>
#include <vector>

#include "containers/isobmff/qvAP4MediaStream.h"
#include "containers/isobmff/qvIsoBox.h"
#include "containers/isobmff/qvIsoMovie.h"

struct qvIsoFileType {
    uint32 mMajorBrand = 0;
    uint32 mMinorVersion = 0;
    std::vector<uint32> mCompatibleBrands;
};

struct qvIsoTopLevelBox {
    uint32 mType = 0;
    qvuint64 mOffset = 0;
    qvuint64 mSize = 0;  // whole box
    uint32 mHeaderSize = 0;
};

// A box's payload read into memory.
class qvIsoBoxBytes {
  public:
    bool Read(qvIsoByteStream& aStream, const qvIsoTopLevelBox& aBox);
    qvByteCursor Cursor() const { return qvByteCursor(mData.get(), mSize); }

  private:
    std::unique_ptr<uint8[]> mData;
    size_t mSize = 0;
};

class qvIsoFile {
  public:
    // The file takes a reference on the stream and releases it when destroyed.
    explicit qvIsoFile(qvIsoByteStream& aStream);
    ~qvIsoFile();
    qvIsoFile(const qvIsoFile&) = delete;
    qvIsoFile& operator=(const qvIsoFile&) = delete;

    // Walks the top-level boxes: up to and including "moov" when afMoovOnly,
    // else to the end of the file. False when a read fails before any box.
    bool Open(bool afMoovOnly);

    const qvIsoFileType* GetFileType() const { return mfHasFileType ? &mFileType : nullptr; }
    const qvIsoMovie* GetMovie() const { return mfHasMovie ? &mMovie : nullptr; }
    const std::vector<qvIsoTopLevelBox>& GetChildren() const { return mChildren; }
    qvIsoByteStream& GetStream() const { return mStream; }

    // The next top-level box at aOffset (a file offset where a box starts);
    // false at the end of the file or on a header that cannot be a box.
    bool ReadTopLevelHeader(qvuint64 aOffset, qvIsoTopLevelBox& aBox);

  private:
    bool ReadFileType(const qvIsoTopLevelBox& aBox);
    bool ReadMovie(const qvIsoTopLevelBox& aBox);

    qvIsoByteStream& mStream;
    qvuint64 mFileSize = 0;  // 0 when the stream does not know it
    std::vector<qvIsoTopLevelBox> mChildren;
    bool mfHasFileType = false;
    qvIsoFileType mFileType;
    bool mfHasMovie = false;
    qvIsoMovie mMovie;
};

// Reads exactly aCount bytes at aOffset.
bool qvIsoReadAt(qvIsoByteStream& aStream, qvuint64 aOffset, uint32 aCount, void* aBuffer);

// The reader's process-wide set-up and tear-down. It keeps no tables today;
// callers still pair them so that the reader may gain some.
void qvIso_Initialize();
void qvIso_Terminate();
bool qvIso_IsInitialized();
