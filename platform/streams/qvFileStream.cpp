#include "platform/streams/qvFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

qvFileStream::~qvFileStream() {
    Close();
}

bool qvFileStream::Open(const char* aPath, int* aErrno) {
    Close();
    int error = 0;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    int fd = aPath ? ::open(aPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0) error = aPath ? errno : EINVAL;
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) != 0) error = errno;
    if (fd >= 0 && error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (fd >= 0 && error == 0 && !S_ISREG(info.st_mode)) error = ENODEV;
    if (error != 0) {
        if (fd >= 0) ::close(fd);
        if (aErrno) *aErrno = error;
        return false;
    }
    mFd = fd;
    mSize = static_cast<qvuint64>(info.st_size);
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
    if (wanted > mSize - mPosition) wanted = static_cast<uint32>(mSize - mPosition);
    uint8* out = static_cast<uint8*>(aBuffer);
    while (*aCount < wanted) {
        ssize_t got =
            ::pread(mFd, out + *aCount, wanted - *aCount, static_cast<off_t>(mPosition + *aCount));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            mPosition += *aCount;
            return qvStreamingStatus_ReadError;
        }
        if (got == 0) break;
        *aCount += static_cast<uint32>(got);
    }
    mPosition += *aCount;
    return *aCount < wanted || mPosition >= mSize ? qvStreamingStatus_EOS
                                                  : qvStreamingStatus_NoError;
}

qvStreamingStatus qvFileStream::DoSeek(qvuint64 aPosition) {
    if (mFd < 0) return qvStreamingStatus_InvalidState;
    if (aPosition > mSize) return qvStreamingStatus_OutOfRange;
    mPosition = aPosition;
    return qvStreamingStatus_NoError;
}
