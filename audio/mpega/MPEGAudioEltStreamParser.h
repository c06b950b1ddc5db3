// The MPEG audio stream of a program or transport stream: the parameters of
// its first plausible frame header.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

enum MPEGAudio_status_t {
    MPEGAudio_DONE = 0,
    MPEGAudio_FIND_FRAME = 1,
};

class QV_EXPORT MPEGAudioEltStreamParser : public qvElementaryStreamParser {
  public:
    static constexpr uint32 kBufferSize = 4096;

    MPEGAudioEltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
    virtual int FindFrame(const uint8* aData, uint32 aSize);

  private:
    void WriteRecord(uint32 aHeader);

    MPEGAudio_status_t mMPEGAudioStatus = MPEGAudio_DONE;
    uint32 mMPEGAudioHeader = 0;  // the last four bytes seen
};
