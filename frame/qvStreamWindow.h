// A window on a media stream for walking containers: a 64-bit start and size
// inside the stream. Reads and child windows are cut to what the window (and
// so its parent) really holds.
#pragma once

#include "platform/framework/qvMediaParserStream.h"

class qvStreamWindow {
  public:
    // The whole stream; a stream of unknown size gives a window without an end.
    explicit qvStreamWindow(qvMediaParserStream& aStream);
    qvStreamWindow(qvMediaParserStream& aStream, qvuint64 aStart, qvuint64 aSize);

    qvMediaParserStream& Stream() const { return *mStream; }
    qvuint64 Start() const { return mStart; }
    qvuint64 Size() const { return mSize; }
    qvuint64 End() const { return mStart + mSize; }
    // True when aCount bytes at aOffset (relative) lie inside the window.
    bool Contains(qvuint64 aOffset, qvuint64 aCount) const {
        return aOffset <= mSize && aCount <= mSize - aOffset;
    }

    // Exactly aCount bytes at aOffset (relative), or false.
    [[nodiscard]] bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer) const;
    // Up to *aCount bytes at aOffset (relative), cut at the window's end.
    [[nodiscard]] bool ReadSomeAt(qvuint64 aOffset, uint32* aCount, void* aBuffer) const;
    // The part [aOffset, aOffset + aSize) of this window; false when it does not fit.
    [[nodiscard]] bool Child(qvuint64 aOffset, qvuint64 aSize, qvStreamWindow& aOut) const;
    // Like Child, but a size beyond the end is cut to the end.
    qvStreamWindow ChildClamped(qvuint64 aOffset, qvuint64 aSize) const;

  private:
    qvMediaParserStream* mStream;
    qvuint64 mStart;
    qvuint64 mSize;
};
