// TIFF and BigTIFF pictures: size, colour depth and orientation from the image
// file directories.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

// Byte-order marks of a TIFF header.
extern QV_EXPORT const char kTIFF_BIGENDIAN[3];
extern QV_EXPORT const char kTIFF_LITTLEENDIAN[3];

constexpr uint16 kTIFF_VERSION = 42;
constexpr uint16 kTIFFTAG_IMAGEWIDTH = 256;
constexpr uint16 kTIFFTAG_IMAGELENGTH = 257;
constexpr uint16 kTIFFTAG_BITSPERSAMPLE = 258;
constexpr uint16 kTIFFTAG_PHOTOMETRICINTERPRETATION = 262;

struct TIFFDirEntry;

class QV_EXPORT TIFFParser : public qvMediaParser {
  public:
    explicit TIFFParser(qvPropertyList* aProperties);
    ~TIFFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

    // Two or four bytes, big-endian when afSwap is set, else little-endian.
    static uint16 SwapShort(bool afSwap, const uint8* aBytes);
    static uint32 SwapLong(bool afSwap, const uint8* aBytes);
    // The value of a SHORT, LONG or ASCII entry whose value field was read
    // with SwapLong; 0 for other types.
    static uint32 GetValue(bool afSwap, const TIFFDirEntry& aEntry);
    // True when a file of this byte order is decoded with swapping here.
    static bool SwapFor(bool afBigEndianFile) { return afBigEndianFile != IsBigEndianPlatform(); }
};
