// WAVE format tags (the wFormatTag of a WAVEFORMATEX, as registered in
// Microsoft's mmreg.h) and the codec names the record uses for them. One
// table serves the WAV parser and the RIFF/AVI parser's audio stream formats.
#pragma once

#include "platform/util/qvTypes.h"

struct qvWaveFormat {
    uint16 mCode;
    const char* mName;
};

constexpr uint16 kqvWaveFormat_PCM = 0x0001;
constexpr uint16 kqvWaveFormat_MP3 = 0x0055;
constexpr uint16 kqvWaveFormat_AAC = 0x0AAC;
constexpr uint16 kqvWaveFormat_Extensible = 0xFFFE;

// The codec name of a format tag; "UNKNOWN" for a tag the table does not hold
// (tag 0 included).
const char* qvWaveFormat_Name(uint16 aTag);
