// Cuts a qvStream into text lines through one fixed buffer. Lines come back
// in place, zero-terminated inside the buffer, and the reader keeps the
// stream offset of the line it last returned so that it can be found again.
#pragma once

#include "platform/streams/qvStream.h"
#include "platform/util/qvDataBuffer.h"
#include "platform/util/qvExport.h"

class QV_EXPORT TextLineParser {
  public:
    static constexpr size_t kBufferSize = 8192;

    explicit TextLineParser(qvStream* aStream);
    virtual ~TextLineParser() = default;
    TextLineParser(const TextLineParser&) = delete;
    TextLineParser& operator=(const TextLineParser&) = delete;

    virtual bool SeekBytes(qvuint64 const& aPosition);
    // *aLine is the next line without its terminator, or null. 0: more may
    // follow; 1: end of stream (a line returned with it is the last); any other
    // value is a stream error, given again on every later call until a seek.
    virtual qvStreamingStatus GetNextLine(char** aLine);

    bool GotError() const;
    // Where the last returned line starts in the stream, and the bytes it
    // took there, terminator included.
    qvuint64 GetLineStreamPos() const { return mStreamPos; }
    size_t GetLineLength() const { return mLineLength; }
    // Lines dropped because they did not fit in the buffer.
    uint32 GetSkippedLineCount() const { return mSkippedLines; }

  protected:
    qvStream* mStream;

  private:
    enum ScanResult { kScan_Line, kScan_NeedMore, kScan_Skipped };

    void Refill();
    void SkipByteOrderMark();
    void SkipPendingLineFeed();
    ScanResult Scan(char** aLine);
    ScanResult SkipOverlongLine();
    qvStreamingStatus EndOfData(char** aLine);
    qvStreamingStatus Fail();

    size_t mBufferPos = 0;
    size_t mBufferLength = 0;
    size_t mBufferStart = 0;
    qvDataBuffer mBufferData;
    char* mBuffer;
    bool mfLineFound = false;
    bool mfDone = false;
    bool mfEOFReached = false;
    size_t mLineLength = 0;
    qvuint64 mStreamPos = 0;
    qvStreamingStatus mStatus = qvStreamingStatus_NoError;
    bool mfErrorReached = false;
    qvStreamingStatus mErrorStatus = qvStreamingStatus_NoError;
    // True at the start of the stream, where a UTF-8 byte-order mark may stand.
    bool mfAtStreamStart = true;
    // True while the rest of a line too long for the buffer is being dropped.
    bool mfSkipping = false;
    // True when the last line ended with the CR that filled the buffer.
    bool mfLineFeedPending = false;
    uint32 mSkippedLines = 0;
};
