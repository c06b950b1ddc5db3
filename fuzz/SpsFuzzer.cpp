// Arbitrary bytes as an AVC sequence parameter set (the RBSP after the NAL
// header byte, ISO/IEC 14496-10 7.3.2.1.1), through the full decoder and the
// profile-only one, and as an HEVC one (after the two-byte NAL unit header,
// ITU-T H.265 7.3.2.2) and a prefix SEI payload. The file parsers reach only the profile-only path,
// and the elementary-stream parsers reach the full one only behind a whole transport stream: this
// target reaches VUI, HRD and scaling lists directly.
#include "fuzz/FuzzHarness.h"
#include "video/avc/qvAVC_SPS.h"
#include "video/hevc/qvHEVC_SPS.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvFuzz::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    if (aSize > 0xFFFFFFFFu) return 0;
    for (bool fProfileOnly : {false, true}) {
        qvMediaInfo info;
        qvAVC_GetSpsInfo(&info, aData, static_cast<uint32>(aSize), fProfileOnly);
    }
    if (aSize) (void)qvAVC_IsNALaSPS(aData[0]);
    qvMediaInfo hevc;
    qvHEVC_GetSpsInfo(&hevc, aData, static_cast<uint32>(aSize));
    (void)qvHEVC_IsHDRSei(aData, static_cast<uint32>(aSize));
    return 0;
}
