// The byte stream our ISO base media reader reads from, and its adapter over
// the framework's media stream. The reader never writes; the write side exists
// so the stream keeps the shape of a general byte stream.
#pragma once

#include <cstddef>

#include "platform/framework/qvMediaParserStream.h"

typedef int AP4_Result;

enum {
    AP4_SUCCESS = 0,
    AP4_FAILURE = -1,
    AP4_ERROR_EOS = -2,
    AP4_ERROR_READ_FAILED = -3,
    AP4_ERROR_WRITE_FAILED = -4,
};

class qvIsoByteStream {
  public:
    virtual ~qvIsoByteStream() = default;
    virtual void AddReference() = 0;
    virtual void Release() = 0;
    virtual AP4_Result ReadPartial(void* aBuffer, uint32 aWanted, uint32& aRead) = 0;
    virtual AP4_Result WritePartial(const void* aBuffer, uint32 aSize, uint32& aWritten) = 0;
    virtual AP4_Result Seek(qvuint64 aPosition) = 0;
    virtual AP4_Result Tell(qvuint64& aPosition) = 0;
    virtual AP4_Result GetSize(qvuint64& aSize) = 0;
    virtual AP4_Result Flush() = 0;
};

class qvAP4MediaStream : public qvIsoByteStream {
  public:
    explicit qvAP4MediaStream(qvMediaParserStream& aStream) : mMediaStream(aStream) {}
    qvAP4MediaStream(const qvAP4MediaStream&) = delete;
    qvAP4MediaStream& operator=(const qvAP4MediaStream&) = delete;

    void AddReference() override { ++mReferenceCount; }
    // Deletes the object when the last reference goes: create it with new.
    void Release() override;
    AP4_Result ReadPartial(void* aBuffer, uint32 aWanted, uint32& aRead) override;
    AP4_Result WritePartial(const void* aBuffer, uint32 aSize, uint32& aWritten) override;
    AP4_Result Seek(qvuint64 aPosition) override;
    AP4_Result Tell(qvuint64& aPosition) override;
    AP4_Result GetSize(qvuint64& aSize) override;
    AP4_Result Flush() override { return AP4_SUCCESS; }

  protected:
    ~qvAP4MediaStream() override = default;

  private:
    qvMediaParserStream& mMediaStream;
    size_t mReferenceCount = 1;
};
