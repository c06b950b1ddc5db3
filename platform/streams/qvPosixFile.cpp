/*
 * Opens regular files and reads them at explicit offsets, without using the descriptor's own file
 * position.
 */
#include "platform/streams/qvPosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// A 32-bit off_t would truncate large offsets in pread, so such a build is stopped here.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

int qvPosixFile_Open(const char* aPath, int* aFd, qvuint64* aSize) {
    *aFd = -1;
    *aSize = 0;
    if (!aPath) return EINVAL;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    int fd = ::open(aPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    // The check is made on the open descriptor, so the type and size belong to the very file that
    // will be read.
    if (::fstat(fd, &info) != 0) {
        // errno is saved before close(), which may change it.
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = ENODEV;
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    *aFd = fd;
    *aSize = static_cast<qvuint64>(info.st_size);
    return 0;
}

bool qvPosixFile_ReadAt(int aFd, qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    *aRead = 0;
    uint8* out = static_cast<uint8*>(aBuffer);
    while (*aRead < aCount) {
        ssize_t got =
            ::pread(aFd, out + *aRead, aCount - *aRead, static_cast<off_t>(aOffset + *aRead));
        // A signal that arrives before any data is no failure; the same range is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        *aRead += static_cast<uint32>(got);
    }
    return true;
}
