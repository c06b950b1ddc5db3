// RIFF/WAVE audio files: codec, channels, rate, sample width, bit rate and
// duration from the "fmt " chunk, and the linear-PCM DLNA profiles.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT WAVParser : public qvMediaParser {
  public:
    explicit WAVParser(qvPropertyList* aProperties);
    ~WAVParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvCString GetWaveFormat(uint16 aFormatID);
    bool HandleWavAsPCM() const;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};
