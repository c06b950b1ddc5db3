#include "audio/riff/qvWaveFormat.h"

namespace {

// Walked from the top; the row with code 0 ends the walk and names every tag
// not listed above it.
constexpr qvWaveFormat sWaveFormat[] = {
    {0x0001, "PCM"},
    {0x0002, "ADPCM"},
    {0x0006, "ALAW"},
    {0x0030, "AC2_DOLBY"},
    {0x0032, "MSN"},
    {0x0055, "MP3"},
    {0x0092, "AC3_DOLBY_SPDIF"},
    {0x00FF, "AAC"},
    {0x0241, "AC3_ESST"},
    {0x0AAC, "AAC"},
    {0x0000, "UNKNOWN"},
};

}  // namespace

const char* qvWaveFormat_Name(uint16 aTag) {
    for (const qvWaveFormat& row : sWaveFormat) {
        if (row.mCode == 0 || row.mCode == aTag) return row.mName;
    }
    return "UNKNOWN";
}
