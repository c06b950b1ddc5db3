// The duration of a Matroska file whose Info holds none (a live recording, a
// file written to a pipe), from one bounded read of the file's end.
#pragma once

#include "platform/framework/qvMediaParserStream.h"

// The end of the file's last block in nanoseconds: the last Cluster's
// Timecode plus the largest time of its blocks (and that block's
// BlockDuration, when given), all in aTimecodeScale units. When the tail holds
// no Cluster start, the last CuePoint's CueTime of a Cues element there.
// False when the stream's size is unknown or the tail shows neither.
bool qvMatroska_TailDuration(qvMediaParserStream& aStream, qvuint64 aTimecodeScale,
                             qvuint64& aNanoseconds);
