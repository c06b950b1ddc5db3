// An AC-3 or E-AC-3 elementary stream in an MPEG multiplex: the first sync
// frame header gives the stream's record. Also reads the ATSC AC-3 audio
// descriptor of a transport stream's program map.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AC3EltStreamParser : public qvElementaryStreamParser {
  public:
    enum AC3_status_t { AC3_DONE = 0, AC3_FIND_FRAME = 1, AC3_PARSE_FRAME = 2 };

    AC3EltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~AC3EltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
    virtual int FindFrame(const uint8* aData, uint32 aSize);
    virtual int ParseFrame(const uint8* aData, uint32 aSize);

    // The body of an ATSC AC-3 audio descriptor (A/52 Annex A, the bytes after
    // tag and length); false only when it is shorter than 3 bytes.
    static bool HandleTSDescriptorATSC(const unsigned char* theBuffer, uint32 theSize,
                                       qvMediaInfo* anInfo);

  private:
    int Status() const { return mAC3Status == AC3_DONE ? kStatus_Finished : kStatus_Parsing; }

    AC3_status_t mAC3Status = AC3_DONE;
    uint16 mAC3Header = 0;  // the last two bytes seen
};
