// The facts of a Matroska video track beyond its size and rate: profile,
// level and bit depth from the CodecPrivate of HEVC, AV1, VP9 and AVC, the
// Colour element (or the bitstream's colour description), HDR metadata, the
// Dolby Vision profile and the projection's roll as a clockwise rotation.
#pragma once

#include "containers/ebml/qvMatroskaFile.h"
#include "platform/framework/qvMediaInfo.h"

void qvMatroska_WriteVideoFacts(qvMediaInfo* aInfo, const TrackInfo& aTrack);
