// The POSIX calls shared by the file streams: opening a regular file for
// reading and positioned reads with 64-bit offsets on every build.
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

// Opens aPath for reading; 0 with the descriptor and size, else the system's
// error number (EISDIR for a directory, ENODEV for a FIFO, device or socket).
QV_EXPORT int qvPosixFile_Open(const char* aPath, int* aFd, qvuint64* aSize);
// Reads up to aCount bytes at aOffset, retrying short reads until the end of
// the file; *aRead gets the count. False on an I/O error.
QV_EXPORT bool qvPosixFile_ReadAt(int aFd, qvuint64 aOffset, uint32 aCount, void* aBuffer,
                                  uint32* aRead);
