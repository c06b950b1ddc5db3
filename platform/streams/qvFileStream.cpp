/*
 * Adapts a file's positioned reads to qvStream's status codes. It passes its own mPosition as an
 * absolute offset, so the position kept inside mFile plays no part.
 */
#include "platform/streams/qvFileStream.h"

qvFileStream::~qvFileStream() {
    Close();
}

bool qvFileStream::Open(const char* aPath, int* aErrno) {
    // Rewinds to 0 even when the new open fails.
    Close();
    if (!mFile.Open(aPath, aErrno)) return false;
    mLocation = aPath;
    ResetCounters();
    return true;
}

void qvFileStream::Close() {
    mFile.Close();
    mPosition = 0;
}

qvStreamingStatus qvFileStream::DoRead(void* aBuffer, uint32* aCount, bool) {
    const uint32 wanted = *aCount;
    *aCount = 0;
    if (!mFile.IsOpen()) return qvStreamingStatus_InvalidState;
    if (mPosition >= mFile.Size()) return qvStreamingStatus_EOS;
    uint32 got = wanted;
    const bool ok = mFile.ReadFrom(mPosition, &got, aBuffer);
    *aCount = got;
    mPosition += got;
    if (!ok) return qvStreamingStatus_ReadError;
    // In a 100-byte file, 40 bytes from 60 answer EOS with the data; from 50, NoError.
    return got < wanted || mPosition >= mFile.Size() ? qvStreamingStatus_EOS
                                                     : qvStreamingStatus_NoError;
}

qvStreamingStatus qvFileStream::DoSeek(qvuint64 aPosition) {
    if (!mFile.IsOpen()) return qvStreamingStatus_InvalidState;
    // Seeking exactly to the end is allowed; the next read answers EOS.
    if (aPosition > mFile.Size()) return qvStreamingStatus_OutOfRange;
    mPosition = aPosition;
    return qvStreamingStatus_NoError;
}
