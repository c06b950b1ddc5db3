// Linear PCM in a DVD program stream: private stream 1, sub-streams 0xA0 to
// 0xAF. The parser sees the payload after the sub-stream id; the 6-byte DVD
// LPCM header gives the record.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

extern QV_EXPORT const uint32 kPCM_PS_SampleSize[4];
extern QV_EXPORT const uint32 kPCM_PS_SampleFreq[4];

class QV_EXPORT MPEG_PS_PCM_EltStreamParser : public qvElementaryStreamParser {
  public:
    MPEG_PS_PCM_EltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~MPEG_PS_PCM_EltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
};

// The keys both LPCM parsers write.
QV_EXPORT void qvLPCM_WriteRecord(qvMediaInfo* anInfo, uint32 aChannels, uint32 aRate,
                                  uint32 aBits);
