// PNG pictures: size and colour depth from IHDR, title, author and date of
// creation from tEXt chunks, and the PNG_LRG profile.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT PNGParser : public qvMediaParser {
  public:
    explicit PNGParser(qvPropertyList* aProperties);
    ~PNGParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
