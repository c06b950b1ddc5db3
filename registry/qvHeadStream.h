// The stream a parser sees when the registry runs it: the file's first block,
// read once for every probe, is served from memory; every other read goes to
// the file's own stream, which keeps the count of what was really read.
#pragma once

#include <vector>

#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaParserStream.h"

class qvHeadStream : public qvMediaParserStream {
  public:
    // Reads up to aHeadSize bytes from the start of aStream (one read call);
    // a file of at most twice that is read whole by that call, since a
    // parser that takes it reads the rest anyway.
    qvHeadStream(qvMediaParserStream& aStream, uint32 aHeadSize);

    // The head block (at most the head size, or what Extend asked for), over
    // the bytes that could be read.
    qvByteCursor Head() const {
        return qvByteCursor(mHead.data(), mHead.size() < mHeadSize ? mHead.size() : mHeadSize, 0);
    }
    // Reads on to aSize bytes from the start in one more read call (nothing
    // when the head already holds the whole file).
    void Extend(uint32 aSize);
    bool HeadReadOk() const { return mfHeadOk; }
    // How a read that runs past the head (and starts inside it) is served
    // from now on: from the file, as asked (aLimit 0); or by growing the head
    // first, to aLimit at once or (afDoubling) to twice its size or the
    // request's end, whichever is larger, never past aLimit. Parsers that
    // search the same first bytes one after another then read them once.
    // Growing at once, a read longer than the head is served as asked.
    void SetGrowth(uint32 aLimit, bool afDoubling) {
        mGrowthLimit = aLimit;
        mfDoubling = afDoubling;
    }

    qvuint64 GetMediaSize() override { return mStream.GetMediaSize(); }
    qvCString GetFullPath() override { return mStream.GetFullPath(); }
    void CompleteMediaInfo(qvMediaInfo* aInfo) override { mStream.CompleteMediaInfo(aInfo); }
    // The head's own bytes, grown as a read of them would grow it.
    const uint8* HeldBytes(qvuint64 aOffset, uint32* aCount) override;

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override;

  private:
    // Grows the head as SetGrowth says for a request of aCount bytes at
    // aOffset that starts inside it and runs past it.
    void GrowFor(qvuint64 aOffset, uint32 aCount);

    qvMediaParserStream& mStream;
    std::vector<uint8> mHead;
    bool mfHeadOk = false;
    bool mfWholeFile = false;
    size_t mHeadSize = 0;
    uint32 mGrowthLimit = 0;
    bool mfDoubling = false;
};
