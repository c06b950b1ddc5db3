// A DTS elementary stream in an MPEG multiplex: access units start with a
// core frame, an extension substream, or both. The first core header, the
// first substream header with its asset descriptors and the components an
// asset starts with give the stream's record.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT DTSEltStreamParser : public qvElementaryStreamParser {
  public:
    enum DTS_status_t {
        DTS_DONE = 0,
        DTS_FIND_FRAME = 1,
        DTS_PARSE_CORE_FRAME = 2,
        DTS_PARSE_EXTENSION_FRAME = 3,
        DTS_PARSE_EXTENSION_ASSET = 4,
        DTS_SKIP_FRAME_PAYLOAD = 5,
        DTS_FAILED = 6,
    };

    DTSEltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo);
    ~DTSEltStreamParser() override = default;

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aData, uint32 aSize) override;
    virtual void FindFrame(const uint8* aData, uint32 aSize);
    virtual void ParseCoreFrame(const uint8* aData, uint32 aSize);
    virtual void ParseExtendedFrame(const uint8* aData, uint32 aSize);
    virtual void ParseExtendedAssets(const uint8* aData, uint32 aSize);
    virtual void SkipFramePayload();

  private:
    void Skip(uint32 aCount);

    DTS_status_t mDTSStatus = DTS_DONE;
    uint32 mDTSHeader = 0;  // the last sync word read
    bool mCoreFound = false;
    bool mExtensionFound = false;
    uint32 mAssetCount = 0;  // assets still to look at
    uint32 mSkipLeft = 0;    // substream bytes beyond those read into the buffer
};
