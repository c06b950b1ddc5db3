// A qvStream over a local file (POSIX, 64-bit offsets on every build): a
// position over the media stream's positioned reads.
#pragma once

#include "platform/streams/qvFileMediaStream.h"
#include "platform/streams/qvStream.h"
#include "platform/util/qvExport.h"

class QV_EXPORT qvFileStream : public qvStream {
  public:
    qvFileStream() = default;
    ~qvFileStream() override;
    qvFileStream(const qvFileStream&) = delete;
    qvFileStream& operator=(const qvFileStream&) = delete;

    // False with the system's error number when the path cannot be opened as a
    // regular file (a directory gives EISDIR, a FIFO or device ENODEV).
    bool Open(const char* aPath, int* aErrno = nullptr);
    void Close();
    qvuint64 GetSize() const { return mFile.Size(); }

  protected:
    // The read that reaches the end answers EOS with its bytes; an I/O error
    // answers ReadError.
    qvStreamingStatus DoRead(void* aBuffer, uint32* aCount, bool afWait) override;
    qvStreamingStatus DoSeek(qvuint64 aPosition) override;

  private:
    qvFileMediaStream mFile;
    qvuint64 mPosition = 0;
};
