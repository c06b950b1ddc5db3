// An ISO base media file read through a block cache over a stream window:
// the top-level boxes are walked by their headers alone (payloads such as
// "mdat" are never read); the "ftyp" brands and the "moov" box are read: a
// small movie whole, a large one by its boxes, the tables and pictures the
// record does not use stepped over unread.
#pragma once

#include <memory>
#include <vector>

#include "containers/isobmff/qvIsoBox.h"
#include "containers/isobmff/qvIsoMovie.h"
#include "frame/qvBlockCache.h"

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

// A box's payload read into memory; its cursor carries the file offset.
class qvIsoBoxBytes {
  public:
    qvByteCursor Cursor() const { return qvByteCursor(mData.get(), mSize, mFileOffset); }

  private:
    friend class qvIsoFile;
    std::unique_ptr<uint8[]> mData;
    size_t mSize = 0;
    qvuint64 mFileOffset = 0;
};

class qvIsoFile {
  public:
    // The file is the window's content; a window without an end is a stream
    // that does not know its size.
    explicit qvIsoFile(const qvStreamWindow& aWindow);
    qvIsoFile(const qvIsoFile&) = delete;
    qvIsoFile& operator=(const qvIsoFile&) = delete;

    // Walks the top-level boxes: up to and including "moov" when afMoovOnly,
    // else to the end of the file. False when a read fails before any box.
    bool Open(bool afMoovOnly);

    const qvIsoFileType* GetFileType() const { return mfHasFileType ? &mFileType : nullptr; }
    const qvIsoMovie* GetMovie() const { return mfHasMovie ? &mMovie : nullptr; }
    const std::vector<qvIsoTopLevelBox>& GetChildren() const { return mChildren; }
    // Header reads that had to read a block (the rest came from the cache).
    uint32 HeaderBlocksRead() const { return mHeaderBlocks; }

    // The next top-level box at aOffset (a file offset where a box starts);
    // false at the end of the file or on a header that cannot be a box.
    bool ReadTopLevelHeader(qvuint64 aOffset, qvIsoTopLevelBox& aBox);
    // The payload of a top-level box, at most kMaxBoxPayload bytes.
    bool ReadPayload(const qvIsoTopLevelBox& aBox, qvIsoBoxBytes& aBytes);

  private:
    bool ReadFileType(const qvIsoTopLevelBox& aBox);
    bool ReadMovie(const qvIsoTopLevelBox& aBox);
    // A large movie's image: the boxes its reader uses, the rest left zero.
    bool ReadMovieByBoxes(const qvIsoTopLevelBox& aBox, qvIsoBoxBytes& aBytes);
    // Before the movie is found, past a box stepped over: when what is left
    // of the file from anOffset is no more than a movie read whole, the next
    // header read takes all of it, so that a movie at the end comes in that
    // one call.
    void TakeSmallTail(qvuint64 anOffset);

    qvBlockCache mCache;
    qvuint64 mFileSize = 0;  // 0 when the stream does not know it
    uint32 mHeaderBlocks = 0;
    std::vector<qvIsoTopLevelBox> mChildren;
    bool mfHasFileType = false;
    qvIsoFileType mFileType;
    bool mfHasMovie = false;
    qvIsoMovie mMovie;
};

// The reader's process-wide set-up and tear-down. It keeps no tables today;
// callers still pair them so that the reader may gain some.
void qvIso_Initialize();
void qvIso_Terminate();
bool qvIso_IsInitialized();
