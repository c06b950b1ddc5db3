// An ADTS elementary stream in an MPEG multiplex: the first valid ADTS header
// gives the stream's record.
#pragma once

#include "audio/aac/ADTSHeader.h"
#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AACADTSEltStreamParser : public qvElementaryStreamParser {
  public:
    enum AAC_status_t { ADTS_DONE = 0, ADTS_FIND_FRAME = 1, ADTS_PARSE_FRAME = 2 };

    AACADTSEltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~AACADTSEltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
    virtual int FindFrame(const uint8* aData, uint32 aSize);
    virtual int ParseFrame(const uint8* aData, uint32 aSize);

  private:
    int Status() const { return mAACStatus == ADTS_DONE ? kStatus_Finished : kStatus_Parsing; }

    AAC_status_t mAACStatus = ADTS_DONE;
    uint16 mAACHeader = 0;  // the last two bytes seen
};
