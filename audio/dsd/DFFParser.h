// DSDIFF files (Philips DSD Interchange File Format 1.5, "FRM8" of form
// "DSD "): rate, channels and compression from the "PROP" chunk, duration
// from the sound data or the DST frame count, and tags from the edited
// master information ("DIIN") and an "ID3 " chunk.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT DFFParser : public qvMediaParser {
  public:
    explicit DFFParser(qvPropertyList* aProperties);
    ~DFFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
