// The generic byte stream that playlists are read from: a file, bytes in
// memory or a download in progress. Subclasses give one read and one seek;
// this class counts the bytes read, the read calls and the seeks.
#pragma once

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

enum qvStreamingStatus {
    qvStreamingStatus_NoError = 0,
    qvStreamingStatus_EOS = 1,
    qvStreamingStatus_Downloading = 2,
    qvStreamingStatus_InvalidParam = 3,
    qvStreamingStatus_InvalidState = 4,
    qvStreamingStatus_InvalidSize = 5,
    qvStreamingStatus_OutOfInternalBuffer = 6,
    qvStreamingStatus_Interrupted = 7,
    qvStreamingStatus_ReadError = 8,
    qvStreamingStatus_WriteError = 9,
    qvStreamingStatus_NotSupported = 10,
    qvStreamingStatus_OutOfRange = 11,
};

class QV_EXPORT qvStream {
  public:
    virtual ~qvStream() = default;

    // Up to *aCount bytes at the current position; *aCount gives what was read.
    // EOS may come with the last bytes or alone. afWait asks a stream still being
    // downloaded to wait for data rather than answer Downloading.
    qvStreamingStatus Read(void* aBuffer, uint32* aCount, bool afWait);
    qvStreamingStatus Seek(qvuint64 aPosition);
    // The path or URL the stream was opened from; empty when it has none.
    virtual qvCString GetLocation() const { return mLocation; }

    qvuint64 GetBytesRead() const { return mBytesRead; }
    qvuint64 GetReadCount() const { return mReadCount; }
    qvuint64 GetSeekCount() const { return mSeekCount; }
    void ResetCounters() { mBytesRead = mReadCount = mSeekCount = 0; }

  protected:
    virtual qvStreamingStatus DoRead(void* aBuffer, uint32* aCount, bool afWait) = 0;
    virtual qvStreamingStatus DoSeek(qvuint64 aPosition) = 0;

    qvCString mLocation;

  private:
    qvuint64 mBytesRead = 0;
    qvuint64 mReadCount = 0;
    qvuint64 mSeekCount = 0;
};
