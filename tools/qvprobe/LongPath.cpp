/*
 * OpenLongPath hands a short path straight to open and walks a longer one with openat, closing
 * each folder once the next is open. ShortPath builds on it for code that takes a name rather than
 * a descriptor: it keeps the parent folder open and names the file through that descriptor.
 */
#include "tools/qvprobe/LongPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Pieces well below PATH_MAX, cut at a '/'.
constexpr size_t kPieceLength = PATH_MAX / 2;

}  // namespace

int OpenLongPath(const std::string& aPath, int aFlags) {
    if (aPath.size() < PATH_MAX) return ::open(aPath.c_str(), aFlags | O_CLOEXEC);
    int folder = AT_FDCWD;
    size_t at = 0;
    while (aPath.size() - at >= kPieceLength) {
        size_t cut = aPath.rfind('/', at + kPieceLength);
        if (cut == std::string::npos || cut < at) {
            errno = ENAMETOOLONG;
            if (folder != AT_FDCWD) ::close(folder);
            return -1;
        }
        // An empty piece comes from a doubled slash at the cut and keeps the same folder; a cut at
        // 0 means the root.
        std::string piece = cut == 0 ? "/" : aPath.substr(at, cut - at);
        int next = piece.empty()
                       ? ::dup(folder)
                       : ::openat(folder, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = errno;
        if (folder != AT_FDCWD) ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        at = cut + 1;
    }
    int fd = ::openat(folder, aPath.c_str() + at, aFlags | O_CLOEXEC);
    int error = errno;
    if (folder != AT_FDCWD) ::close(folder);
    errno = error;
    return fd;
}

ShortPath::ShortPath(const std::string& aPath) : mPath(aPath) {
    if (aPath.size() < PATH_MAX) return;
    size_t slash = aPath.rfind('/');
    if (slash == std::string::npos) return;
    mFolder = OpenLongPath(aPath.substr(0, slash), O_RDONLY | O_DIRECTORY);
    // On failure the full path stays in mPath, and the caller's own open reports the error.
    if (mFolder < 0) return;
    // The slash is kept: descriptor 7 and "/a.mp3" give /proc/self/fd/7/a.mp3.
    mPath = "/proc/self/fd/" + std::to_string(mFolder) + aPath.substr(slash);
}

ShortPath::~ShortPath() {
    if (mFolder >= 0) ::close(mFolder);
}
