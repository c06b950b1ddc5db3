// AIFF and AIFF-C audio files (Audio Interchange File Format 1.3, and its
// compressed form of 1991): channels, frames, sample width and rate from the
// "COMM" chunk, the compression type, and tags from the text chunks and an
// embedded ID3v2 tag.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AIFFParser : public qvMediaParser {
  public:
    explicit AIFFParser(qvPropertyList* aProperties);
    ~AIFFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

// The 80-bit IEEE 754 extended value of AIFF's sample rate (sign, 15-bit
// exponent, 64-bit mantissa with an explicit integer bit), rounded to whole
// hertz; 0 for a negative, zero, infinite or non-number value, or one that
// does not fit in 32 bits.
QV_EXPORT uint32 qvAIFF_ExtendedToRate(const uint8 (&aBytes)[10]);
