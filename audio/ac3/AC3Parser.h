// Raw AC-3 and E-AC-3 files: the first sync frame header in the file's first
// 64 KiB gives the record.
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
    enum Element { kElement_Frame, kElement_None, kElement_End };
    // Moves past the next sync word; false when there is none.
    bool NextFrame();
    Element ParseElement(qvMediaInfo* anInfo);
    bool Scan(const uint8* aBegin, uint32 aBeginSize, qvMediaInfo* anInfo);

    uint32 mOffset = 0;
    const uint8* mBegin = nullptr;
    uint32 mBeginSize = 0;
};
