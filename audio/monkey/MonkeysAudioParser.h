// Monkey's Audio files ("MAC "): the file version, rate, channels, sample
// width and frame count from the descriptor and header (versions 3.80 to
// 3.99, both header layouts), and the APEv2 tag at the end.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT MonkeysAudioParser : public qvMediaParser {
  public:
    explicit MonkeysAudioParser(qvPropertyList* aProperties);
    ~MonkeysAudioParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
