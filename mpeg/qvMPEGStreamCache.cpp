#include "mpeg/qvMPEGStreamCache.h"

#include <algorithm>
#include <cstring>

#include "platform/log/qvLog.h"

qvMPEGStreamCache::qvMPEGStreamCache(qvMediaParserStream& aStream, uint32 aBufferSize)
    : mStream(aStream),
      mMediaSize(aStream.GetMediaSize()),
      mBufferSize(aBufferSize ? aBufferSize : 1),
      mCapacity(mBufferSize * kMPEGStreamCache_HeldWindows) {}

void qvMPEGStreamCache::SetReadSize(uint32& aCount) const {
    if (aCount > AvailableSize()) aCount = AvailableSize();
}

void qvMPEGStreamCache::Clear(qvuint64 aPos) {
    mWindow = qvByteCursor(nullptr, 0, aPos);
}

bool qvMPEGStreamCache::Seek(qvuint64 aPos) {
    const qvuint64 start = mWindow.BaseOffset();
    if (aPos >= start && aPos - start < mWindow.Size())
        return mWindow.SeekTo(static_cast<size_t>(aPos - start));
    return FillBuffer(aPos);
}

bool qvMPEGStreamCache::ReadSpan(qvuint64 aOffset, uint32 aCount, uint32& aRead) {
    aRead = aCount;
    if (aCount == 0) return true;
    uint8* into = mHeld.data() + (aOffset - mHeldStart);
    if (mStream.ReadSomeAt(aOffset, &aRead, into)) return true;
    aRead = 0;
    return false;
}

uint32 qvMPEGStreamCache::Hold(qvuint64 aStart, uint32 aCount, bool afForward) {
    const qvuint64 known = mMediaSize != 0 ? mMediaSize : kqvuint64_Max;
    if (aStart >= known) return 0;
    qvuint64 end = std::min<qvuint64>(aStart + aCount, known);
    if (mHeldLength && aStart >= mHeldStart && end <= HeldEnd())
        return static_cast<uint32>(end - aStart);
    if (mHeld.empty()) mHeld.resize(static_cast<size_t>(std::min<qvuint64>(mCapacity, known)));
    const bool touching = mHeldLength && aStart <= HeldEnd() && end >= mHeldStart;
    qvuint64 first = aStart, last = end;
    if (known <= mCapacity) {
        first = 0, last = known;  // the whole file, in one call
    } else if (aStart == 0 && afForward) {
        last = std::min<qvuint64>(end + kMPEGStreamCache_LeadSlack, known);
    } else if (touching) {
        first = std::min(first, mHeldStart);
        last = std::max(last, HeldEnd());
        if (last - first > mCapacity) {
            if (aStart >= mHeldStart) {
                first = last - mCapacity;
                if (first > aStart) first = aStart, last = aStart + mCapacity;
            } else {
                last = first + mCapacity;
                if (last < end) last = end, first = end - mCapacity;
            }
        }
    }
    // The bytes kept: what the span holds of [first, last).
    qvuint64 keepFirst = first, keepLast = first;
    if (touching) {
        keepFirst = std::max(first, mHeldStart);
        keepLast = std::min(last, HeldEnd());
        if (keepLast < keepFirst) keepLast = keepFirst;
    }
    if (keepLast > keepFirst && keepFirst - first != keepFirst - mHeldStart) {
        std::memmove(mHeld.data() + (keepFirst - first), mHeld.data() + (keepFirst - mHeldStart),
                     static_cast<size_t>(keepLast - keepFirst));
    }
    if (keepLast == keepFirst) keepFirst = keepLast = first;
    mHeldStart = first;
    mHeldLength = static_cast<uint32>(keepLast - first);
    uint32 got = 0;
    if (keepFirst > first) {
        // Before the kept bytes: all of them, or the span starts at the kept ones.
        const uint32 before = static_cast<uint32>(keepFirst - first);
        if (!ReadSpan(first, before, got) || got != before) {
            mHeldStart = keepFirst;
            mHeldLength = static_cast<uint32>(keepLast - keepFirst);
            if (mHeldLength) std::memmove(mHeld.data(), mHeld.data() + before, mHeldLength);
            return 0;
        }
    }
    if (last > keepLast) {
        (void)ReadSpan(keepLast, static_cast<uint32>(last - keepLast), got);
        mHeldLength = static_cast<uint32>(keepLast - first) + got;
    }
    if (aStart < mHeldStart || aStart >= HeldEnd()) return 0;
    return static_cast<uint32>(std::min(end, HeldEnd()) - aStart);
}

bool qvMPEGStreamCache::FillBuffer(qvuint64 aPos) {
    Clear(aPos);
    // At the known end of the file the window is empty, which is no failure.
    if (mMediaSize != 0 && aPos == mMediaSize) return true;
    const uint32 held = Hold(aPos, mBufferSize, true);
    if (held == 0) return false;
    mWindow = qvByteCursor(mHeld.data() + (aPos - mHeldStart), held, aPos);
    return true;
}

bool qvMPEGStreamCache::FillBefore(qvuint64 aEnd) {
    const qvuint64 start = aEnd > mBufferSize ? aEnd - mBufferSize : 0;
    Clear(start);
    const uint32 count = static_cast<uint32>(aEnd - start);
    if (count == 0) return true;
    if (mMediaSize != 0 && aEnd > mMediaSize) return false;
    if (Hold(start, count, false) != count) return false;
    mWindow = qvByteCursor(mHeld.data() + (start - mHeldStart), count, start);
    return true;
}

bool qvMPEGStreamCache::GetCachedData(uint32 aCount) {
    if (AvailableSize() >= aCount) return true;
    if (mfLocked && mWindow.Size() != 0) return true;
    if (!FillBuffer(Tell())) return false;
    QV_ASSERT(mWindow.Position() == 0);
    return true;
}

bool qvMPEGStreamCache::Read(uint32 aCount, qvByteCursor& aOut) {
    if (!GetCachedData(aCount)) return false;
    if (AvailableSize() < aCount) {
        QV_LOG_WARNING(
            "MPEGBaseParser: not able to get full data (%u instead of %u); end of stream probably "
            "reached\n",
            AvailableSize(), aCount);
        return false;
    }
    return mWindow.Sub(aCount, aOut);
}

bool qvMPEGStreamCache::Peek(uint32 aCount, qvByteCursor& aOut) {
    if (!GetCachedData(aCount)) return false;
    const uint32 count = std::min(aCount, AvailableSize());
    if (count == 0) return false;
    aOut = qvByteCursor(mWindow.Here(), count, Tell());
    return true;
}
