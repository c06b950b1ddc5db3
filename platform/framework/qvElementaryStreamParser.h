// Parsers fed with the bytes of one elementary stream of a multiplex. The
// parser asks for bytes (read, skip or append) and the base collects them from
// the packets handed to AddPacket, calling ContinueParsing once a request is met.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvExport.h"

// Identifies one elementary stream for its parser.
class QV_EXPORT qvElementaryStreamInfo {
  public:
    qvElementaryStreamInfo(const char* aName, uint32 aID) : mName(aName), mID(aID) {}
    virtual ~qvElementaryStreamInfo() = default;
    uint32 GetID() const { return mID; }
    const char* GetName() const { return mName; }

    const char* mName;
    uint32 mID;
};

class QV_EXPORT qvElementaryStreamParser {
  public:
    enum { kStatus_Finished = 0, kStatus_Parsing = 1, kStatus_Failed = 2 };

    // aInfo stays the caller's; aMediaInfo becomes the parser's until Close.
    // aBufferSize bounds every read or append request.
    qvElementaryStreamParser(const char* aName, uint32 aBufferSize, qvElementaryStreamInfo* aInfo,
                             qvMediaInfo* aMediaInfo);
    virtual ~qvElementaryStreamParser();
    qvElementaryStreamParser(const qvElementaryStreamParser&) = delete;
    qvElementaryStreamParser& operator=(const qvElementaryStreamParser&) = delete;

    virtual int Open();
    // Ends parsing and hands the record to the caller.
    virtual qvMediaInfo* Close();
    virtual int AddPacket(const void* aData, uint32 aSize, bool afLostPacket);
    virtual void InterruptParsing();
    virtual void ResetParsing(bool afFromError);
    virtual void RequestReadOrSkip(uint32 aCount, bool afSkip, bool afAppend);
    virtual void GetReadData(const uint8*& aData, uint32& aSize);
    virtual int StartParsing(bool afFromError) = 0;
    virtual int ContinueParsing(const uint8* aData, uint32 aSize) = 0;

    const char* GetName() const { return mName; }
    qvElementaryStreamInfo* GetEltStreamInfo() const { return mInfo; }
    qvMediaInfo* GetMediaInfo() const { return mMediaInfo; }
    int GetParserStatus() const { return mStatus; }
    uint32 GetBufferSize() const { return mBufferSize; }

    // Asks for the next aWidth bytes (1 to 4) whose big-endian value v has
    // (v & aMask) == aPattern: the base searches the packets in place and
    // delivers the aWidth bytes of the first match. With afContinue, and
    // after a delivery of an earlier search, the search goes on from the byte
    // after the first one delivered, as a byte-by-byte search would;
    // otherwise from the next byte not yet delivered.
    void RequestSync(uint32 aPattern, uint32 aMask, uint32 aWidth, bool afContinue = false);
    void RequestRead(uint32 aCount) { RequestReadOrSkip(aCount, false, false); }
    void RequestSkip(uint32 aCount) { RequestReadOrSkip(aCount, true, false); }
    void RequestAppend(uint32 aCount) { RequestReadOrSkip(aCount, false, true); }

  protected:
    // For parsers that handle their packets themselves (AddPacket overridden).
    void SetParserStatus(int aStatus) { mStatus = aStatus; }

  private:
    enum RequestKind { kRequest_None, kRequest_Read, kRequest_Skip, kRequest_Sync };
    int Deliver();
    // Grows the buffer to aSize bytes, keeping its first aKept; false when
    // memory runs out.
    bool Reserve(uint32 aSize, uint32 aKept);
    // Bytes of aData passed by the sync search, up to and with the match.
    uint32 Search(const uint8* aData, uint32 aSize, bool& afFound);
    int Settle(int aStatus);

    const char* mName;
    uint32 mBufferSize;
    qvElementaryStreamInfo* mInfo;
    qvMediaInfo* mMediaInfo;
    int mStatus = kStatus_Parsing;
    uint8* mBuffer = nullptr;
    uint32 mAllocated = 0;  // bytes of mBuffer, at most mBufferSize
    RequestKind mRequest = kRequest_None;
    uint32 mTarget = 0;    // bytes the pending read must hold in mBuffer
    uint32 mFilled = 0;    // bytes already in mBuffer
    uint32 mSkipLeft = 0;  // bytes still to pass for a pending skip
    uint32 mSkipSize = 0;
    uint32 mDelivered = 0;  // size of the last delivery, kept for an append
    uint32 mSyncPattern = 0;
    uint32 mSyncMask = 0;
    uint32 mSyncWidth = 0;
    uint32 mSyncWindow = 0;  // the last bytes searched, the latest lowest
    uint32 mSyncSeen = 0;    // bytes in the window, at most 4
    bool mfOpened = false;
};

// The parser of a stream whose kind is not known yet. Without candidates it
// takes nothing and finishes at once. Given candidate parsers (AddParser), it
// hands every packet to each candidate still parsing; the first to finish
// with a codec in its record is the stream's parser, and its record joins
// this parser's own (which may already hold what descriptors told, such as
// the language). When every candidate has given up, it finishes with nothing
// learnt.
class QV_EXPORT qvUndeterminedEltStreamParser : public qvElementaryStreamParser {
  public:
    static constexpr uint32 kMaxCandidates = 4;

    qvUndeterminedEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo);
    ~qvUndeterminedEltStreamParser() override;

    // Takes ownership; false (aParser deleted) past kMaxCandidates.
    bool AddParser(qvElementaryStreamParser* aParser);

    int Open() override;
    qvMediaInfo* Close() override;
    int AddPacket(const void* aData, uint32 aSize, bool afLostPacket) override;
    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;

  private:
    int Decide();

    qvElementaryStreamParser* mCandidates[kMaxCandidates] = {};
    uint32 mCandidateCount = 0;
    qvElementaryStreamParser* mWinner = nullptr;
};
