// The boxes of a visual sample entry that describe the picture beyond its
// size: the codec configurations "hvcC", "av1C", "vpcC" and the SPS of
// "avcC", the colour box "colr", the HDR boxes "mdcv"/"clli" (ISO/IEC 23001-8
// style, as in ISO/IEC 14496-12) and "SmDm"/"CoLL" (VP codec binding), the
// Dolby Vision configurations; and the display rotation of a track header's
// matrix (ISO/IEC 14496-12 8.3.2).
#pragma once

#include "frame/qvByteCursor.h"
#include "platform/framework/qvMediaInfo.h"
#include "video/qvVideoFacts.h"

class qvIsoTrack;

// Reads a child box of a visual sample entry into aFacts; false for a box
// type that is not one of these.
bool qvIsoReadVideoBox(uint32 aType, qvByteCursor aPayload, qvVideoFacts& aFacts);

// The clockwise rotation of a "tkhd" payload's matrix when it is exactly one
// of the turns by 90, 180 or 270 degrees (any translation); kUnknown for the
// identity, for mirrored or scaled matrices and for a short box.
uint32 qvIsoTrackHeaderRotation(qvByteCursor aTkhd);

// Writes the facts of a video track: its rotation and those of its first
// visual sample description.
void qvIsoWriteVideoFacts(qvMediaInfo* aInfo, const qvIsoTrack& aTrack);
