/*
 * Answers positioned reads by copying from a buffer that the caller owns.
 */
#include "platform/streams/qvMemoryMediaStream.h"

#include <cstring>

qvMemoryMediaStream::qvMemoryMediaStream(const void* aData, size_t aSize, bool afReportSize,
                                         const char* aPath)
    : mData(static_cast<const uint8*>(aData)),
      mSize(aData ? aSize : 0),
      mfReportSize(afReportSize) {
    mPath = aPath;
}

bool qvMemoryMediaStream::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    *aRead = 0;
    // The real size bounds the read even when GetMediaSize() answers 0. NULL data has size 0 and
    // stops here too, before mData is used.
    if (aOffset >= mSize) return true;
    qvuint64 available = mSize - aOffset;
    uint32 count = available < aCount ? static_cast<uint32>(available) : aCount;
    std::memcpy(aBuffer, mData + aOffset, count);
    *aRead = count;
    return true;
}
