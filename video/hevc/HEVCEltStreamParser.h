// The H.265/HEVC video stream of a multiplex (Annex B byte stream): decodes
// the first sequence parameter set, then looks through the rest of the first
// access unit's parameter sets and prefix SEI messages for HDR metadata. The
// first coded slice (or a bound on the bytes after the SPS) finishes the
// parser; it never reports failure.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT HEVCEltStreamParser : public qvElementaryStreamParser {
  public:
    enum HEVC_status_t {
        HEVC_DONE = 0,
        HEVC_FIND_NAL = 1,
        HEVC_NAL_HEADER_0 = 2,
        HEVC_NAL_HEADER_1 = 3,
        HEVC_PARSE_SPS = 4,
        HEVC_SEI_TYPE = 5
    };

    // Bytes taken for an SPS: more than any encoder's SPS with its VUI timing.
    static constexpr uint32 kHEVC_SPS_Size = 256;
    // Bytes looked through after the SPS for the rest of the first access
    // unit's non-VCL units (an encoder's own SEI text can take kilobytes).
    static constexpr uint32 kHEVC_MaxPrefixBytes = 32768;

    HEVCEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo);

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aBuffer, uint32 aSize) override;

  private:
    void Step(uint8 aByte);
    void NALHeader(uint8 aByte0, uint8 aByte1);
    void ParseSPS(const uint8* aBuffer, uint32 aSize);
    void Restart();

    HEVC_status_t mStatus = HEVC_DONE;
    uint32 mWindow = 0xFFFFFFFFu;  // the last four bytes, newest in the low byte
    uint8 mHeader0 = 0;
    uint32 mSeiType = 0;
    bool mfGotSps = false;
    uint32 mBytesAfterSps = 0;
};
