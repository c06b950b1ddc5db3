// The AC-3 tables the library exports (ATSC A/52 5.4): sampling rates by
// fscod, nominal bit rates, channels and channel positions by acmod, the
// bit-stream modes by bsmod and the surround flags by dsurmod.
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

extern "C" {
extern QV_EXPORT const uint32 AC3_SamplingRate[4];
extern QV_EXPORT const uint16 AC3_BitRate[19];  // kbit/s by frmsizecod / 2
extern QV_EXPORT const uint16 AC3_Channels[8];  // by acmod, without the LFE channel
extern QV_EXPORT const char* const AC3_ChannelPositions[8];
extern QV_EXPORT const char* const AC3_Mode[8];
extern QV_EXPORT const char* const AC3_Surround[4];
}
