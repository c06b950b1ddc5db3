// Random-access input over one file, as the parsers see it. Subclasses give
// one positioned read; this class keeps the position and counts the bytes
// read, the read calls and the seeks.
#pragma once

#include "platform/util/qvCString.h"
#include "platform/util/qvExport.h"

class qvMediaInfo;

class QV_EXPORT qvMediaParserStream {
  public:
    enum { SeekFromStart = 0, SeekFromCurrent = 1 };

    virtual ~qvMediaParserStream() = default;

    // All aCount bytes at the current position, or false (position unchanged).
    virtual bool Read(uint32 aCount, void* aBuffer);
    // Up to *aCount bytes; *aCount gives what was read, 0 at the end of data.
    virtual bool Read(uint32* aCount, void* aBuffer);
    virtual bool ReadFrom(qvuint64 aOffset, uint32 aCount, void* aBuffer);
    virtual bool ReadFrom(qvuint64 aOffset, uint32* aCount, void* aBuffer);
    // The last aCount bytes of the stream; false when the size is unknown or smaller.
    virtual bool ReadFromEnd(uint32 aCount, char* aBuffer);
    // A seek past a known media size fails. afExact is accepted for the EXIF walk
    // and has no effect on these streams.
    virtual bool Seek(qvuint64 aOffset, int aOrigin, bool afExact = false);
    virtual qvuint64 Tell() { return mPosition; }
    // 0 when the size is not known.
    virtual qvuint64 GetMediaSize() = 0;
    virtual qvCString GetFullPath() { return mPath; }
    // Adds what the stream knows of the file to a new record ("fs").
    virtual void CompleteMediaInfo(qvMediaInfo* aInfo);
    // The bytes [aOffset, aOffset + *aCount) when the stream holds them in
    // memory already, or takes them in as it would for a read of them, for
    // a caller that only looks at them; *aCount is cut where the data ends.
    // NULL when it does not: the caller reads them. They stay valid until
    // the next call on the stream.
    virtual const uint8* HeldBytes(qvuint64 aOffset, uint32* aCount);

    qvuint64 GetBytesRead() const { return mBytesRead; }
    qvuint64 GetReadCount() const { return mReadCount; }
    qvuint64 GetSeekCount() const { return mSeekCount; }
    void ResetCounters() { mBytesRead = mReadCount = mSeekCount = 0; }
    // Seeks made on a stream layered over this one.
    void CountSeeks(qvuint64 aCount) { mSeekCount += aCount; }

  protected:
    // Reads up to aCount bytes at aOffset into aBuffer; *aRead gets the count.
    // False on an I/O error.
    virtual bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) = 0;

    qvCString mPath;

  private:
    bool CountedRead(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead);

    qvuint64 mPosition = 0;
    qvuint64 mBytesRead = 0;
    qvuint64 mReadCount = 0;
    qvuint64 mSeekCount = 0;
};
