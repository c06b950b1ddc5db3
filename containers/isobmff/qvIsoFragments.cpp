#include "containers/isobmff/qvIsoFragments.h"

#include "containers/isobmff/qvIsoBox.h"
#include "frame/qvNumeric.h"

namespace {

constexpr uint32 kTfhd_BaseDataOffset = 0x000001;
constexpr uint32 kTfhd_SampleDescriptionIndex = 0x000002;
constexpr uint32 kTfhd_DefaultSampleDuration = 0x000008;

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
};

bool ParseTfhd(qvByteCursor aPayload, qvTfhd& aTfhd) {
    uint8 version = 0;
    uint32 flags = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || !aPayload.BE32(aTfhd.mTrackId))
        return false;
    if ((flags & kTfhd_BaseDataOffset) && !aPayload.Skip(8)) return false;
    if ((flags & kTfhd_SampleDescriptionIndex) && !aPayload.Skip(4)) return false;
    if (flags & kTfhd_DefaultSampleDuration) {
        if (!aPayload.BE32(aTfhd.mDefaultDuration)) return false;
        aTfhd.mfHasDefaultDuration = true;
    }
    return true;
}

// A run whose entries overrun its box adds nothing.
qvuint64 RunDuration(qvByteCursor aPayload, uint32 aDefault) {
    uint8 version = 0;
    uint32 flags = 0, count = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || !aPayload.BE32(count)) return 0;
    if ((flags & kTrun_DataOffset) && !aPayload.Skip(4)) return 0;
    if ((flags & kTrun_FirstSampleFlags) && !aPayload.Skip(4)) return 0;
    uint32 entrySize = 0;
    for (uint32 field : {kTrun_SampleDuration, kTrun_SampleSize, kTrun_SampleFlags,
                         kTrun_SampleCompositionTimeOffset}) {
        if (flags & field) entrySize += 4;
    }
    if (static_cast<qvuint64>(count) * entrySize > aPayload.Remaining()) return 0;
    if (!(flags & kTrun_SampleDuration)) return static_cast<qvuint64>(count) * aDefault;
    qvuint64 total = 0;
    for (uint32 i = 0; i < count; ++i) {
        uint32 duration = 0;
        if (!aPayload.BE32(duration) || !aPayload.Skip(entrySize - 4)) return 0;
        total += duration;
    }
    return total;
}

}  // namespace

qvuint64 qvIsoFragmentDuration(qvByteCursor aMoof, uint32 aTrackId, uint32 aTrexDefault,
                               bool& afFound) {
    qvuint64 total = 0;
    qvIsoBoxHeader header;
    qvByteCursor traf;
    while (qvIsoNextBox(aMoof, header, traf)) {
        if (header.mType != qvIsoFourCC("traf")) continue;
        qvByteCursor tfhdPayload;
        qvTfhd tfhd;
        if (!qvIsoFindChild(traf, qvIsoFourCC("tfhd"), tfhdPayload) ||
            !ParseTfhd(tfhdPayload, tfhd) || tfhd.mTrackId != aTrackId)
            continue;
        uint32 defaultDuration = tfhd.mfHasDefaultDuration && tfhd.mDefaultDuration
                                     ? tfhd.mDefaultDuration
                                     : aTrexDefault;
        qvIsoBoxHeader child;
        qvByteCursor trun;
        while (qvIsoNextBox(traf, child, trun)) {
            if (child.mType != qvIsoFourCC("trun")) continue;
            afFound = true;
            total = qvSatAdd64(total, RunDuration(trun, defaultDuration));
        }
    }
    return total;
}
