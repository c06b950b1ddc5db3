/*
 * Holds written bytes in a string until a write would pass kMemoryLimit, then moves them to a
 * temporary file that takes all further writes. CopyTo and Text read from whichever place is in
 * use. Both flush the file first, because pread goes past the stdio buffer. A failed write sets a
 * flag that makes CopyTo refuse until Clear resets it.
 */
#include "tools/qvprobe/ScanBuffer.h"

#include <unistd.h>

ScanBuffer::~ScanBuffer() {
    if (mSpill) std::fclose(mSpill);
}

void ScanBuffer::Write(const char* aData, size_t aSize) {
    mSize += aSize;
    if (!mSpill && mText.size() + aSize <= kMemoryLimit) {
        mText.append(aData, aSize);
        return;
    }
    if (!mSpill) {
        mSpill = std::tmpfile();
        // The text held so far goes in first, so the file keeps the order of the writes.
        if (!mSpill || std::fwrite(mText.data(), 1, mText.size(), mSpill) != mText.size())
            mfFailed = true;
        // The swap releases the allocation, which clear() may keep.
        std::string().swap(mText);
    }
    if (mSpill && std::fwrite(aData, 1, aSize, mSpill) != aSize) mfFailed = true;
}

bool ScanBuffer::CopyTo(FILE* aOut) {
    if (mfFailed) return false;
    if (!mSpill) return std::fwrite(mText.data(), 1, mText.size(), aOut) == mText.size();
    return std::fflush(mSpill) == 0 && CopyFileRange(mSpill, 0, mSize, aOut);
}

std::string ScanBuffer::Text() {
    if (!mSpill) return mText;
    std::string text;
    if (std::fflush(mSpill) != 0) return text;
    text.resize(static_cast<size_t>(mSize));
    if (::pread(::fileno(mSpill), &text[0], text.size(), 0) != static_cast<ssize_t>(text.size()))
        text.clear();
    return text;
}

void ScanBuffer::Clear() {
    mText.clear();
    if (mText.capacity() > kMemoryLimit) std::string().swap(mText);
    if (mSpill) std::fclose(mSpill);
    mSpill = nullptr;
    mSize = 0;
    mfFailed = false;
}

bool CopyFileRange(FILE* aIn, qvuint64 aOffset, qvuint64 aSize, FILE* aOut) {
    char chunk[65536];
    while (aSize > 0) {
        size_t want = aSize < sizeof chunk ? static_cast<size_t>(aSize) : sizeof chunk;
        // pread leaves the file position alone, so a spill file can still be appended to after a
        // copy.
        ssize_t got = ::pread(::fileno(aIn), chunk, want, static_cast<off_t>(aOffset));
        if (got <= 0) return false;
        if (std::fwrite(chunk, 1, static_cast<size_t>(got), aOut) != static_cast<size_t>(got))
            return false;
        aOffset += static_cast<qvuint64>(got);
        aSize -= static_cast<qvuint64>(got);
    }
    return true;
}
