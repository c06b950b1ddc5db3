// AAC in LOAS/LATM framing (ISO/IEC 14496-3 1.7: AudioSyncStream carrying
// AudioMuxElements): the StreamMuxConfig of the first element that carries
// one gives the stream's record once the next LOAS header follows right
// behind the element.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

extern QV_EXPORT const char* const LATM_AAC_Codec[4];

class QV_EXPORT AACLATMEltStreamParser : public qvElementaryStreamParser {
  public:
    enum LATM_status_t {
        LATM_DONE = 0,
        LATM_FIND_FRAME = 1,
        LATM_PARSE_FRAME = 2,
        LATM_CHECK_FRAME = 3,
        LATM_ERROR = 4,
        // The part of an element beyond the parser's buffer is skipped.
        LATM_SKIP_FRAME = 5,
    };

    AACLATMEltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~AACLATMEltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
    virtual void FindFrame(const uint8* aData, uint32 aSize);
    virtual void ParseFrame(const uint8* aData, uint32 aSize);
    virtual void CheckFrame(const uint8* aData, uint32 aSize);

  private:
    // Asks for the AudioMuxElement of aLength bytes after a LOAS header.
    void RequestElement(uint32 aLength);
    void RequestNextHeader();
    bool ReadConfig(const uint8* aData, uint32 aSize);

    LATM_status_t mAACStatus = LATM_DONE;
    uint32 mLATMHeader = 0;
    bool mConfigFound = false;
    uint32 mFrameCount = 0;
    uint32 mSkipLeft = 0;  // bytes of the element after those read
};
