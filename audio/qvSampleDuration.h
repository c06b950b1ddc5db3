// Durations from a sample count and a rate, as the audio parsers write them:
// whole seconds cut down, milliseconds rounded to the nearest.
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
