// The H.264/AVC video stream of a multiplex (Annex B byte stream): finds the
// first sequence parameter set behind a four-byte start code and hands it to
// the SPS decoder, which writes the video keys. One decoded SPS finishes the
// parser; it never reports failure.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AVCEltStreamParser : public qvElementaryStreamParser {
  public:
    enum AVC_status_t { AVC_DONE = 0, AVC_FIND_NAL = 1, AVC_CHECK_SPS = 2, AVC_PARSE_SPS = 3 };

    // The 32-bit value of the start code 00 00 00 01.
    static constexpr uint32 kAVC_NAL_Start = 1;
    // Bytes taken for an SPS: enough for any profile's fields up to the VUI
    // timing and HRD parameters the decoder reads.
    static constexpr uint32 kAVC_SPS_Size = 100;

    AVCEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo);

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aBuffer, uint32 aSize) override;

  protected:
    virtual void FindNAL(const uint8* aBuffer, uint32 aSize);
    virtual void CheckSPS(const uint8* aBuffer, uint32 aSize);
    virtual void ParseSPS(const uint8* aBuffer, uint32 aSize);

  private:
    AVC_status_t mAVCStatus = AVC_DONE;
    uint32 mAVCNALStart = 0xFFFFFFFFu;  // the last four bytes, newest in the low byte
};
