/*
 * Serves small windows of a media file out of one larger held span, so that neighbouring requests
 * reuse bytes already read. Seek, Read and Peek work on mWindow; when it runs short, FillBuffer
 * refills it forward from a position, while FillBefore makes a window that ends at one. Both ask
 * Hold for a range: Hold decides how much to keep and read, and Span moves and reads the bytes.
 * The window points into mHeld, so both fills clear it before the contents may shift.
 */
#include "mpeg/qvMPEGStreamCache.h"

#include <algorithm>
#include <cstring>

#include "platform/log/qvLog.h"

// mLead and mCapacity are computed from mBufferSize, so it must be declared before them. A zero
// size becomes 1, so that a fill asks for at least one byte.
qvMPEGStreamCache::qvMPEGStreamCache(qvMediaParserStream& aStream, uint32 aBufferSize,
                                     uint32 aStartSize)
    : mStream(aStream),
      mMediaSize(aStream.GetMediaSize()),
      mBufferSize(aBufferSize ? aBufferSize : 1),
      mLead(std::max(aStartSize, mBufferSize)),
      mCapacity(std::max(mBufferSize * kMPEGStreamCache_HeldWindows, mLead)),
      mWholeFile(static_cast<qvuint64>(std::max(aStartSize, mBufferSize)) + mBufferSize +
                 kMPEGStreamCache_GapBytes) {}

void qvMPEGStreamCache::SetReadSize(uint32& aCount) const {
    if (aCount > AvailableSize()) aCount = AvailableSize();
}

void qvMPEGStreamCache::Clear(qvuint64 aPos) {
    mWindow = qvByteCursor(nullptr, 0, aPos);
}

bool qvMPEGStreamCache::Seek(qvuint64 aPos) {
    const qvuint64 start = mWindow.BaseOffset();
    // A position equal to the window's end counts as outside and refills; a failed refill leaves
    // an empty window based at aPos.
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
    // With a media size of 0 the end is unknown, and only a failed or short read shows it.
    const qvuint64 known = mMediaSize != 0 ? mMediaSize : kqvuint64_Max;
    if (aStart >= known) return 0;
    const qvuint64 end = aCount < known - aStart ? aStart + aCount : known;
    if (mHeldLength && aStart >= mHeldStart && end <= HeldEnd())
        return static_cast<uint32>(end - aStart);
    const bool whole = known <= mWholeFile;
    if (mHeld.empty()) mHeld.resize(static_cast<size_t>(whole ? known : mCapacity));
    const bool touching = mHeldLength && aStart <= HeldEnd() && end >= mHeldStart;
    qvuint64 first = aStart, last = end;
    if (whole) {
        first = 0, last = known;  // the whole file, in one call
    } else if (aStart == 0 && afForward) {
        last = std::min<qvuint64>(mLead, known);
    } else if (touching) {
        first = std::min(first, mHeldStart);
        last = std::max(last, HeldEnd());
        // Trims the side away from the request. With a capacity of 100, holding [0, 100) and
        // asking for [100, 130) gives [30, 130): 70 bytes are kept and 30 read. Holding [200, 300)
        // and asking for [170, 200) gives [170, 270).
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
    // A read past the request that fails (a damaged tail, say) does not cost
    // the request its bytes: they are read alone.
    const bool extended = first != aStart || last != end;
    if (!Span(first, last, touching) && extended && (aStart < mHeldStart || aStart >= HeldEnd()))
        (void)Span(aStart, end, false);
    if (aStart < mHeldStart || aStart >= HeldEnd()) return 0;
    return static_cast<uint32>(std::min(end, HeldEnd()) - aStart);
}

// Makes the span [aFirst, aLast), keeping what it holds of it when
// afTouching; false when a read fails (the span then holds what was had).
bool qvMPEGStreamCache::Span(qvuint64 aFirst, qvuint64 aLast, bool afTouching) {
    // The bytes kept: what the span holds of [aFirst, aLast).
    qvuint64 keepFirst = aFirst, keepLast = aFirst;
    if (afTouching) {
        keepFirst = std::max(aFirst, mHeldStart);
        keepLast = std::min(aLast, HeldEnd());
        if (keepLast < keepFirst) keepLast = keepFirst;
    }
    // Kept bytes move to their new place before the reads, which could otherwise overwrite them;
    // the two ranges can overlap, hence memmove.
    if (keepLast > keepFirst && keepFirst - aFirst != keepFirst - mHeldStart) {
        std::memmove(mHeld.data() + (keepFirst - aFirst), mHeld.data() + (keepFirst - mHeldStart),
                     static_cast<size_t>(keepLast - keepFirst));
    }
    if (keepLast == keepFirst) keepFirst = keepLast = aFirst;
    mHeldStart = aFirst;
    // Counts the gap before the kept bytes as held already; the failure path below takes that
    // back.
    mHeldLength = static_cast<uint32>(keepLast - aFirst);
    uint32 got = 0;
    if (keepFirst > aFirst) {
        // Before the kept bytes: all of them, or the span starts at the kept ones.
        const uint32 before = static_cast<uint32>(keepFirst - aFirst);
        if (!ReadSpan(aFirst, before, got) || got != before) {
            mHeldStart = keepFirst;
            mHeldLength = static_cast<uint32>(keepLast - keepFirst);
            if (mHeldLength) std::memmove(mHeld.data(), mHeld.data() + before, mHeldLength);
            return false;
        }
    }
    if (aLast <= keepLast) return true;
    const bool ok = ReadSpan(keepLast, static_cast<uint32>(aLast - keepLast), got);
    // A short read leaves the span ending where the bytes stop, so Hold returns fewer than asked.
    mHeldLength = static_cast<uint32>(keepLast - aFirst) + got;
    return ok;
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

// With a buffer of 100, aEnd 250 gives [150, 250) and aEnd 60 gives [0, 60). A partly read range
// is refused, since the window has to end exactly at aEnd.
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
    // A locked window that holds bytes is not replaced, so true does not promise aCount bytes;
    // Read and Peek check AvailableSize again.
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
    // Borrows the held bytes without advancing; a later fill may move or overwrite them, so the
    // cursor must be used before then.
    aOut = qvByteCursor(mWindow.Here(), count, Tell());
    return true;
}
