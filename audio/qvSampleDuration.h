// Durations from a sample count and a rate, as the audio parsers write them:
// whole seconds cut down, milliseconds rounded to the nearest; the rate
// estimated from them, and the audio item of a record of the parser's type.
#pragma once

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/framework/qvMediaInfo.h"

// "du" and "dm" for aSamples at aRate hertz; nothing when the rate is 0.
inline void qvSampleDuration_Write(qvuint64 aSamples, uint32 aRate, qvMediaInfo& aInfo) {
    if (aRate == 0) return;
    aInfo.Set(kqvInfo_Duration, qvClampU32(aSamples / aRate));
    // (samples * 1000 + rate / 2) / rate, without overflow for any count.
    qvuint64 ms = qvSatMulDiv64(aSamples, 1000, aRate);
    qvuint64 rest = qvSatMul64(aSamples % aRate, 1000) % aRate;
    if (rest * 2 >= aRate) ms = qvSatAdd64(ms, 1);
    aInfo.Set(kqvInfo_DurationMs, qvClampU32(ms));
}

// "ea" from aBytes over the "dm" already written; nothing without either.
inline void qvSampleDuration_WriteEstimatedRate(qvuint64 aBytes, qvMediaInfo& aInfo) {
    const uint32 ms = aInfo.GetUInt32(kqvInfo_DurationMs, 0);
    if (aBytes != 0 && ms != 0)
        aInfo.Set(kqvInfo_AudioEstimatedBitRate, qvSatMulDiv32(aBytes, 8000, ms));
}

// An audio item when the record carries aMimeType; false (and nothing
// written) for a record of another kind. These formats have no DLNA profile.
inline bool qvAudio_ClaimRecord(qvMediaInfo* aInfo, const char* aMimeType) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType, "") != aMimeType) return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    return true;
}
