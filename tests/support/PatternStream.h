// A media stream of any size, up to many gigabytes, that holds nothing in
// memory but a head and a repeating unit: the bytes are the head, then the
// unit over and over to the end. Crafted inputs of millions of tiny
// structures are made with it at test time.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/framework/qvMediaParserStream.h"

class PatternStream : public qvMediaParserStream {
  public:
    PatternStream(std::vector<uint8_t> aHead, std::vector<uint8_t> aUnit, qvuint64 aSize)
        : mHead(std::move(aHead)), mUnit(std::move(aUnit)), mSize(aSize) {
        if (mUnit.empty()) mUnit.push_back(0);
    }
    qvuint64 GetMediaSize() override { return mSize; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        uint8_t* out = static_cast<uint8_t*>(aBuffer);
        qvuint64 end = aOffset >= mSize ? aOffset : std::min<qvuint64>(mSize, aOffset + aCount);
        for (qvuint64 at = aOffset; at < end; ++at) {
            if (at < mHead.size()) {
                *out++ = mHead[static_cast<size_t>(at)];
            } else {
                *out++ = mUnit[static_cast<size_t>((at - mHead.size()) % mUnit.size())];
            }
        }
        *aRead = static_cast<uint32>(end - aOffset);
        return true;
    }

  private:
    std::vector<uint8_t> mHead;
    std::vector<uint8_t> mUnit;
    qvuint64 mSize;
};
