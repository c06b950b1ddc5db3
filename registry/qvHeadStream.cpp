#include "registry/qvHeadStream.h"

#include <algorithm>
#include <cstring>

qvHeadStream::qvHeadStream(qvMediaParserStream& aStream, uint32 aHeadSize)
    : mStream(aStream), mHeadSize(aHeadSize) {
    qvuint64 size = aStream.GetMediaSize();
    uint32 want = size != 0 && size / 2 <= aHeadSize ? static_cast<uint32>(size) : aHeadSize;
    mHead.resize(want);
    uint32 got = want;
    mfHeadOk = want == 0 || aStream.ReadFrom(0, &got, mHead.data());
    mHead.resize(mfHeadOk ? got : 0);
    // A short head read, or a head that is the whole file, leaves nothing after it.
    mfWholeFile = mfHeadOk && (got < want || (size != 0 && got == size));
}

void qvHeadStream::Extend(uint32 aSize) {
    if (aSize > mHeadSize) mHeadSize = aSize;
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

void qvHeadStream::GrowFor(qvuint64 aOffset, uint32 aCount) {
    const qvuint64 end = aOffset + aCount;
    if (mGrowthLimit <= mHead.size() || mfWholeFile || aOffset > mHead.size() ||
        end <= mHead.size())
        return;
    qvuint64 grown = mGrowthLimit;
    if (mfDoubling) grown = std::min<qvuint64>(grown, std::max<qvuint64>(end, 2 * mHead.size()));
    Extend(static_cast<uint32>(grown));
}

const uint8* qvHeadStream::HeldBytes(qvuint64 aOffset, uint32* aCount) {
    if (!aCount) return nullptr;
    GrowFor(aOffset, *aCount);
    if (aOffset > mHead.size()) return nullptr;
    const size_t held = mHead.size() - static_cast<size_t>(aOffset);
    if (held < *aCount && !mfWholeFile) return nullptr;
    if (held < *aCount) *aCount = static_cast<uint32>(held);
    return mHead.data() + aOffset;
}

// A request inside the head is served from memory; one that runs past it
// takes the head's part from memory and the rest in one read call, so no byte
// of the head is read twice and the call count is that of the request alone.
// Where the head would grow at once to its limit, a request longer than the
// head does not grow it: its parser sized it (the frames a tag counts) and
// copies it into a buffer of its own, so the limit's bytes would be read for
// nothing and the request's held twice. Growth in doublings goes on for it,
// so that the reads which follow a long tag still come from the head.
bool qvHeadStream::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    uint8* out = static_cast<uint8*>(aBuffer);
    if (aCount <= mHead.size() || mfDoubling) GrowFor(aOffset, aCount);
    uint32 served = 0;
    if (aOffset < mHead.size()) {
        served = static_cast<uint32>(std::min<qvuint64>(aCount, mHead.size() - aOffset));
        std::memcpy(out, mHead.data() + aOffset, served);
    }
    *aRead = served;
    if (served == aCount || mfWholeFile) return true;
    uint32 rest = aCount - served;
    bool ok = mStream.ReadFrom(aOffset + served, &rest, out + served);
    *aRead = served + rest;
    return ok;
}
