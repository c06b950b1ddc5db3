// Movie fragments (ISO/IEC 14496-12 8.8): the duration that one "moof" adds
// to a track, from its track fragment headers "tfhd" and runs "trun".
#pragma once

#include "frame/qvByteCursor.h"

// The sum, in media time units, of the sample durations of every run of the
// track's fragments in this "moof" payload: per-sample durations where a run
// carries them, else the "tfhd" default, else aTrexDefault. afFound tells
// whether a fragment of the track with both a header and a run was seen.
qvuint64 qvIsoFragmentDuration(qvByteCursor aMoof, uint32 aTrackId, uint32 aTrexDefault,
                               bool& afFound);
