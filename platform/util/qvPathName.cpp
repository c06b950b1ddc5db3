/*
 * Splits a path at its last '/' or '\\', whichever comes later, with a negative index meaning that
 * neither is present.
 */
#include "platform/util/qvPathName.h"

qvPathName::qvPathName(const char* aPath) : mPath(aPath) {}

int qvPathName::LastSeparator() const {
    int slash = mPath.FindLast('/');
    int backslash = mPath.FindLast('\\');
    return slash > backslash ? slash : backslash;
}

qvCString qvPathName::GetDirectory() const {
    int at = LastSeparator();
    return at < 0 ? qvCString() : mPath.Left(static_cast<size_t>(at) + 1);
}

qvCString qvPathName::GetFileName() const {
    int at = LastSeparator();
    return at < 0 ? mPath : mPath.Mid(static_cast<size_t>(at) + 1);
}

qvCString qvPathName::GetExtension() const {
    qvCString name = GetFileName();
    int dot = name.FindLast('.');
    // Index 0 is refused as well: ".profile" has no extension, while "a.tar.gz" gives "gz".
    return dot <= 0 ? qvCString() : name.Mid(static_cast<size_t>(dot) + 1);
}
