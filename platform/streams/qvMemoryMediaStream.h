// A media stream over bytes in memory (not copied: they must outlive the stream).
#pragma once

#include "platform/framework/qvMediaParserStream.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvMemoryMediaStream : public qvMediaParserStream {
  public:
    // afReportSize false makes GetMediaSize() answer 0, as a stream of unknown size does.
    qvMemoryMediaStream(const void* aData, size_t aSize, bool afReportSize = true,
                        const char* aPath = "");
    qvuint64 GetMediaSize() override { return mfReportSize ? mSize : 0; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override;

  private:
    const uint8* mData;
    qvuint64 mSize;
    bool mfReportSize;
};
