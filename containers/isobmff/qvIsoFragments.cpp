/*
 * Adds up the duration, bytes and sample count that one movie fragment gives a chosen track. Each
 * "traf" is matched by the track id in its "tfhd", whose defaults are laid over those of the
 * caller, and then each "trun" in it is summed with the result. Totals are added to, not reset, so
 * a caller can pass the same totals for one "moof" after another.
 */
#include "containers/isobmff/qvIsoFragments.h"

#include "containers/isobmff/qvIsoBox.h"
#include "frame/qvNumeric.h"

namespace {

constexpr uint32 kTfhd_BaseDataOffset = 0x000001;
constexpr uint32 kTfhd_SampleDescriptionIndex = 0x000002;
constexpr uint32 kTfhd_DefaultSampleDuration = 0x000008;
constexpr uint32 kTfhd_DefaultSampleSize = 0x000010;

constexpr uint32 kTrun_DataOffset = 0x000001;
constexpr uint32 kTrun_FirstSampleFlags = 0x000004;
constexpr uint32 kTrun_SampleDuration = 0x000100;
constexpr uint32 kTrun_SampleSize = 0x000200;
constexpr uint32 kTrun_SampleFlags = 0x000400;
constexpr uint32 kTrun_SampleCompositionTimeOffset = 0x000800;

struct qvTfhd {
    uint32 mTrackId = 0;
    bool mfHasDefaultDuration = false;
    uint32 mDefaultDuration = 0;
    bool mfHasDefaultSize = false;
    uint32 mDefaultSize = 0;
};

bool ParseTfhd(qvByteCursor aPayload, qvTfhd& aTfhd) {
    uint8 version = 0;
    uint32 flags = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || !aPayload.BE32(aTfhd.mTrackId))
        return false;
    // Optional fields are stored in this order and only when their flag is set, so unused ones
    // must still be skipped to reach the defaults.
    if ((flags & kTfhd_BaseDataOffset) && !aPayload.Skip(8)) return false;
    if ((flags & kTfhd_SampleDescriptionIndex) && !aPayload.Skip(4)) return false;
    if (flags & kTfhd_DefaultSampleDuration) {
        if (!aPayload.BE32(aTfhd.mDefaultDuration)) return false;
        aTfhd.mfHasDefaultDuration = true;
    }
    // A header cut before its default size still gives its duration.
    if ((flags & kTfhd_DefaultSampleSize) && aPayload.BE32(aTfhd.mDefaultSize))
        aTfhd.mfHasDefaultSize = true;
    return true;
}

// A run whose entries overrun its box adds nothing.
void AddRun(qvByteCursor aPayload, const qvIsoFragmentDefaults& aDefaults,
            qvIsoFragmentTotals& aTotals) {
    uint8 version = 0;
    uint32 flags = 0, count = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || !aPayload.BE32(count)) return;
    if ((flags & kTrun_DataOffset) && !aPayload.Skip(4)) return;
    if ((flags & kTrun_FirstSampleFlags) && !aPayload.Skip(4)) return;
    uint32 entrySize = 0;
    for (uint32 field : {kTrun_SampleDuration, kTrun_SampleSize, kTrun_SampleFlags,
                         kTrun_SampleCompositionTimeOffset}) {
        // Each field present takes 4 bytes: flags 0x300 (duration and size) give entries of 8
        // bytes.
        if (flags & field) entrySize += 4;
    }
    // The product needs 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32. Entries of
    // no bytes pass with any count.
    if (static_cast<qvuint64>(count) * entrySize > aPayload.Remaining()) return;
    qvuint64 duration = 0, bytes = 0;
    // What the entries don't carry comes from the default: 1000 samples of 1024 units add 1024000
    // without a loop.
    if (!(flags & kTrun_SampleDuration)) duration = qvSatMul64(count, aDefaults.mDuration);
    if (!(flags & kTrun_SampleSize)) bytes = qvSatMul64(count, aDefaults.mSize);
    // Entries here have at least 4 bytes, so the check above bounds the loop by the size of the
    // box, not by the count alone.
    if (flags & (kTrun_SampleDuration | kTrun_SampleSize)) {
        for (uint32 i = 0; i < count; ++i) {
            uint32 value = 0;
            if ((flags & kTrun_SampleDuration) && aPayload.BE32(value))
                duration = qvSatAdd64(duration, value);
            if ((flags & kTrun_SampleSize) && aPayload.BE32(value))
                bytes = qvSatAdd64(bytes, value);
            // Flags and composition offset follow the two values read. With all four fields
            // present, 16 - 8 = 8 bytes are skipped.
            uint32 rest = entrySize - 4 * (((flags & kTrun_SampleDuration) ? 1 : 0) +
                                           ((flags & kTrun_SampleSize) ? 1 : 0));
            if (!aPayload.Skip(rest)) return;
        }
    }
    aTotals.mDuration = qvSatAdd64(aTotals.mDuration, duration);
    aTotals.mBytes = qvSatAdd64(aTotals.mBytes, bytes);
    aTotals.mSamples = qvSatAdd64(aTotals.mSamples, count);
}

}  // namespace

void qvIsoAddFragment(qvByteCursor aMoof, uint32 aTrackId, const qvIsoFragmentDefaults& aTrex,
                      qvIsoFragmentTotals& aTotals) {
    qvIsoBoxHeader header;
    qvByteCursor traf;
    while (qvIsoNextBox(aMoof, header, traf)) {
        if (header.mType != qvIsoFourCC("traf")) continue;
        qvByteCursor tfhdPayload;
        qvTfhd tfhd;
        if (!qvIsoFindChild(traf, qvIsoFourCC("tfhd"), tfhdPayload) ||
            !ParseTfhd(tfhdPayload, tfhd) || tfhd.mTrackId != aTrackId)
            continue;
        // A fresh copy for each "traf" keeps one fragment's defaults from reaching the next.
        qvIsoFragmentDefaults defaults = aTrex;
        // A default duration of 0 leaves aTrex's in place, while a default size of 0 replaces it.
        if (tfhd.mfHasDefaultDuration && tfhd.mDefaultDuration)
            defaults.mDuration = tfhd.mDefaultDuration;
        if (tfhd.mfHasDefaultSize) defaults.mSize = tfhd.mDefaultSize;
        qvIsoBoxHeader child;
        qvByteCursor trun;
        // The search for "tfhd" used a copy of the cursor, so this walk starts at the first child
        // and finds runs wherever they stand.
        while (qvIsoNextBox(traf, child, trun)) {
            if (child.mType != qvIsoFourCC("trun")) continue;
            // Set before the run is parsed, so it is true even when the run adds nothing.
            aTotals.mfFound = true;
            AddRun(trun, defaults, aTotals);
        }
    }
}
