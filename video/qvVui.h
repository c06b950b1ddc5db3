// The leading fields of the video usability information that ITU-T H.264
// E.1.1 and H.265 E.2.1 share: aspect ratio, overscan, video signal type
// with its colour description, and chroma sample location.
#pragma once

#include "platform/util/qvBitString.h"
#include "video/qvVideoFacts.h"

struct qvVuiHead {
    static constexpr uint32 kExtendedSAR = 255;

    uint32 mAspectRatioIdc = 0;  // 0 (unspecified) when no aspect ratio is given
    // sar_width and sar_height, read only for kExtendedSAR.
    uint32 mSarWidth = 1;
    uint32 mSarHeight = 1;
};

// Reads those fields from aBits, which stands at vui_parameters(); the
// colour code points go to aColour when they were read whole.
void qvVui_ReadHead(qvBitString& aBits, qvVuiHead& aHead, qvVideoFacts& aColour);
