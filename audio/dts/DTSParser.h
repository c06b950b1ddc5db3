// DTS-HD container files: codec, sampling rate, channels, bit rates and
// duration from the metadata chunks, and the DTS, DTSHD_HRA, DTSHD_MA or
// DTSHD_LBR profile. Raw DTS streams without the container are refused.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT DTSParser : public qvMediaParser {
  public:
    explicit DTSParser(qvPropertyList* aProperties);
    ~DTSParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
