#include "playlist/TextLineParser.h"

#include <cstring>

#include "platform/log/qvLog.h"

namespace {

constexpr uint8 kUTF8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// Index of the first CR or LF in [aFrom, aEnd), or aEnd.
size_t FindTerminator(const char* aBuffer, size_t aFrom, size_t aEnd) {
    const void* lf = std::memchr(aBuffer + aFrom, '\n', aEnd - aFrom);
    size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - aBuffer) : aEnd;
    const void* cr = std::memchr(aBuffer + aFrom, '\r', end - aFrom);
    return cr ? static_cast<size_t>(static_cast<const char*>(cr) - aBuffer) : end;
}

}  // namespace

TextLineParser::TextLineParser(qvStream* aStream)
    : mStream(aStream),
      mBufferData(static_cast<uint32>(kBufferSize + 1)),
      mBuffer(reinterpret_cast<char*>(mBufferData.GetData())) {}

bool TextLineParser::GotError() const {
    return mStatus != qvStreamingStatus_NoError && mStatus != qvStreamingStatus_EOS;
}

bool TextLineParser::SeekBytes(qvuint64 const& aPosition) {
    mStatus = mStream ? mStream->Seek(aPosition) : qvStreamingStatus_InvalidParam;
    if (mStatus != qvStreamingStatus_NoError) return false;
    mStreamPos = aPosition;
    mLineLength = 0;
    mBufferPos = mBufferLength = mBufferStart = 0;
    mfDone = mfEOFReached = mfLineFound = mfErrorReached = false;
    mErrorStatus = qvStreamingStatus_NoError;
    mfSkipping = false;
    mfLineFeedPending = false;
    mfAtStreamStart = aPosition == 0;
    return true;
}

qvStreamingStatus TextLineParser::GetNextLine(char** aLine) {
    if (!aLine) return qvStreamingStatus_InvalidParam;
    *aLine = nullptr;
    mStreamPos += mLineLength;
    mLineLength = 0;
    if (mfErrorReached) return mErrorStatus;
    if (mfDone) return qvStreamingStatus_EOS;
    if (GotError()) return mStatus;
    if (!mStream || !mBuffer) {
        mStatus = mBuffer ? qvStreamingStatus_InvalidParam : qvStreamingStatus_OutOfInternalBuffer;
        mErrorStatus = mStatus;
        mfErrorReached = true;
        return Fail();
    }
    for (;;) {
        if (mfAtStreamStart) {
            SkipByteOrderMark();
            if (mfAtStreamStart && mfEOFReached) mfAtStreamStart = false;
            if (mfAtStreamStart) {
                Refill();
                if (mfErrorReached) return Fail();
                continue;
            }
        }
        if (mfLineFeedPending) {
            if (mBufferLength == 0 && !mfEOFReached) {
                Refill();
                if (mfErrorReached) return Fail();
                continue;
            }
            SkipPendingLineFeed();
        }
        ScanResult result = mfSkipping ? SkipOverlongLine() : Scan(aLine);
        if (result == kScan_Line) {
            mfLineFound = true;
            mfDone = mfEOFReached && mBufferLength == 0;
            mStatus = mfDone ? qvStreamingStatus_EOS : qvStreamingStatus_NoError;
            return mStatus;
        }
        if (result == kScan_Skipped) continue;
        if (mfEOFReached) return EndOfData(aLine);
        Refill();
        if (mfErrorReached) return Fail();
    }
}

// A UTF-8 byte-order mark before the first line is not part of it: left in,
// it would turn an "#EXTM3U" header into text.
void TextLineParser::SkipByteOrderMark() {
    size_t have =
        mBufferLength < sizeof kUTF8ByteOrderMark ? mBufferLength : sizeof kUTF8ByteOrderMark;
    if (std::memcmp(mBuffer + mBufferPos, kUTF8ByteOrderMark, have) != 0) {
        mfAtStreamStart = false;
        return;
    }
    if (have < sizeof kUTF8ByteOrderMark) return;  // a prefix of the mark: wait for more
    mBufferPos += have;
    mBufferLength -= have;
    mStreamPos += have;
    mfAtStreamStart = false;
}

void TextLineParser::SkipPendingLineFeed() {
    mfLineFeedPending = false;
    if (mBufferLength == 0 || mBuffer[mBufferPos] != '\n') return;
    ++mBufferPos;
    --mBufferLength;
    ++mStreamPos;
}

TextLineParser::ScanResult TextLineParser::Scan(char** aLine) {
    const size_t end = mBufferPos + mBufferLength;
    size_t at = FindTerminator(mBuffer, mBufferPos, end);
    if (at == end) {
        if (mfEOFReached || mBufferLength < kBufferSize) return kScan_NeedMore;
        // The buffer is full and holds no terminator: drop this line up to its
        // end rather than stop the whole playlist.
        QV_LOG_WARNING("TextLineParser: line at offset %llu is longer than %u bytes, skipped\n",
                       static_cast<unsigned long long>(mStreamPos),
                       static_cast<unsigned>(kBufferSize));
        ++mSkippedLines;
        mStreamPos += mBufferLength;
        mBufferPos = end;
        mBufferLength = 0;
        mfSkipping = true;
        return kScan_NeedMore;
    }
    // A CR that ends the buffered bytes may be the first half of a CR LF pair.
    // When the line fills the whole buffer its LF cannot be read yet: it is
    // dropped with the next call instead of passing for an empty line.
    if (mBuffer[at] == '\r' && at + 1 == end && !mfEOFReached) {
        if (mBufferLength < kBufferSize) return kScan_NeedMore;
        mfLineFeedPending = true;
    }
    size_t consumed = at + 1 - mBufferPos;
    if (mBuffer[at] == '\r' && at + 1 < end && mBuffer[at + 1] == '\n') ++consumed;
    mBuffer[at] = '\0';
    *aLine = mBuffer + mBufferPos;
    mLineLength = consumed;
    mBufferPos += consumed;
    mBufferLength -= consumed;
    return kScan_Line;
}

TextLineParser::ScanResult TextLineParser::SkipOverlongLine() {
    const size_t end = mBufferPos + mBufferLength;
    size_t at = FindTerminator(mBuffer, mBufferPos, end);
    size_t consumed = at - mBufferPos;
    if (at < end) {
        ++consumed;
        if (mBuffer[at] == '\r' && at + 1 < end && mBuffer[at + 1] == '\n') ++consumed;
        // The LF of a CR that ends this read is in the next one.
        if (mBuffer[at] == '\r' && at + 1 == end && !mfEOFReached) mfLineFeedPending = true;
        mfSkipping = false;
    }
    mStreamPos += consumed;
    mBufferPos += consumed;
    mBufferLength -= consumed;
    return mfSkipping ? kScan_NeedMore : kScan_Skipped;
}

// The stream has ended and the buffered bytes hold no terminator: they are
// the last line.
qvStreamingStatus TextLineParser::EndOfData(char** aLine) {
    mfDone = true;
    mStatus = qvStreamingStatus_EOS;
    if (mBufferLength == 0) return mStatus;
    mBuffer[mBufferPos + mBufferLength] = '\0';
    *aLine = mBuffer + mBufferPos;
    mLineLength = mBufferLength;
    mBufferPos += mBufferLength;
    mBufferLength = 0;
    return mStatus;
}

void TextLineParser::Refill() {
    if (mBufferPos > 0) {
        std::memmove(mBuffer, mBuffer + mBufferPos, mBufferLength);
        mBufferPos = 0;
    }
    size_t room = kBufferSize - mBufferLength;
    if (room == 0 || mfEOFReached) return;
    uint32 count = static_cast<uint32>(room);
    qvStreamingStatus status = mStream->Read(mBuffer + mBufferLength, &count, true);
    if (count > room) count = static_cast<uint32>(room);
    mStatus = status;
    if (status == qvStreamingStatus_NoError && count == 0) {
        // Nothing read and nothing wrong: the stream has no more to give, and
        // asking again would only spin.
        mStatus = qvStreamingStatus_EOS;
        mfEOFReached = true;
    } else if (status == qvStreamingStatus_EOS) {
        mfEOFReached = true;
    } else if (status != qvStreamingStatus_NoError) {
        mErrorStatus = status;
        mfErrorReached = true;
        mfEOFReached = true;
        count = 0;
    }
    mBufferLength += count;
}

qvStreamingStatus TextLineParser::Fail() {
    mfDone = true;
    QV_LOG_WARNING("TextLineParser: stream error %d after offset %llu\n",
                   static_cast<int>(mErrorStatus), static_cast<unsigned long long>(mStreamPos));
    return mErrorStatus;
}
