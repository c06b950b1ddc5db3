#include "audio/riff/qvWaveFormat.h"

#include <cstring>

namespace {

// Walked from the top; the row with code 0 ends the walk and names every tag
// not listed above it.
constexpr qvWaveFormat sWaveFormat[] = {
    {0x0001, "PCM"},
    {0x0002, "ADPCM"},
    // IEEE floating-point samples: the name other containers' parsers give
    // them too.
    {0x0003, "PCM"},
    {0x0006, "ALAW"},
    {0x0007, "MULAW"},
    {0x0011, "IMA_ADPCM"},
    {0x0030, "AC2_DOLBY"},
    {0x0032, "MSN"},
    {0x0055, "MP3"},
    {0x0092, "AC3_DOLBY_SPDIF"},
    {0x00FF, "AAC"},
    {0x0241, "AC3_ESST"},
    {0x0AAC, "AAC"},
    {0x2000, "AC3"},
    {0x2001, "DTS"},
    {0x0000, "UNKNOWN"},
};

// The KSDATAFORMAT_SUBTYPE_* GUIDs of mmreg.h/ksmedia.h: a format tag in the
// first two bytes (little-endian), then this fixed tail.
constexpr uint8 kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t kSubFormatOffset = 24;  // of the fmt payload, after cbSize and its fields

}  // namespace

uint16 qvWaveFormat_EffectiveTag(uint16 aTag, qvByteCursor aFmt) {
    if (aTag != kqvWaveFormat_Extensible) return aTag;
    uint16 subTag = 0;
    uint8 tail[sizeof kSubFormatTail];
    if (!aFmt.SeekTo(kSubFormatOffset) || !aFmt.LE16(subTag) || !aFmt.Bytes(tail, sizeof tail))
        return aTag;
    return std::memcmp(tail, kSubFormatTail, sizeof tail) == 0 ? subTag : aTag;
}

const char* qvWaveFormat_Name(uint16 aTag) {
    for (const qvWaveFormat& row : sWaveFormat) {
        if (row.mCode == 0 || row.mCode == aTag) return row.mName;
    }
    return "UNKNOWN";
}
