// H.264/AVC sequence parameter sets: the video properties an SPS carries
// (profile, level, cropped size, display aspect ratio, frame rate, bit rate,
// chroma format), decoded from the NAL unit payload.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

// True for a NAL header byte of a sequence parameter set: forbidden bit clear,
// nal_ref_idc non-zero, nal_unit_type 7.
QV_EXPORT bool qvAVC_IsNALaSPS(uint8 aNALUnitType);

// aSPS points at profile_idc, just after the NAL header byte, and still holds
// its emulation-prevention bytes. Writes "vp" and "vl", and with
// afGetProfileOnly false also the size, aspect ratio, frame rate, bit rate and
// chroma keys. Returns false, writing nothing, for fewer than 3 bytes.
QV_EXPORT bool qvAVC_GetSpsInfo(qvMediaInfo* aMediaInfo, const uint8* aSPS, uint32 aSPSSize,
                                bool afGetProfileOnly);
