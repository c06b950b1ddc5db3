// Presents a qvMediaParserStream to the Matroska reader as its InputStream
// callback table.
#pragma once

#include "containers/ebml/qvMatroskaFile.h"
#include "platform/framework/qvMediaParserStream.h"

// One adapter serves one reader session: it must outlive the MatroskaFile opened on its table, and
// the media stream must outlive the adapter.
class qvMatroskaStream {
  public:
    // The values index mErrorMsg, so a new result needs a text at the same place and a higher
    // RESULT_MAX.
    enum {
        RESULT_OK = 0,
        RESULT_INVAL = 1,
        RESULT_READ_ERROR = 2,
        RESULT_SEEK_ERROR = 3,
        RESULT_NOT_FOUND = 4,
        RESULT_MAX = 5,
    };

    explicit qvMatroskaStream(qvMediaParserStream& aStream);
    // Not copyable, since the reader may hold the address of this object's table.
    qvMatroskaStream(const qvMatroskaStream&) = delete;
    qvMatroskaStream& operator=(const qvMatroskaStream&) = delete;

    InputStream* GetInputStream() { return &mBase; }
    // Valid only for a table that is the mBase of a qvMatroskaStream; it casts without checking.
    static qvMatroskaStream* GetStream(InputStream* aStream);

    int32 Read(qvuint64 aPosition, void* aBuffer, int32 aCount);
    qvint64 Scan(qvuint64 aStart, uint32 aSignature);
    uint32 GetCacheSize();
    const char* GetLastError();
    int32 Progress(qvuint64 aCurrent, qvuint64 aMaximum);
    qvint64 GetFileSize();

    uint32 GetResult() const { return mResult; }

  private:
    static int qvInputRead(InputStream* aStream, qvuint64 aPosition, void* aBuffer, int aCount);
    static qvint64 qvInputScan(InputStream* aStream, qvuint64 aStart, uint32 aSignature);
    static uint32 qvInputGetCacheSize(InputStream* aStream);
    static const char* qvInputGetLastError(InputStream* aStream);
    static void* qvInputMalloc(InputStream* aStream, size_t aSize);
    static void* qvInputRealloc(InputStream* aStream, void* aMemory, size_t aSize);
    static void qvInputFree(InputStream* aStream, void* aMemory);
    static int qvInputProgress(InputStream* aStream, qvuint64 aCurrent, qvuint64 aMaximum);
    static qvint64 qvInputGetFileSize(InputStream* aStream);

    // First member: a pointer to the table is a pointer to the adapter.
    InputStream mBase;
    // Borrowed, and its read position moves with Scan.
    qvMediaParserStream& mMediaStream;
    // Outcome of the latest Read or Scan; both reset it to RESULT_OK on entry.
    uint32 mResult;

    static const char* const mErrorMsg[RESULT_MAX];
};
