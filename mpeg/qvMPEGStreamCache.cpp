/*
 * Keeps one window of the stream with a cursor in it, from which the multiplex parsers take their
 * bytes. Read goes through GetCachedData, which calls FillBuffer when the window is short.
 * FillBuffer and FillBefore both begin with Clear, so a failed fetch leaves an empty window at the
 * new position.
 */
#include "mpeg/qvMPEGStreamCache.h"

#include "platform/log/qvLog.h"

qvMPEGStreamCache::qvMPEGStreamCache(qvMediaParserStream& aStream, uint32 aBufferSize)
    : mStream(aStream),
      mBlock(mStream, aBufferSize ? aBufferSize : 1),
      mMediaSize(aStream.GetMediaSize()),
      mBufferSize(mBlock.BlockSize()) {}

void qvMPEGStreamCache::SetReadSize(uint32& aCount) const {
    if (aCount > AvailableSize()) aCount = AvailableSize();
}

void qvMPEGStreamCache::Clear(qvuint64 aPos) {
    mStartOffset = aPos;
    mCurOffset = 0;
    mSize = 0;
    mBuffer = nullptr;
}

bool qvMPEGStreamCache::Seek(qvuint64 aPos) {
    // The first test keeps the unsigned subtraction from wrapping. The position just past the last
    // byte counts as outside and reloads.
    if (aPos >= mStartOffset && aPos - mStartOffset < mSize) {
        mCurOffset = static_cast<uint32>(aPos - mStartOffset);
        return true;
    }
    return FillBuffer(aPos);
}

bool qvMPEGStreamCache::FillBuffer(qvuint64 aPos) {
    Clear(aPos);
    // At the known end of the file the window is empty, which is no failure.
    if (mMediaSize != 0 && aPos == mMediaSize) return true;
    qvByteCursor bytes;
    if (!mBlock.FetchSome(aPos, mBufferSize, bytes)) return false;
    mBuffer = bytes.Data();
    mSize = bytes.Size();
    return true;
}

bool qvMPEGStreamCache::FillBefore(qvuint64 aEnd) {
    // With a 4096-byte buffer, aEnd 10000 gives start 5904 and count 4096; aEnd 1000 gives 0 and
    // 1000.
    qvuint64 start = aEnd > mBufferSize ? aEnd - mBufferSize : 0;
    Clear(start);
    uint32 count = static_cast<uint32>(aEnd - start);
    if (count == 0) return true;
    qvByteCursor bytes;
    if (!mBlock.FetchBefore(aEnd, count, bytes)) return false;
    mBuffer = bytes.Data();
    mSize = bytes.Size();
    return true;
}

bool qvMPEGStreamCache::GetCachedData(uint32 aCount) {
    if (AvailableSize() >= aCount) return true;
    // A locked window that holds bytes reports success even when short, so Read compares the sizes
    // again; an empty one is still filled.
    if (mfLocked && mSize != 0) return true;
    if (!FillBuffer(Tell())) return false;
    QV_ASSERT(mCurOffset == 0);
    return true;
}

const uint8* qvMPEGStreamCache::Read(uint32 aCount) {
    if (!GetCachedData(aCount)) return nullptr;
    if (AvailableSize() < aCount) {
        QV_LOG_WARNING(
            "MPEGBaseParser: not able to get full data (%u instead of %u); end of stream probably "
            "reached\n",
            AvailableSize(), aCount);
        return nullptr;
    }
    const uint8* data = mBuffer + mCurOffset;
    mCurOffset += aCount;
    return data;
}
