/*
 * Turns offsets relative to a window into absolute stream positions, checking or cutting them
 * first so that child windows stay inside their parent.
 */
#include "frame/qvStreamWindow.h"

qvStreamWindow::qvStreamWindow(qvMediaParserStream& aStream)
    : mStream(&aStream), mStart(0), mSize(aStream.GetMediaSize()) {
    if (mSize == 0) mSize = kqvuint64_Max;
}

// Cutting the size keeps mStart + mSize from wrapping, so the sums below need no overflow check.
qvStreamWindow::qvStreamWindow(qvMediaParserStream& aStream, qvuint64 aStart, qvuint64 aSize)
    : mStream(&aStream),
      mStart(aStart),
      mSize(aSize > kqvuint64_Max - aStart ? kqvuint64_Max - aStart : aSize) {}

bool qvStreamWindow::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer) const {
    if (!Contains(aOffset, aCount)) return false;
    return mStream->ReadFrom(mStart + aOffset, aCount, aBuffer);
}

bool qvStreamWindow::ReadSomeAt(qvuint64 aOffset, uint32* aCount, void* aBuffer) const {
    if (!aCount || aOffset > mSize) return false;
    // The remainder is below a 32-bit count here, so the cast loses nothing: size 100, offset 90
    // and count 20 give 10.
    if (*aCount > mSize - aOffset) *aCount = static_cast<uint32>(mSize - aOffset);
    return mStream->ReadFrom(mStart + aOffset, aCount, aBuffer);
}

bool qvStreamWindow::Child(qvuint64 aOffset, qvuint64 aSize, qvStreamWindow& aOut) const {
    if (!Contains(aOffset, aSize)) return false;
    aOut = qvStreamWindow(*mStream, mStart + aOffset, aSize);
    return true;
}

qvStreamWindow qvStreamWindow::ChildClamped(qvuint64 aOffset, qvuint64 aSize) const {
    // The offset is cut first, or mSize - aOffset would wrap.
    if (aOffset > mSize) aOffset = mSize;
    if (aSize > mSize - aOffset) aSize = mSize - aOffset;
    return qvStreamWindow(*mStream, mStart + aOffset, aSize);
}
