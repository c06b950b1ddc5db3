// Raw AC-3 and E-AC-3 files: the first sync frame, at the start of the file
// or right after an ID3v2 tag, gives the record once the frames after it
// chain together; the chain in the file's first 64 KiB gives the duration.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AC3Parser : public qvMediaParser {
  public:
    explicit AC3Parser(qvPropertyList* aProperties);
    ~AC3Parser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* anInfo) override;
    qvCString GetDLNAInfo() override;
    qvMediaInfo* Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd, uint32 anEndSize,
                      qvuint64 aMediaSize) override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  private:
    struct Walk;
    static bool ChainFrames(qvByteCursor aHead, qvuint64 aMediaSize, Walk& aWalk);
    static void WriteTiming(const Walk& aWalk, qvuint64 aMediaSize, qvMediaInfo* anInfo);
};
