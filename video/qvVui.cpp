/*
 * Walks the optional leading VUI fields in bitstream order; values that are not kept are still
 * read, because the position of later fields depends on them.
 */
#include "video/qvVui.h"

void qvVui_ReadHead(qvBitString& aBits, qvVuiHead& aHead, qvVideoFacts& aColour) {
    if (aBits.Get(1)) {
        aHead.mAspectRatioIdc = aBits.Get(8);
        if (aHead.mAspectRatioIdc == qvVuiHead::kExtendedSAR) {
            aHead.mSarWidth = aBits.Get(16);
            aHead.mSarHeight = aBits.Get(16);
        }
    }
    if (aBits.Get(1)) aBits.Get(1);  // overscan_appropriate_flag
    if (aBits.Get(1)) {
        aBits.Get(3);  // video_format
        aBits.Get(1);  // video_full_range_flag
        if (aBits.Get(1)) {
            uint32 primaries = aBits.Get(8);
            uint32 transfer = aBits.Get(8);
            uint32 matrix = aBits.Get(8);
            // Tested before the call, since SetColour would replace colours already held with
            // values from a truncated string.
            if (!aBits.IsOverrun()) aColour.SetColour(primaries, transfer, matrix);
        }
    }
    if (aBits.Get(1)) {
        aBits.GetUE();  // chroma_sample_loc_type_top_field
        aBits.GetUE();  // chroma_sample_loc_type_bottom_field
    }
}
