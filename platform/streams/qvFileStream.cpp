/*
 * Reads a local file in order through positioned reads: the position is kept in mPosition, not in
 * the descriptor, and reads and seeks are checked against the size taken at open.
 */
#include "platform/streams/qvFileStream.h"

#include <unistd.h>

#include "platform/streams/qvPosixFile.h"

qvFileStream::~qvFileStream() {
    Close();
}

bool qvFileStream::Open(const char* aPath, int* aErrno) {
    Close();
    int error = qvPosixFile_Open(aPath, &mFd, &mSize);
    if (error != 0) {
        if (aErrno) *aErrno = error;
        return false;
    }
    mPosition = 0;
    mLocation = aPath;
    ResetCounters();
    return true;
}

void qvFileStream::Close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mSize = 0;
    mPosition = 0;
}

qvStreamingStatus qvFileStream::DoRead(void* aBuffer, uint32* aCount, bool) {
    uint32 wanted = *aCount;
    *aCount = 0;
    if (mFd < 0) return qvStreamingStatus_InvalidState;
    // The size seen at open time decides the end: a file still growing is read
    // to where it was.
    if (mPosition >= mSize) return qvStreamingStatus_EOS;
    // With 100 bytes left, a request for 4096 becomes 100; the remainder is below wanted, so the
    // cast loses nothing.
    if (wanted > mSize - mPosition) wanted = static_cast<uint32>(mSize - mPosition);
    if (!qvPosixFile_ReadAt(mFd, mPosition, wanted, aBuffer, aCount)) {
        // Bytes read before the error are still reported in *aCount, so the position moves past
        // them to stay in step.
        mPosition += *aCount;
        return qvStreamingStatus_ReadError;
    }
    mPosition += *aCount;
    // A short read without an error means the file has shrunk since it was opened, which also ends
    // the stream.
    return *aCount < wanted || mPosition >= mSize ? qvStreamingStatus_EOS
                                                  : qvStreamingStatus_NoError;
}

qvStreamingStatus qvFileStream::DoSeek(qvuint64 aPosition) {
    if (mFd < 0) return qvStreamingStatus_InvalidState;
    if (aPosition > mSize) return qvStreamingStatus_OutOfRange;
    mPosition = aPosition;
    return qvStreamingStatus_NoError;
}
