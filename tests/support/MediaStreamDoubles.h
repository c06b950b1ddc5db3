// Media streams for tests of readers: bytes in memory whose reads can be made
// to fail from some point on, as a network share that drops, and a large
// stream whose bytes are made on demand from their offset.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/framework/qvMediaParserStream.h"
#include "platform/streams/qvMemoryMediaStream.h"

class FlakyMemoryStream : public qvMemoryMediaStream {
  public:
    FlakyMemoryStream(const void* aData, size_t aSize, bool afReportSize = true)
        : qvMemoryMediaStream(aData, aSize, afReportSize) {}

    // Every read touching [aFrom, aTo) fails, giving no bytes.
    void FailBetween(qvuint64 aFrom, qvuint64 aTo) {
        mFailFrom = aFrom;
        mFailTo = aTo;
    }
    void Heal() { mFailFrom = mFailTo = 0; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        if (aOffset < mFailTo && aOffset + aCount > mFailFrom) {
            *aRead = 0;
            return false;
        }
        return qvMemoryMediaStream::ReadAt(aOffset, aCount, aBuffer, aRead);
    }

  private:
    qvuint64 mFailFrom = 0;
    qvuint64 mFailTo = 0;
};

// A memory stream whose reads fail, with what they could give, once they
// touch the bytes at mFailAt and after.
class FailingTailStream : public qvMemoryMediaStream {
  public:
    FailingTailStream(const std::vector<uint8_t>& aBytes, qvuint64 aFailAt)
        : qvMemoryMediaStream(aBytes.data(), aBytes.size()), mFailAt(aFailAt) {}

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        bool ok = qvMemoryMediaStream::ReadAt(aOffset, aCount, aBuffer, aRead);
        if (aOffset + aCount <= mFailAt) return ok;
        *aRead = aOffset >= mFailAt ? 0 : std::min<uint32>(*aRead, mFailAt - aOffset);
        return false;
    }

  private:
    qvuint64 mFailAt;
};

// aSize bytes made on demand: aFill(offset, out, count) writes the count
// bytes at offset; nothing is held in memory.
class GeneratedStream : public qvMediaParserStream {
  public:
    using Filler = std::function<void(qvuint64 aOffset, uint8* aOut, uint32 aCount)>;
    GeneratedStream(qvuint64 aSize, Filler aFill) : mSize(aSize), mFill(std::move(aFill)) {}
    qvuint64 GetMediaSize() override { return mSize; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        qvuint64 left = aOffset < mSize ? mSize - aOffset : 0;
        uint32 count = aCount < left ? aCount : static_cast<uint32>(left);
        if (count) mFill(aOffset, static_cast<uint8*>(aBuffer), count);
        *aRead = count;
        return true;
    }

  private:
    qvuint64 mSize;
    Filler mFill;
};
