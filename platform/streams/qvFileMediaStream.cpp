#include "platform/streams/qvFileMediaStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

qvFileMediaStream::~qvFileMediaStream() {
    Close();
}

bool qvFileMediaStream::Open(const char* aPath, int* aErrno) {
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
    mPath = aPath;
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
    if (aCount > mSize - aOffset) aCount = static_cast<uint32>(mSize - aOffset);
    uint8* out = static_cast<uint8*>(aBuffer);
    while (*aRead < aCount) {
        ssize_t got =
            ::pread(mFd, out + *aRead, aCount - *aRead, static_cast<off_t>(aOffset + *aRead));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        *aRead += static_cast<uint32>(got);
    }
    return true;
}
