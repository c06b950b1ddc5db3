// The ADTS header decoder (ISO/IEC 13818-7 6.2, ISO/IEC 14496-3 1.A.3.2)
// shared by the raw AAC file parser and the ADTS stream parser.
#pragma once

#include "platform/framework/qvMediaInfo.h"
#include "platform/util/qvTypes.h"

// By profile (0 Main, 1 LC, 2 SSR, 3 LTP).
extern const char* const ADTS_AAC_Codec[4];
extern const char* const ADTS_Format_Profile[4];

// The fixed and variable ADTS header, CRC left out.
constexpr uint32 kAAC_HeaderSize = 7;

// Decodes the ADTS header at aBegin + anOffset. *aFrameLength is written once
// the sync word and layer are right; on success *aBitrate gets the frame's
// bit rate and the header's keys go to *anInfo, which is created when NULL.
// False, with the record untouched, for a header that does not fit in
// aBeginSize or that no decoder could play.
bool AACParser_GetFrameInfo(const uint8* aBegin, uint32 aBeginSize, uint32 anOffset,
                            uint32* aFrameLength, qvMediaInfo** anInfo, uint32* aBitrate);
