// WavPack files ("wvpk" blocks, WavPack 4 and 5): rate, channels, sample
// width and total samples from the first block and its metadata, lossless
// or hybrid, and the APEv2 tag at the end.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT WavPackParser : public qvMediaParser {
  public:
    explicit WavPackParser(qvPropertyList* aProperties);
    ~WavPackParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
