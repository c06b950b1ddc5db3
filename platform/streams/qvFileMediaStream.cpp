/*
 * Serves positioned reads from one open descriptor, limited to the file size taken at open, while
 * the base class keeps the position and counters.
 */
#include "platform/streams/qvFileMediaStream.h"

#include <unistd.h>

#include "platform/streams/qvPosixFile.h"

qvFileMediaStream::~qvFileMediaStream() {
    Close();
}

bool qvFileMediaStream::Open(const char* aPath, int* aErrno) {
    Close();
    int error = qvPosixFile_Open(aPath, &mFd, &mSize);
    if (error != 0) {
        if (aErrno) *aErrno = error;
        return false;
    }
    mPath = aPath;
    // The position is private to the base class, so a reopened stream is rewound through Seek,
    // before the counters are cleared.
    Seek(0, SeekFromStart);
    ResetCounters();
    return true;
}

void qvFileMediaStream::Close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mSize = 0;
}

bool qvFileMediaStream::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    *aRead = 0;
    if (mFd < 0) return false;
    if (aOffset >= mSize) return true;
    // aOffset is below mSize here, so the subtraction cannot wrap.
    if (aCount > mSize - aOffset) aCount = static_cast<uint32>(mSize - aOffset);
    return qvPosixFile_ReadAt(mFd, aOffset, aCount, aBuffer, aRead);
}
