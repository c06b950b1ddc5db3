// Windows executables: the "MZ" stub whose header offset (at 60) points to a "PE" header. An empty
// record.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT EXEParser : public qvMediaParser {
  public:
    explicit EXEParser(qvPropertyList* aProperties);
    ~EXEParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The record is not changed: these files have no DLNA profile.
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
