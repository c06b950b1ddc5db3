// ELF binaries, recognised by their magic number: an empty record.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT ELFParser : public qvMediaParser {
  public:
    explicit ELFParser(qvPropertyList* aProperties);
    ~ELFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The record is not changed: these files have no DLNA profile.
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
