// The output of one file in a scan, held until it can be written whole
// beside the other workers' lines: in memory while it is small, in an
// unnamed temporary file once it grows (a playlist of a million entries).
#pragma once

#include <cstdio>
#include <string>

#include "tools/qvprobe/Render.h"

class ScanBuffer : public OutputSink {
  public:
    ScanBuffer() = default;
    ~ScanBuffer() override;
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;

    void Write(const char* aData, size_t aSize) override;
    using OutputSink::Write;
    // False when the bytes could not be kept or copied.
    bool CopyTo(FILE* aOut);
    // The whole text (read back when it was spilled).
    std::string Text();
    qvuint64 Size() const { return mSize; }
    bool Failed() const { return mfFailed; }
    void Clear();

  private:
    static constexpr size_t kMemoryLimit = 1 << 20;
    std::string mText;
    FILE* mSpill = nullptr;
    qvuint64 mSize = 0;
    bool mfFailed = false;
};

// Copies aSize bytes from aIn at aOffset to aOut; false on a short read or write.
bool CopyFileRange(FILE* aIn, qvuint64 aOffset, qvuint64 aSize, FILE* aOut);
