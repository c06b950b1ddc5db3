// A qvStream over bytes in memory (not copied: they must outlive the stream).
#pragma once

#include "platform/streams/qvStream.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvMemoryStream : public qvStream {
  public:
    // aMaxChunk, when not 0, caps the bytes one read gives, as a network
    // stream delivering its data piece by piece does.
    qvMemoryStream(const void* aData, size_t aSize, const char* aLocation = "",
                   uint32 aMaxChunk = 0);

    qvuint64 GetPosition() const { return mPosition; }

  protected:
    // The read that reaches the end answers EOS with its bytes.
    qvStreamingStatus DoRead(void* aBuffer, uint32* aCount, bool afWait) override;
    // A position past the end is out of range; the position stays.
    qvStreamingStatus DoSeek(qvuint64 aPosition) override;

  private:
    const uint8* mData;
    qvuint64 mSize;
    qvuint64 mPosition = 0;
    uint32 mMaxChunk;
};
