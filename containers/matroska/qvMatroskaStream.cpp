/*
 * Lets the Matroska reader, which expects a table of C callbacks, read from a qvMediaParserStream.
 * The reader calls a static qvInput function with the table's address, GetStream turns that
 * address back into the object, and the member function of the same task does the work. Read and
 * Scan leave their outcome in mResult, from which GetLastError takes its text.
 */
#include "containers/matroska/qvMatroskaStream.h"

#include "platform/log/qvLog.h"
#include "platform/util/qvMemory.h"

namespace {

constexpr uint32 kCacheSize = 8192;
constexpr uint32 kScanBlock = 256;

}  // namespace

const char* const qvMatroskaStream::mErrorMsg[RESULT_MAX] = {
    "OK", "Invalid argurment", "Read error", "Seek error", "Signature not found",
};

qvMatroskaStream::qvMatroskaStream(qvMediaParserStream& aStream)
    : mBase(), mMediaStream(aStream), mResult(RESULT_OK) {
    // GetStream relies on mBase lying at the object's own address; this catches a change of layout
    // before any callback uses it.
    QV_ASSERT(this == GetStream(&mBase));
    mBase.read = qvInputRead;
    mBase.scan = qvInputScan;
    mBase.getcachesize = qvInputGetCacheSize;
    mBase.geterror = qvInputGetLastError;
    mBase.memalloc = qvInputMalloc;
    mBase.memrealloc = qvInputRealloc;
    mBase.memfree = qvInputFree;
    mBase.progress = qvInputProgress;
    mBase.getfilesize = qvInputGetFileSize;
}

qvMatroskaStream* qvMatroskaStream::GetStream(InputStream* aStream) {
    return reinterpret_cast<qvMatroskaStream*>(aStream);
}

// Returns the number of bytes that ReadFrom reports in count, or -1 with the reason in mResult.
int32 qvMatroskaStream::Read(qvuint64 aPosition, void* aBuffer, int32 aCount) {
    mResult = RESULT_OK;
    if (aCount < 0) {
        qvLog_Assert("count >=0", __FILE__, __LINE__);
        mResult = RESULT_INVAL;
        return -1;
    }
    uint32 count = static_cast<uint32>(aCount);
    if (!mMediaStream.ReadFrom(aPosition, &count, aBuffer)) {
        mResult = RESULT_READ_ERROR;
        return -1;
    }
    return static_cast<int32>(count);
}

// Searches forward from aStart for a four-byte signature and returns the position of its first
// byte, or -1. The window takes in one byte at a time from the right, so the signature compares as
// a big-endian number. It is kept between blocks, and a signature split across two of them is
// still found.
qvint64 qvMatroskaStream::Scan(qvuint64 aStart, uint32 aSignature) {
    mResult = RESULT_OK;
    if (!mMediaStream.Seek(aStart, qvMediaParserStream::SeekFromStart)) {
        mResult = RESULT_SEEK_ERROR;
        return -1;
    }
    uint8 block[kScanBlock];
    uint32 window = 0;
    for (;;) {
        uint32 count = sizeof block;
        if (!mMediaStream.Read(&count, block)) {
            mResult = RESULT_READ_ERROR;
            return -1;
        }
        for (uint32 i = 0; i < count; ++i) {
            window = (window << 8) | block[i];
            if (window == aSignature) {
                // Position of the signature's last byte. If it fills bytes 0 to 3 of a first full
                // block, Tell() is 256, i is 3, the position is 256 - 256 + 3 = 3, and 0 is
                // returned.
                qvuint64 position = mMediaStream.Tell() - count + i;
                // The window holds four bytes only once four have been read.
                if (position >= aStart + 3) return static_cast<qvint64>(position - 3);
            }
        }
        // A block that is not full marks the end of the stream.
        if (count < sizeof block) break;
    }
    mResult = RESULT_NOT_FOUND;
    return -1;
}

uint32 qvMatroskaStream::GetCacheSize() {
    return kCacheSize;
}

const char* qvMatroskaStream::GetLastError() {
    return mResult < RESULT_MAX ? mErrorMsg[mResult] : "Invalid Error";
}

int32 qvMatroskaStream::Progress(qvuint64, qvuint64) {
    return 1;
}

// Unknown (-1) on purpose, whatever the stream knows: the reader then walks
// the segment by its own sizes and never trusts the file's end for them.
qvint64 qvMatroskaStream::GetFileSize() {
    (void)mMediaStream.GetMediaSize();
    return -1;
}

int qvMatroskaStream::qvInputRead(InputStream* aStream, qvuint64 aPosition, void* aBuffer,
                                  int aCount) {
    return GetStream(aStream)->Read(aPosition, aBuffer, aCount);
}

qvint64 qvMatroskaStream::qvInputScan(InputStream* aStream, qvuint64 aStart, uint32 aSignature) {
    return GetStream(aStream)->Scan(aStart, aSignature);
}

uint32 qvMatroskaStream::qvInputGetCacheSize(InputStream* aStream) {
    return GetStream(aStream)->GetCacheSize();
}

const char* qvMatroskaStream::qvInputGetLastError(InputStream* aStream) {
    return GetStream(aStream)->GetLastError();
}

// The three memory callbacks belong together: what qvMalloc or qvRealloc hands out has to go back
// through qvFree.
void* qvMatroskaStream::qvInputMalloc(InputStream*, size_t aSize) {
    return qvMalloc(aSize);
}

void* qvMatroskaStream::qvInputRealloc(InputStream*, void* aMemory, size_t aSize) {
    return qvRealloc(aMemory, aSize);
}

void qvMatroskaStream::qvInputFree(InputStream*, void* aMemory) {
    qvFree(aMemory);
}

int qvMatroskaStream::qvInputProgress(InputStream* aStream, qvuint64 aCurrent, qvuint64 aMaximum) {
    return GetStream(aStream)->Progress(aCurrent, aMaximum);
}

qvint64 qvMatroskaStream::qvInputGetFileSize(InputStream* aStream) {
    return GetStream(aStream)->GetFileSize();
}
