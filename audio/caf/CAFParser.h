// Core Audio Format files ("caff", version 1): the audio description, the
// duration from the packet table or the data size, and the "info" strings.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT CAFParser : public qvMediaParser {
  public:
    explicit CAFParser(qvPropertyList* aProperties);
    ~CAFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

// A big-endian IEEE 754 double as whole hertz (rounded); 0 for a negative,
// infinite or non-number value, or one that does not fit in 32 bits.
QV_EXPORT uint32 qvCAF_DoubleToRate(qvuint64 aBits);
