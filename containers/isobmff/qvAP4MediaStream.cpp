/*
 * Lets the box reader use the framework's media stream, turning its boolean and count results into
 * AP4 codes. Reads and seeks move the position of that one shared stream.
 */
#include "containers/isobmff/qvAP4MediaStream.h"

void qvAP4MediaStream::Release() {
    if (mReferenceCount == 0 || --mReferenceCount == 0) delete this;
}

AP4_Result qvAP4MediaStream::ReadPartial(void* aBuffer, uint32 aWanted, uint32& aRead) {
    aRead = 0;
    uint32 count = aWanted;
    if (!mMediaStream.Read(&count, aBuffer)) return AP4_ERROR_READ_FAILED;
    // No bytes for a non-empty request means the end of the stream. A short read still succeeds,
    // so callers must check aRead.
    if (count == 0 && aWanted != 0) return AP4_ERROR_EOS;
    aRead = count;
    return AP4_SUCCESS;
}

AP4_Result qvAP4MediaStream::WritePartial(const void*, uint32 aSize, uint32& aWritten) {
    aWritten = 0;
    return aSize == 0 ? AP4_SUCCESS : AP4_ERROR_WRITE_FAILED;
}

AP4_Result qvAP4MediaStream::Seek(qvuint64 aPosition) {
    return mMediaStream.Seek(aPosition, qvMediaParserStream::SeekFromStart, false) ? AP4_SUCCESS
                                                                                   : AP4_FAILURE;
}

AP4_Result qvAP4MediaStream::Tell(qvuint64& aPosition) {
    aPosition = mMediaStream.Tell();
    return AP4_SUCCESS;
}

AP4_Result qvAP4MediaStream::GetSize(qvuint64& aSize) {
    aSize = mMediaStream.GetMediaSize();
    return aSize == 0 ? AP4_FAILURE : AP4_SUCCESS;
}
