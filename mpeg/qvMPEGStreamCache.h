// The read window of the MPEG program- and transport-stream parsers: one
// window at an absolute file offset, handing out cursors (which carry their
// file offset) for reads of a requested length and reloading itself when a
// read runs past its end. Locked, it never moves on a read, so a scan stays
// inside one window; seeks still may move it.
//
// Behind the window the cache keeps a span of the file, up to
// kMPEGStreamCache_HeldWindows windows long: a window reloaded over bytes the
// span holds reads only what it lacks, so the end phase never reads again
// what the start phase read. A file that the two phases would read whole
// anyway is read in one call.
#pragma once

#include <vector>

#include "frame/qvByteCursor.h"
#include "frame/qvStreamWindow.h"

// Windows' worth of bytes the cache keeps: the start phase's last window and
// the end phase's first share what they overlap, and a file of two windows
// is read whole. Two windows of a transport stream are 72 KB.
constexpr uint32 kMPEGStreamCache_HeldWindows = 2;
// A file this much longer than what the two phases read of it is still read
// whole, in one call: a round trip on a network share costs about what 10 KB
// of transfer do, and the gap is less.
constexpr uint32 kMPEGStreamCache_GapBytes = 8 * 1024;

class qvMPEGStreamCache {
  public:
    // aStartSize: how far from the start the parse reads at least (one
    // window when less). The first load at the start takes that much in one
    // call; a file no longer than that, one more window (the end phase's
    // section) and kMPEGStreamCache_GapBytes is read whole by it, into a
    // buffer of its size.
    qvMPEGStreamCache(qvMediaParserStream& aStream, uint32 aBufferSize, uint32 aStartSize = 0);
    virtual ~qvMPEGStreamCache() = default;
    qvMPEGStreamCache(const qvMPEGStreamCache&) = delete;
    qvMPEGStreamCache& operator=(const qvMPEGStreamCache&) = delete;

    // The stream's media size; 0 when it is not known.
    qvuint64 GetMediaSize() const { return mMediaSize; }
    uint32 GetBufferSize() const { return mBufferSize; }

    void Lock() { mfLocked = true; }
    void Unlock() { mfLocked = false; }
    bool IsLocked() const { return mfLocked; }

    uint32 AvailableSize() const { return static_cast<uint32>(mWindow.Remaining()); }
    // Lowers aCount to AvailableSize() when it is larger.
    void SetReadSize(uint32& aCount) const;
    qvuint64 Tell() const { return mWindow.FileOffset(); }
    qvuint64 WindowStart() const { return mWindow.BaseOffset(); }
    qvuint64 WindowEnd() const { return mWindow.BaseOffset() + mWindow.Size(); }

    // Moves the cursor to aPos: inside the window without reading (also when
    // locked), otherwise by reloading the window from aPos.
    [[nodiscard]] bool Seek(qvuint64 aPos);
    // aCount bytes at the cursor, which moves past them; false (cursor kept)
    // when they cannot all be had. aOut stays valid until the window is next
    // reloaded.
    [[nodiscard]] bool Read(uint32 aCount, qvByteCursor& aOut);
    // Up to aCount bytes at the cursor, which does not move (reloading the
    // window as Read would); false when not one byte is there.
    [[nodiscard]] bool Peek(uint32 aCount, qvByteCursor& aOut);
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
    // Makes the span hold [aStart, aStart + aCount), reading only what it
    // lacks (the whole file when the span can hold it; afForward: the window
    // runs forward from aStart); gives how many bytes from aStart it holds.
    uint32 Hold(qvuint64 aStart, uint32 aCount, bool afForward);
    bool Span(qvuint64 aFirst, qvuint64 aLast, bool afTouching);
    bool ReadSpan(qvuint64 aOffset, uint32 aCount, uint32& aRead);
    qvuint64 HeldEnd() const { return mHeldStart + mHeldLength; }

    qvStreamWindow mStream;
    qvuint64 mMediaSize;
    uint32 mBufferSize;
    uint32 mLead;         // the first load at the start of the file
    uint32 mCapacity;     // the span's length at most, when the file is not held whole
    qvuint64 mWholeFile;  // a file this long or shorter is held whole
    bool mfLocked = false;
    qvByteCursor mWindow;  // the window's bytes, inside mHeld; its position is the cursor
    std::vector<uint8> mHeld;
    qvuint64 mHeldStart = 0;
    uint32 mHeldLength = 0;
};
