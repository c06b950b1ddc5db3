// Movie fragments (ISO/IEC 14496-12 8.8): what one "moof" adds to a track,
// from its track fragment headers "tfhd" and runs "trun": sample durations,
// the count of samples and their sizes.
#pragma once

#include "frame/qvByteCursor.h"

// A track's defaults from its "trex" box, used where neither the run nor the
// fragment header gives a value.
struct qvIsoFragmentDefaults {
    uint32 mDuration = 0;
    uint32 mSize = 0;
};

// Sums over the fragments walked; they saturate instead of wrapping.
struct qvIsoFragmentTotals {
    qvuint64 mDuration = 0;  // media time units
    qvuint64 mSamples = 0;
    qvuint64 mBytes = 0;
    bool mfFound = false;  // a fragment of the track with a header and a run
};

// Adds every run of the track's fragments in this "moof" payload: per-sample
// durations and sizes where a run carries them, else the "tfhd" defaults,
// else aTrex's.
void qvIsoAddFragment(qvByteCursor aMoof, uint32 aTrackId, const qvIsoFragmentDefaults& aTrex,
                      qvIsoFragmentTotals& aTotals);
