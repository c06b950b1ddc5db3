// The facts of an H.264/AVC sequence parameter set that the file containers
// add to their own, beside the record keys of qvAVC_SPS.h.
#pragma once

#include "platform/util/qvTypes.h"
#include "video/qvVideoFacts.h"

// The luma bit depth (where the profile codes it) and the VUI colour
// description of the SPS at aSPS (as for qvAVC_GetSpsInfo). Only what aFacts
// does not have yet is filled. False for fewer than 3 bytes.
bool qvAVC_GetSpsFacts(const uint8* aSPS, uint32 aSPSSize, qvVideoFacts& aFacts);
