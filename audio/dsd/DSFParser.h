// DSF files (the DSD Stream File format, version 1): channels, rate and
// sample count from the "fmt " chunk, and the ID3v2 tag at the offset the
// "DSD " chunk gives.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT DSFParser : public qvMediaParser {
  public:
    explicit DSFParser(qvPropertyList* aProperties);
    ~DSFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
