#include "registry/qvHeadStream.h"

#include <algorithm>
#include <cstring>

qvHeadStream::qvHeadStream(qvMediaParserStream& aStream, uint32 aHeadSize) : mStream(aStream) {
    qvuint64 size = aStream.GetMediaSize();
    uint32 want = size != 0 && size < aHeadSize ? static_cast<uint32>(size) : aHeadSize;
    mHead.resize(want);
    uint32 got = want;
    mfHeadOk = want == 0 || aStream.ReadFrom(0, &got, mHead.data());
    mHead.resize(mfHeadOk ? got : 0);
    // A short head read, or a head that is the whole file, leaves nothing after it.
    mfWholeFile = mfHeadOk && (got < want || (size != 0 && got == size));
}

void qvHeadStream::Extend(uint32 aSize) {
    if (mfWholeFile || !mfHeadOk || aSize <= mHead.size()) return;
    qvuint64 size = mStream.GetMediaSize();
    uint32 want = size != 0 && size < aSize ? static_cast<uint32>(size) : aSize;
    const size_t had = mHead.size();
    if (want <= had) return;
    mHead.resize(want);
    uint32 got = want - static_cast<uint32>(had);
    if (!mStream.ReadFrom(had, &got, mHead.data() + had)) got = 0;
    mHead.resize(had + got);
    mfWholeFile = had + got < want || (size != 0 && had + got == size);
}

// A request inside the head is served from memory; one that runs past it goes
// to the file whole, in one read call, rather than as a copy and a second
// read (a round trip costs more than the head's bytes read again).
bool qvHeadStream::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    if (aOffset < mHead.size() && aCount <= mHead.size() - aOffset) {
        std::memcpy(aBuffer, mHead.data() + aOffset, aCount);
        *aRead = aCount;
        return true;
    }
    if (mfWholeFile && aOffset >= mHead.size()) {
        *aRead = 0;
        return true;
    }
    if (mfWholeFile) {
        uint32 served = static_cast<uint32>(mHead.size() - aOffset);
        std::memcpy(aBuffer, mHead.data() + aOffset, served);
        *aRead = served;
        return true;
    }
    uint32 count = aCount;
    bool ok = mStream.ReadFrom(aOffset, &count, aBuffer);
    *aRead = count;
    return ok;
}
