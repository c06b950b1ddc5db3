/*
 * Builds sequential, absolute and from-the-end reads on a subclass's single ReadAt. Reads pass
 * through CountedRead, which updates the counters but leaves mPosition to its callers. Forms
 * taking the count by value succeed only in full; forms taking a pointer accept a short read and
 * report its length.
 */
#include "platform/framework/qvMediaParserStream.h"

#include "platform/framework/qvFrameworkNames.h"
#include "platform/framework/qvMediaInfo.h"

bool qvMediaParserStream::CountedRead(qvuint64 aOffset, uint32 aCount, void* aBuffer,
                                      uint32* aRead) {
    *aRead = 0;
    // An empty read succeeds even with a null buffer and is not counted.
    if (aCount == 0) return true;
    if (!aBuffer) return false;
    ++mReadCount;
    bool ok = ReadAt(aOffset, aCount, aBuffer, aRead);
    // Keeps an excessive count from ReadAt from moving the position beyond the request.
    if (*aRead > aCount) *aRead = aCount;
    mBytesRead += *aRead;
    return ok;
}

bool qvMediaParserStream::Read(uint32 aCount, void* aBuffer) {
    uint32 got = 0;
    // After a short read the position stays, though the bytes that arrived remain in mBytesRead.
    if (!CountedRead(mPosition, aCount, aBuffer, &got) || got != aCount) return false;
    mPosition += got;
    return true;
}

bool qvMediaParserStream::Read(uint32* aCount, void* aBuffer) {
    if (!aCount) return false;
    uint32 got = 0;
    bool ok = CountedRead(mPosition, *aCount, aBuffer, &got);
    mPosition += got;
    *aCount = got;
    return ok;
}

bool qvMediaParserStream::ReadFrom(qvuint64 aOffset, uint32 aCount, void* aBuffer) {
    uint32 got = 0;
    if (!CountedRead(aOffset, aCount, aBuffer, &got) || got != aCount) return false;
    mPosition = aOffset + got;
    return true;
}

bool qvMediaParserStream::ReadFrom(qvuint64 aOffset, uint32* aCount, void* aBuffer) {
    if (!aCount) return false;
    uint32 got = 0;
    bool ok = CountedRead(aOffset, *aCount, aBuffer, &got);
    // Moves even on failure: an error at offset 100 with no bytes leaves the position at 100.
    mPosition = aOffset + got;
    *aCount = got;
    return ok;
}

bool qvMediaParserStream::ReadFromEnd(uint32 aCount, char* aBuffer) {
    qvuint64 size = GetMediaSize();
    // Also keeps the unsigned subtraction below from wrapping.
    if (size == 0 || aCount > size) return false;
    return ReadFrom(size - aCount, aCount, aBuffer);
}

bool qvMediaParserStream::Seek(qvuint64 aOffset, int aOrigin, bool afExact) {
    (void)afExact;
    qvuint64 target;
    if (aOrigin == SeekFromStart) {
        target = aOffset;
    } else if (aOrigin == SeekFromCurrent) {
        // Compared by subtraction because the sum itself could wrap.
        if (aOffset > kqvuint64_Max - mPosition) return false;
        target = mPosition + aOffset;
    } else {
        return false;
    }
    qvuint64 size = GetMediaSize();
    // A target equal to the size is allowed; with an unknown size there is no upper check.
    if (size != 0 && target > size) return false;
    ++mSeekCount;
    mPosition = target;
    return true;
}

const uint8* qvMediaParserStream::HeldBytes(qvuint64 aOffset, uint32* aCount) {
    (void)aOffset;
    (void)aCount;
    return nullptr;
}

void qvMediaParserStream::CompleteMediaInfo(qvMediaInfo* aInfo) {
    qvuint64 size = GetMediaSize();
    if (aInfo && size != 0) aInfo->Set(kqvInfo_FileSize, size);
}
