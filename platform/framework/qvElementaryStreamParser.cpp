/*
 * Cuts packets of arbitrary size into the exact byte counts, skips and pattern matches a stream
 * parser asks for. Open calls StartParsing, which has to leave a request pending; AddPacket meets
 * it from the packet bytes, and Deliver passes the result to ContinueParsing, which makes the next
 * request or ends. Settle checks the outcome of each such call. The progress of a request is kept
 * in members, so it may span several packets. The undetermined parser runs its candidates over the
 * same packets and merges the winner's record into its own.
 */
#include "platform/framework/qvElementaryStreamParser.h"

#include <cstring>
#include <new>

#include "platform/log/qvLog.h"

namespace {
// Zero-byte requests are met at once; a parser that keeps making them without
// consuming data is failed rather than looped on.
constexpr uint32 kMaxEmptyDeliveries = 1024;
// The buffer starts this large and grows to a request's size, up to the size
// the parser gave: a stream parser may need a megabyte for a rare header,
// and most streams never ask for more than a few bytes.
constexpr uint32 kFirstAllocation = 64;
}  // namespace

// When the first allocation fails, construction still succeeds with mAllocated at 0: read and sync
// requests are then refused, while skips still work. mAllocated is computed from mBuffer, so
// mBuffer has to stay declared before it in the class.
qvElementaryStreamParser::qvElementaryStreamParser(const char* aName, uint32 aBufferSize,
                                                   qvElementaryStreamInfo* aInfo,
                                                   qvMediaInfo* aMediaInfo)
    : mName(aName ? aName : ""),
      mBufferSize(aBufferSize),
      mInfo(aInfo),
      mMediaInfo(aMediaInfo),
      mBuffer(new (std::nothrow) uint8[kFirstAllocation]),
      mAllocated(mBuffer ? kFirstAllocation : 0) {}

qvElementaryStreamParser::~qvElementaryStreamParser() {
    // Null once Close has handed the record over, so a record the caller took is not freed here.
    delete mMediaInfo;
    delete[] mBuffer;
}

// The callers clear mRequest before they enter the parser, so a request found here was made during
// that call. Parsing on without one could never be satisfied and becomes a failure; a refused
// request ends the parser by the same path.
int qvElementaryStreamParser::Settle(int aStatus) {
    if (aStatus == kStatus_Parsing && mRequest == kRequest_None) {
        QV_LOG_WARNING("%s: parser is still parsing but asked for no data\n", mName);
        aStatus = kStatus_Failed;
    }
    if (aStatus != kStatus_Parsing) mRequest = kRequest_None;
    mStatus = aStatus;
    return mStatus;
}

int qvElementaryStreamParser::Open() {
    // Until this is set AddPacket ignores data, although mStatus starts out as kStatus_Parsing.
    mfOpened = true;
    mRequest = kRequest_None;
    mFilled = mDelivered = 0;
    mSyncWindow = mSyncSeen = 0;
    return Settle(StartParsing(false));
}

// A parser still waiting for data ends as finished, while a failed one stays failed. The record is
// given away once; a second call returns null.
qvMediaInfo* qvElementaryStreamParser::Close() {
    if (mStatus == kStatus_Parsing) mStatus = kStatus_Finished;
    mRequest = kRequest_None;
    qvMediaInfo* info = mMediaInfo;
    mMediaInfo = nullptr;
    return info;
}

// Only records the request; AddPacket moves the bytes. An append keeps the last delivery at the
// front of the buffer: after a delivery of 4 bytes, appending 6 gives mFilled 4 and mTarget 10,
// and ContinueParsing receives all 10. A request may replace the buffer, so a data pointer
// obtained earlier must not be used after it.
void qvElementaryStreamParser::RequestReadOrSkip(uint32 aCount, bool afSkip, bool afAppend) {
    mRequest = kRequest_None;
    if (afSkip) {
        mRequest = kRequest_Skip;
        // Skipped bytes never enter the buffer, so the count is not bounded by mBufferSize. With
        // mDelivered at 0, an append made after the skip starts at the front like a plain read.
        mSkipLeft = mSkipSize = aCount;
        mDelivered = 0;
        return;
    }
    // kept never exceeds mBufferSize, so the subtraction below cannot wrap, and testing aCount
    // this way rules out an overflow of kept + aCount.
    uint32 kept = afAppend ? mDelivered : 0;
    if (!mBuffer || aCount > mBufferSize - kept || !Reserve(kept + aCount, kept)) {
        // Left without a request: Settle fails the parser.
        QV_LOG_WARNING("%s: request of %u bytes exceeds the %u-byte buffer\n", mName, aCount,
                       mBufferSize);
        return;
    }
    mRequest = kRequest_Read;
    mFilled = kept;
    mTarget = kept + aCount;
}

bool qvElementaryStreamParser::Reserve(uint32 aSize, uint32 aKept) {
    if (aSize <= mAllocated) return true;
    // Doubles up to the limit: from 64, a request of 200 bytes allocates 256; with an mBufferSize
    // of 100 it goes straight from 64 to 100. The loop ends because the caller has checked aSize
    // against mBufferSize and that mBuffer exists, so size does not start at 0.
    uint32 size = mAllocated;
    while (size < aSize) size = size > mBufferSize / 2 ? mBufferSize : size * 2;
    // The old buffer is released only after the new one is obtained and filled, so a failure
    // leaves the kept bytes intact.
    uint8* grown = new (std::nothrow) uint8[size];
    if (!grown) return false;
    if (aKept) std::memcpy(grown, mBuffer, aKept);
    delete[] mBuffer;
    mBuffer = grown;
    mAllocated = size;
    return true;
}

void qvElementaryStreamParser::RequestSync(uint32 aPattern, uint32 aMask, uint32 aWidth,
                                           bool afContinue) {
    mRequest = kRequest_None;
    if (!mBuffer || aWidth == 0 || aWidth > 4 || aWidth > mBufferSize) {
        QV_LOG_WARNING("%s: sync request of %u bytes\n", mName, aWidth);
        return;
    }
    // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined. Width 3 gives
    // 0xFFFFFF.
    const uint32 widthMask = aWidth == 4 ? 0xFFFFFFFFu : (1u << (8 * aWidth)) - 1;
    mRequest = kRequest_Sync;
    // Pattern bits outside the mask are cleared; left set, they would make the comparison in
    // Search fail for every value.
    mSyncPattern = aPattern & aMask & widthMask;
    mSyncMask = aMask & widthMask;
    // The window keeps the bytes of the last match after its first, so
    // that the next byte searched completes the candidate one byte on.
    if (!afContinue || mSyncWidth != aWidth) mSyncWindow = mSyncSeen = 0;
    mSyncWidth = aWidth;
    mFilled = 0;
    mTarget = aWidth;
}

// Looks for the pattern in two passes, first for matches straddling the packet boundary, then for
// those inside aData. For the bytes 00 00 01, a packet ending in 00 00 followed by one starting
// with 01 matches in the first pass with one byte taken.
uint32 qvElementaryStreamParser::Search(const uint8* aData, uint32 aSize, bool& afFound) {
    afFound = false;
    const uint32 need = mSyncWidth;
    auto matches = [this](uint32 aValue) { return (aValue & mSyncMask) == mSyncPattern; };
    // Writes the low need bytes of the value in stream order and leaves the value in the window,
    // from which a continued search goes on.
    auto deliver = [&](uint32 aValue, uint32 aSeen, uint32 aTaken) {
        for (uint32 k = 0; k < need; ++k)
            mBuffer[k] = static_cast<uint8>(aValue >> (8 * (need - 1 - k)));
        mFilled = need;
        mSyncWindow = aValue;
        mSyncSeen = aSeen;
        afFound = true;
        return aTaken;
    };
    // Candidates that began in earlier packets end in the first need - 1
    // bytes of this one.
    uint32 window = mSyncWindow, seen = mSyncSeen;
    // The limit of need - 1 keeps the passes apart: a match ending later than that lies wholly in
    // this packet and is found by the second loop. The seen count prevents a match on window bytes
    // that were never received.
    const uint32 carried = aSize < need - 1 ? aSize : need - 1;
    for (uint32 i = 0; i < carried; ++i) {
        window = (window << 8) | aData[i];
        if (seen < 4) ++seen;
        if (seen >= need && matches(window)) return deliver(window, seen, i + 1);
    }
    // Candidates wholly inside this packet. Where the first byte is fixed,
    // memchr finds the places worth comparing.
    const uint32 firstMask = (mSyncMask >> (8 * (need - 1))) & 0xFF;
    const uint8 first = static_cast<uint8>(mSyncPattern >> (8 * (need - 1)));
    // The last possible start is aSize - need: 10 bytes and a width of 3 give the starts 0 to 7.
    // Testing aSize first keeps that subtraction from wrapping on a short packet.
    for (uint32 start = 0; aSize >= need && start <= aSize - need; ++start) {
        if (firstMask == 0xFF) {
            const void* at = std::memchr(aData + start, first, aSize - need + 1 - start);
            if (!at) break;
            start = static_cast<uint32>(static_cast<const uint8*>(at) - aData);
        }
        uint32 value = 0;
        for (uint32 k = 0; k < need; ++k) value = (value << 8) | aData[start + k];
        if (matches(value)) return deliver(value, 4, start + need);
    }
    // No match: the window keeps the last bytes for the next packet.
    const uint32 tail = aSize < 4 ? aSize : 4;
    // Starts again from the member, since the local window has already taken the carried bytes. A
    // 2-byte packet shifts in both bytes and keeps the two latest older ones above them.
    window = mSyncWindow;
    for (uint32 i = aSize - tail; i < aSize; ++i) window = (window << 8) | aData[i];
    mSyncWindow = window;
    mSyncSeen = mSyncSeen + tail < 4 ? mSyncSeen + tail : 4;
    return aSize;
}

// The request is cleared before the parser runs, so that Settle can tell whether a new one was
// made. mDelivered is set first too, because RequestAppend reads it from within ContinueParsing. A
// skip is reported with a null pointer and its full size, however many packets it spanned.
int qvElementaryStreamParser::Deliver() {
    if (mRequest == kRequest_Skip) {
        mRequest = kRequest_None;
        mDelivered = 0;
        return Settle(ContinueParsing(nullptr, mSkipSize));
    }
    mRequest = kRequest_None;
    mDelivered = mTarget;
    return Settle(ContinueParsing(mBuffer, mTarget));
}

int qvElementaryStreamParser::AddPacket(const void* aData, uint32 aSize, bool afLostPacket) {
    if (!mfOpened || mStatus != kStatus_Parsing) return mStatus;
    // Bytes collected before the gap do not join up with this packet, so the pending request and
    // the sync window are dropped and the parser starts over; the packet's own bytes then go to
    // the new request.
    if (afLostPacket) {
        mRequest = kRequest_None;
        mFilled = mDelivered = 0;
        mSyncWindow = mSyncSeen = 0;
        if (Settle(StartParsing(true)) != kStatus_Parsing) return mStatus;
    }
    const uint8* data = static_cast<const uint8*>(aData);
    uint32 left = data ? aSize : 0;
    uint32 empty = 0;
    // One packet may meet many requests. The loop leaves when the packet runs out before a request
    // is complete, or when the parser stops.
    while (mStatus == kStatus_Parsing) {
        uint32 taken;
        if (mRequest == kRequest_Skip) {
            taken = left < mSkipLeft ? left : mSkipLeft;
            mSkipLeft -= taken;
            if (mSkipLeft != 0) return mStatus;
        } else if (mRequest == kRequest_Sync) {
            bool found = false;
            taken = Search(data, left, found);
            if (!found) return mStatus;
        } else {
            uint32 need = mTarget - mFilled;
            taken = left < need ? left : need;
            if (taken) std::memcpy(mBuffer + mFilled, data, taken);
            mFilled += taken;
            if (mFilled != mTarget) return mStatus;
        }
        data += taken;
        left -= taken;
        // Counts the zero-byte deliveries of this call, whether or not they follow one another;
        // the 1025th fails the parser.
        if (taken == 0 && ++empty > kMaxEmptyDeliveries) return Settle(kStatus_Failed);
        Deliver();
    }
    return mStatus;
}

void qvElementaryStreamParser::InterruptParsing() {
    mRequest = kRequest_None;
    if (mStatus == kStatus_Parsing) mStatus = kStatus_Finished;
}

// Revives a finished or failed parser, but does not open it: one that was never opened still
// ignores packets.
void qvElementaryStreamParser::ResetParsing(bool afFromError) {
    mRequest = kRequest_None;
    mFilled = mDelivered = 0;
    mSyncWindow = mSyncSeen = 0;
    mStatus = kStatus_Parsing;
    Settle(StartParsing(afFromError));
}

void qvElementaryStreamParser::GetReadData(const uint8*& aData, uint32& aSize) {
    aData = mBuffer;
    aSize = mDelivered;
}

qvUndeterminedEltStreamParser::qvUndeterminedEltStreamParser(qvElementaryStreamInfo* aInfo,
                                                             qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("Null", 8192, aInfo, aMediaInfo) {}

qvUndeterminedEltStreamParser::~qvUndeterminedEltStreamParser() {
    for (uint32 i = 0; i < mCandidateCount; ++i) {
        // The winner's record may already have been taken by Close; its second Close then returns
        // null, which delete accepts.
        delete mCandidates[i]->Close();
        delete mCandidates[i];
    }
}

bool qvUndeterminedEltStreamParser::AddParser(qvElementaryStreamParser* aParser) {
    if (!aParser) return false;
    if (mCandidateCount == kMaxCandidates) {
        delete aParser->Close();
        delete aParser;
        return false;
    }
    mCandidates[mCandidateCount++] = aParser;
    return true;
}

// Reached from Open when there are no candidates; the parser finishes at once, and AddPacket then
// returns without reading.
int qvUndeterminedEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    return kStatus_Finished;
}

int qvUndeterminedEltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    (void)aData;
    (void)aSize;
    return kStatus_Finished;
}

// A candidate that finished with a codec wins; the stream stays undecided
// while any candidate is still parsing.
int qvUndeterminedEltStreamParser::Decide() {
    bool parsing = false;
    // When several candidates finish on the same packet, the one added first wins. A failed
    // candidate is passed over even if its record holds a codec.
    for (uint32 i = 0; i < mCandidateCount && !mWinner; ++i) {
        qvElementaryStreamParser* candidate = mCandidates[i];
        int status = candidate->GetParserStatus();
        if (status == kStatus_Parsing) {
            parsing = true;
        } else if (status == kStatus_Finished && candidate->GetMediaInfo() &&
                   candidate->GetMediaInfo()->Has("ca")) {
            mWinner = candidate;
        }
    }
    int status = mWinner || !parsing ? kStatus_Finished : kStatus_Parsing;
    SetParserStatus(status);
    return status;
}

int qvUndeterminedEltStreamParser::Open() {
    if (mCandidateCount == 0) return qvElementaryStreamParser::Open();
    for (uint32 i = 0; i < mCandidateCount; ++i) mCandidates[i]->Open();
    SetParserStatus(kStatus_Parsing);
    // A candidate may already finish in its own Open, so the outcome is checked before the first
    // packet.
    return Decide();
}

int qvUndeterminedEltStreamParser::AddPacket(const void* aData, uint32 aSize, bool afLostPacket) {
    if (mCandidateCount == 0) return qvElementaryStreamParser::AddPacket(aData, aSize, afLostPacket);
    if (GetParserStatus() != kStatus_Parsing) return GetParserStatus();
    for (uint32 i = 0; i < mCandidateCount; ++i) {
        // Candidates that have stopped are left alone, while the others go on receiving packets
        // until Decide settles the stream.
        if (mCandidates[i]->GetParserStatus() == kStatus_Parsing)
            mCandidates[i]->AddPacket(aData, aSize, afLostPacket);
    }
    return Decide();
}

// Without a winner, the caller gets this parser's own record unchanged. Otherwise the winner's
// values are copied into it and the winner's record is freed; if there is no own record, the
// winner's is handed over as it is.
qvMediaInfo* qvUndeterminedEltStreamParser::Close() {
    qvMediaInfo* own = qvElementaryStreamParser::Close();
    if (!mWinner) return own;
    qvMediaInfo* found = mWinner->Close();
    if (!found) return own;
    if (!own) return found;
    // What the stream's own bytes say replaces what the descriptors said
    // (kept in our record).
    own->MergeAll(found);
    delete found;
    return own;
}
