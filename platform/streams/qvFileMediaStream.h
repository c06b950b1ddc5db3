// A media stream over a local file (POSIX, 64-bit offsets on every build).
#pragma once

#include "platform/framework/qvMediaParserStream.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvFileMediaStream : public qvMediaParserStream {
  public:
    qvFileMediaStream() = default;
    ~qvFileMediaStream() override;
    qvFileMediaStream(const qvFileMediaStream&) = delete;
    qvFileMediaStream& operator=(const qvFileMediaStream&) = delete;

    // False with the system's error number when the path cannot be opened as a
    // regular file (a directory gives EISDIR, a FIFO or device ENODEV).
    bool Open(const char* aPath, int* aErrno = nullptr);
    void Close();
    qvuint64 GetMediaSize() override { return mSize; }
    bool IsOpen() const { return mFd >= 0; }
    // The size seen at open time: a file still growing is read to where it was.
    qvuint64 Size() const { return mSize; }

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override;

  private:
    int mFd = -1;
    qvuint64 mSize = 0;
};
