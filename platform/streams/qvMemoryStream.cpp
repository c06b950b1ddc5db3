/*
 * Delivers a caller-owned buffer in order, optionally in small pieces, by moving mPosition between
 * 0 and mSize.
 */
#include "platform/streams/qvMemoryStream.h"

#include <cstring>

qvMemoryStream::qvMemoryStream(const void* aData, size_t aSize, const char* aLocation,
                               uint32 aMaxChunk)
    : mData(static_cast<const uint8*>(aData)), mSize(aData ? aSize : 0), mMaxChunk(aMaxChunk) {
    mLocation = aLocation;
}

qvStreamingStatus qvMemoryStream::DoRead(void* aBuffer, uint32* aCount, bool) {
    // This cannot wrap: reads are clamped and DoSeek refuses larger positions, so mPosition never
    // passes mSize.
    qvuint64 left = mSize - mPosition;
    uint32 count = *aCount;
    // With 10 bytes and a chunk of 4, successive reads of 8 give 4, 4 and 2, the last with EOS.
    if (mMaxChunk && count > mMaxChunk) count = mMaxChunk;
    if (count > left) count = static_cast<uint32>(left);
    if (count) std::memcpy(aBuffer, mData + mPosition, count);
    mPosition += count;
    *aCount = count;
    return mPosition == mSize ? qvStreamingStatus_EOS : qvStreamingStatus_NoError;
}

qvStreamingStatus qvMemoryStream::DoSeek(qvuint64 aPosition) {
    if (aPosition > mSize) return qvStreamingStatus_OutOfRange;
    mPosition = aPosition;
    return qvStreamingStatus_NoError;
}
