// What the transport-stream parser keeps per elementary stream: its PID, the
// PES starts seen and the last continuity counter; and the parser of streams
// that no parser reads.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"

class qvTSEltStreamInfo : public qvElementaryStreamInfo {
  public:
    static constexpr uint32 kNoContinuity = 0xFFFFFFFF;

    explicit qvTSEltStreamInfo(uint32 aPID) : qvElementaryStreamInfo("TS", aPID) {}

    uint32 GetFoundPES() const { return mPESCount; }
    void AddFoundPES() { ++mPESCount; }
    // Keeps aCounter; true when the one before it was not its predecessor
    // (ISO/IEC 13818-1 2.4.3.3: a repeated counter marks a duplicate packet,
    // counted here as a loss).
    bool HasLostPackets(uint32 aCounter) {
        uint32 previous = mContinuity;
        mContinuity = aCounter;
        return previous != kNoContinuity && ((previous + 1) & 15) != aCounter;
    }

    uint32 mPESCount = 0;
    uint32 mContinuity = kNoContinuity;
};

// A stream no parser handles: finished at once, with no record to merge.
class NullEltStreamParser : public qvElementaryStreamParser {
  public:
    NullEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo)
        : qvElementaryStreamParser("Null", 8192, aInfo, aMediaInfo) {}
    int StartParsing(bool) override { return kStatus_Finished; }
    int ContinueParsing(const uint8*, uint32) override { return kStatus_Finished; }
};
