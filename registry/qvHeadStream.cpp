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

bool qvHeadStream::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    uint8* out = static_cast<uint8*>(aBuffer);
    uint32 served = 0;
    if (aOffset < mHead.size()) {
        served = static_cast<uint32>(std::min<qvuint64>(aCount, mHead.size() - aOffset));
        std::memcpy(out, mHead.data() + aOffset, served);
    }
    *aRead = served;
    if (served == aCount) return true;
    if (mfWholeFile && aOffset + served >= mHead.size()) return true;
    uint32 rest = aCount - served;
    bool ok = mStream.ReadFrom(aOffset + served, &rest, out + served);
    *aRead = served + rest;
    return ok;
}
