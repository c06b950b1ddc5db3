/*
 * Serves reads of a stream window from one block of bytes held in memory, so that small reads
 * close together cost few stream reads. mBlock holds mLength bytes from window offset mStart, and
 * the methods share that state. Fetch, FetchSome and FetchBefore give cursors over the block
 * itself, while Read and ReadSome copy into the caller's buffer. On a miss they go through Fill,
 * which moves the block and rereads only what the old one lacks.
 */
#include "frame/qvBlockCache.h"

#include <algorithm>
#include <cstring>

qvBlockCache::qvBlockCache(const qvStreamWindow& aWindow, uint32 aBlockSize)
    : mWindow(aWindow), mBlockSize(aBlockSize ? aBlockSize : kDefaultBlockSize) {}

// Subtracts rather than adding offset and count, so a huge aCount cannot wrap. With bytes 100 to
// 149 held, 20 bytes at 140 fail because only 10 are left; zero bytes at 150 pass.
bool qvBlockCache::Holds(qvuint64 aOffset, qvuint64 aCount) const {
    return aOffset >= mStart && aOffset - mStart <= mLength &&
           aCount <= mLength - (aOffset - mStart);
}

// Points into mBlock, whose bytes the next Fill or Adopt replaces. The caller must have checked
// Holds first.
qvByteCursor qvBlockCache::Cursor(qvuint64 aOffset, uint32 aCount) const {
    return qvByteCursor(mBlock.data() + (aOffset - mStart), aCount, mWindow.Start() + aOffset);
}

// Replaces the block with bytes the caller already has, cut to the window and then to the block
// size.
void qvBlockCache::Adopt(qvuint64 aOffset, const uint8* aData, uint32 aCount) {
    if (!aData || aOffset > mWindow.Size()) return;
    aCount = static_cast<uint32>(std::min<qvuint64>(aCount, mWindow.Size() - aOffset));
    aCount = std::min(aCount, mBlockSize);
    mBlock.resize(mBlockSize);
    std::memcpy(mBlock.data(), aData, aCount);
    mStart = aOffset;
    mLength = aCount;
}

bool qvBlockCache::ReadInto(qvuint64 aOffset, uint32 aCount, uint8* aBuffer, uint32* aRead) {
    *aRead = aCount;
    if (aCount == 0) return true;
    return mWindow.ReadSomeAt(aOffset, aRead, aBuffer);
}

// aLength must not exceed mBlockSize, the size of the buffer; callers clamp it.
bool qvBlockCache::Fill(qvuint64 aStart, uint32 aLength) {
    mBlock.resize(mBlockSize);
    qvuint64 end = aStart + aLength;
    qvuint64 heldEnd = mStart + mLength;
    uint32 got = 0;
    if (mLength && mStart <= aStart && aStart < heldEnd) {
        // The new block begins inside the old one: keep the overlap, read after it.
        uint32 keep = static_cast<uint32>(std::min(heldEnd, end) - aStart);
        // With 0 to 99 held and 100 bytes wanted at 60, 40 bytes move to the front and 60 are read
        // at 100.
        std::memmove(mBlock.data(), mBlock.data() + (aStart - mStart), keep);
        uint32 read = 0;
        bool ok = ReadInto(aStart + keep, aLength - keep, mBlock.data() + keep, &read);
        mStart = aStart;
        // A failed read still leaves the kept bytes valid, which FetchSome relies on.
        mLength = keep + (ok ? read : 0);
        return ok;
    }
    if (mLength && aStart < mStart && mStart < end) {
        // The new block ends inside the old one: keep the overlap, read before it.
        uint32 keep = static_cast<uint32>(std::min(heldEnd, end) - mStart);
        uint32 before = static_cast<uint32>(mStart - aStart);
        std::memmove(mBlock.data() + before, mBlock.data(), keep);
        uint32 read = 0;
        // The new bytes go in front of the kept ones, so a short read would leave a gap; the whole
        // block is dropped instead.
        if (!ReadInto(aStart, before, mBlock.data(), &read) || read != before) {
            mLength = 0;
            return false;
        }
        mStart = aStart;
        mLength = before + keep;
        return true;
    }
    bool ok = ReadInto(aStart, aLength, mBlock.data(), &got);
    mStart = aStart;
    mLength = ok ? got : 0;
    return ok;
}

bool qvBlockCache::Fetch(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut) {
    if (aCount > mBlockSize || !mWindow.Contains(aOffset, aCount)) return false;
    if (!Holds(aOffset, aCount)) {
        uint32 length =
            static_cast<uint32>(std::min<qvuint64>(mBlockSize, mWindow.Size() - aOffset));
        // A read can succeed and still come up short, hence the second Holds.
        if (!Fill(aOffset, length) || !Holds(aOffset, aCount)) return false;
    }
    aOut = Cursor(aOffset, aCount);
    return true;
}

bool qvBlockCache::FetchSome(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut) {
    if (aOffset >= mWindow.Size()) return false;
    aCount =
        static_cast<uint32>(std::min<qvuint64>({aCount, mBlockSize, mWindow.Size() - aOffset}));
    if (!Holds(aOffset, aCount)) {
        uint32 length =
            static_cast<uint32>(std::min<qvuint64>(mBlockSize, mWindow.Size() - aOffset));
        (void)Fill(aOffset, length);  // a failed read may still leave bytes held
        if (!Holds(aOffset, 1)) return false;
        aCount = static_cast<uint32>(std::min<qvuint64>(aCount, mStart + mLength - aOffset));
    }
    aOut = Cursor(aOffset, aCount);
    return true;
}

bool qvBlockCache::Reaches(qvuint64 aOffset, qvuint64 aCount) {
    if (!mWindow.Contains(aOffset, aCount)) return false;
    // An end of kqvuint64_Max is no real bound, so only reading the last byte shows that the range
    // exists. That read may move the block.
    if (mWindow.End() != kqvuint64_Max || aCount == 0) return true;
    qvByteCursor last;
    return Fetch(aOffset + aCount - 1, 1, last);
}

bool qvBlockCache::FetchBefore(qvuint64 aEnd, uint32 aCount, qvByteCursor& aOut) {
    if (aCount > mBlockSize || aEnd < aCount || !mWindow.Contains(aEnd - aCount, aCount))
        return false;
    qvuint64 offset = aEnd - aCount;
    if (!Holds(offset, aCount)) {
        // The block is filled to end at aEnd, so further steps backward find their bytes held.
        qvuint64 start = aEnd > mBlockSize ? aEnd - mBlockSize : 0;
        if (!Fill(start, static_cast<uint32>(aEnd - start)) || !Holds(offset, aCount)) return false;
    }
    aOut = Cursor(offset, aCount);
    return true;
}

uint32 qvBlockCache::HeldFrom(qvuint64 aOffset, uint32 aCount) const {
    if (aOffset < mStart || aOffset - mStart >= mLength) return 0;
    return static_cast<uint32>(std::min<qvuint64>(aCount, mLength - (aOffset - mStart)));
}

// True means only that no read failed; fewer than aCount bytes may be held. aOffset must lie
// within the window, or the subtraction wraps.
bool qvBlockCache::Load(qvuint64 aOffset, uint32 aCount, bool& afFailed) {
    afFailed = false;
    if (Holds(aOffset, aCount)) return true;
    const uint32 length =
        static_cast<uint32>(std::min<qvuint64>(mBlockSize, mWindow.Size() - aOffset));
    afFailed = !Fill(aOffset, length);
    return !afFailed;
}

bool qvBlockCache::Read(qvuint64 aOffset, uint32 aCount, void* aBuffer) {
    if (!mWindow.Contains(aOffset, aCount)) return false;
    uint8* out = static_cast<uint8*>(aBuffer);
    if (aCount <= mBlockSize) {
        bool failed = false;
        // A failed read ahead does not fail the bytes asked for: they alone
        // are read again, as they would be without the block.
        if (!Load(aOffset, aCount, failed)) return failed && mWindow.ReadAt(aOffset, aCount, out);
        if (!Holds(aOffset, aCount)) return false;
        if (aCount) std::memcpy(out, mBlock.data() + (aOffset - mStart), aCount);
        return true;
    }
    // A request larger than the block takes its held prefix from memory and reads the rest
    // straight into the caller's buffer, leaving the block as it was.
    const uint32 held = HeldFrom(aOffset, aCount);
    if (held) std::memcpy(out, mBlock.data() + (aOffset - mStart), held);
    return mWindow.ReadAt(aOffset + held, aCount - held, out + held);
}

// At or past the window's end this succeeds with *aCount set to 0, where FetchSome returns false.
bool qvBlockCache::ReadSome(qvuint64 aOffset, uint32* aCount, void* aBuffer) {
    if (!aCount) return false;
    uint8* out = static_cast<uint8*>(aBuffer);
    const uint32 want =
        aOffset < mWindow.Size()
            ? static_cast<uint32>(std::min<qvuint64>(*aCount, mWindow.Size() - aOffset))
            : 0;
    if (want <= mBlockSize) {
        bool failed = false;
        if (want != 0 && !Load(aOffset, want, failed)) {
            *aCount = want;
            return mWindow.ReadSomeAt(aOffset, aCount, out);
        }
        *aCount = HeldFrom(aOffset, want);
        if (*aCount) std::memcpy(out, mBlock.data() + (aOffset - mStart), *aCount);
        return true;
    }
    const uint32 held = HeldFrom(aOffset, want);
    if (held) std::memcpy(out, mBlock.data() + (aOffset - mStart), held);
    uint32 rest = want - held;
    const bool ok = mWindow.ReadSomeAt(aOffset + held, &rest, out + held);
    *aCount = held + (ok ? rest : 0);
    // On failure *aCount still tells how many held bytes were copied.
    return ok;
}
