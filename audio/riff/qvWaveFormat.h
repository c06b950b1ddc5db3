// WAVE format tags (the wFormatTag of a WAVEFORMATEX, as registered in
// Microsoft's mmreg.h) and the codec names the record uses for them. One
// table serves the WAV parser and the RIFF/AVI parser's audio stream formats.
#pragma once

#include "frame/qvByteCursor.h"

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

// The tag that names the codec: for WAVE_FORMAT_EXTENSIBLE, the tag carried in
// the SubFormat GUID of the extension (aFmt is the whole fmt payload); the tag
// itself otherwise, or when the extension is missing or its GUID is not one of
// the tag-based ones.
uint16 qvWaveFormat_EffectiveTag(uint16 aTag, qvByteCursor aFmt);

// The size of a fmt payload that holds the WAVE_FORMAT_EXTENSIBLE SubFormat.
constexpr uint32 kqvWaveFormat_ExtensibleSize = 40;
