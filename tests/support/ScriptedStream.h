// A qvStream that answers its reads from a script: each step gives some
// bytes and a status, as a network stream does when data arrives in pieces,
// stalls or fails. Past the script every read answers EOS with no bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/streams/qvStream.h"

class ScriptedStream : public qvStream {
  public:
    struct Step {
        std::string mBytes;
        qvStreamingStatus mStatus;
    };

    explicit ScriptedStream(std::vector<Step> aSteps, const char* aLocation = "")
        : mSteps(std::move(aSteps)) {
        mLocation = aLocation;
    }

    size_t StepsTaken() const { return mNext; }
    qvStreamingStatus mSeekStatus = qvStreamingStatus_NoError;

  protected:
    qvStreamingStatus DoRead(void* aBuffer, uint32* aCount, bool) override {
        if (mNext >= mSteps.size()) {
            *aCount = 0;
            return qvStreamingStatus_EOS;
        }
        Step& step = mSteps[mNext];
        // A step larger than the read is split over several reads.
        uint32 count =
            step.mBytes.size() < *aCount ? static_cast<uint32>(step.mBytes.size()) : *aCount;
        step.mBytes.copy(static_cast<char*>(aBuffer), count);
        step.mBytes.erase(0, count);
        *aCount = count;
        if (!step.mBytes.empty()) return qvStreamingStatus_NoError;
        ++mNext;
        return step.mStatus;
    }
    qvStreamingStatus DoSeek(qvuint64) override { return mSeekStatus; }

  private:
    std::vector<Step> mSteps;
    size_t mNext = 0;
};
