/*
 * Checks the arguments of each read and counts reads, bytes and seeks around the subclass calls.
 */
#include "platform/streams/qvStream.h"

qvStreamingStatus qvStream::Read(void* aBuffer, uint32* aCount, bool afWait) {
    if (!aCount) return qvStreamingStatus_InvalidParam;
    // A NULL buffer is accepted when zero bytes are asked for.
    if (!aBuffer && *aCount) {
        *aCount = 0;
        return qvStreamingStatus_InvalidParam;
    }
    uint32 wanted = *aCount;
    // Counted before the call, so failed reads count too, but rejected arguments do not.
    ++mReadCount;
    qvStreamingStatus status = DoRead(aBuffer, aCount, afWait);
    // A subclass may not claim more than was asked for.
    if (*aCount > wanted) *aCount = wanted;
    mBytesRead += *aCount;
    return status;
}

qvStreamingStatus qvStream::Seek(qvuint64 aPosition) {
    ++mSeekCount;
    return DoSeek(aPosition);
}
