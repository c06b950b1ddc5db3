// Linear PCM in a transport stream (stream types 0x80 and 0x83): each audio
// frame starts with a 4-byte header (payload size, channel assignment,
// sampling frequency and bits-per-sample codes). Two consecutive headers that
// agree give the record.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

extern QV_EXPORT const uint32 kPCM_TS_ChannelCount[16];
extern QV_EXPORT const uint32 kPCM_TS_SampleFreq[16];
extern QV_EXPORT const uint32 kPCM_TS_SampleSize[4];

class QV_EXPORT MPEG_TS_PCM_EltStreamParser : public qvElementaryStreamParser {
  public:
    MPEG_TS_PCM_EltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~MPEG_TS_PCM_EltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;

  private:
    int ParseHeader(const uint8* aData, uint32 aSize);

    uint32 mPacketSize = 0;
    uint32 mChannelAssignment = 0;
    uint32 mSampleFreqCode = 0;
    uint32 mSampleSizeCode = 0;
    // The pending request is the skip of the first frame's payload: told
    // apart from a header by this flag, not by the delivered count.
    bool mfSkipPending = false;
};
