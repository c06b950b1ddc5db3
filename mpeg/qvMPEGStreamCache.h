// The read window of the MPEG program- and transport-stream parsers: one
// buffer at an absolute file offset, handing out pointers into it for reads of
// a requested length and refilling itself (one stream read per window) when a
// read runs past its end. Locked, it never moves on a read, so a scan stays
// inside one window; seeks still may move it.
//
// The window is a block of a qvBlockCache over the whole stream: bytes the
// block already holds are kept when it moves, never read again.
#pragma once

#include "frame/qvBlockCache.h"
#include "frame/qvStreamWindow.h"

class qvMPEGStreamCache {
  public:
    qvMPEGStreamCache(qvMediaParserStream& aStream, uint32 aBufferSize);
    virtual ~qvMPEGStreamCache() = default;
    qvMPEGStreamCache(const qvMPEGStreamCache&) = delete;
    qvMPEGStreamCache& operator=(const qvMPEGStreamCache&) = delete;

    // The stream's media size; 0 when it is not known.
    qvuint64 GetMediaSize() const { return mMediaSize; }
    uint32 GetBufferSize() const { return mBufferSize; }

    void Lock() { mfLocked = true; }
    void Unlock() { mfLocked = false; }
    bool IsLocked() const { return mfLocked; }

    uint32 AvailableSize() const { return mSize - mCurOffset; }
    // Lowers aCount to AvailableSize() when it is larger.
    void SetReadSize(uint32& aCount) const;
    qvuint64 Tell() const { return mStartOffset + mCurOffset; }
    qvuint64 WindowStart() const { return mStartOffset; }
    qvuint64 WindowEnd() const { return mStartOffset + mSize; }

    // Moves the cursor to aPos: inside the window without reading (also when
    // locked), otherwise by reloading the window from aPos.
    [[nodiscard]] bool Seek(qvuint64 aPos);
    // aCount bytes at the cursor, which moves past them; NULL (cursor kept)
    // when they cannot all be had. Valid until the window is next reloaded.
    const uint8* Read(uint32 aCount);
    // Makes aCount bytes available at the cursor if it may: unlocked, a short
    // window is reloaded from the cursor; locked, nothing is read.
    [[nodiscard]] bool GetCachedData(uint32 aCount);
    // Reloads the window from aPos. On a failed read it holds no bytes.
    [[nodiscard]] bool FillBuffer(qvuint64 aPos);
    // Reloads the window so that it ends at aEnd (a section of a backward
    // scan), with the cursor at its start: min(aEnd, buffer size) bytes.
    [[nodiscard]] bool FillBefore(qvuint64 aEnd);

  private:
    void Clear(qvuint64 aPos);

    qvStreamWindow mStream;
    qvBlockCache mBlock;
    qvuint64 mMediaSize;
    uint32 mBufferSize;
    bool mfLocked = false;
    const uint8* mBuffer = nullptr;  // the window's bytes, inside mBlock
    uint32 mSize = 0;                // valid bytes in the window
    uint32 mCurOffset = 0;           // cursor, an index into the window
    qvuint64 mStartOffset = 0;       // file offset of the window's first byte
};
