// The codec configuration records that MP4 sample entries and Matroska
// CodecPrivate carry, read into qvVideoFacts: the first SPS of an
// AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.3.3.1), the
// HEVCDecoderConfigurationRecord
// (ISO/IEC 14496-15 8.3.3, with its parameter sets and SEI), the AV1 codec
// configuration record (AV1 Codec ISO Media File Format Binding 2.3.3), the VP
// codec configuration record (VP Codec ISO Media File Format Binding, "vpcC",
// versions 0 and 1), WebM's VP9 codec feature list, the Dolby Vision
// configuration record ("dvcC"/"dvvC"/"dvwC"), and the ISO/IEC 23091-2 colour
// code points of a "colr" box of type "nclx" or "nclc".
#pragma once

#include "frame/qvByteCursor.h"
#include "video/qvVideoFacts.h"

// Each reader takes the record's bytes (for "vpcC" after its full-box
// header) and fills what it finds; false when the fixed fields are short or
// the record is of a version it does not know, with aFacts untouched.
bool qvAVC_ReadDecoderConfig(qvByteCursor aRecord, qvVideoFacts& aFacts);
bool qvHEVC_ReadDecoderConfig(qvByteCursor aRecord, qvVideoFacts& aFacts);
bool qvAV1_ReadCodecConfig(qvByteCursor aRecord, qvVideoFacts& aFacts);
bool qvVP9_ReadCodecConfig(qvByteCursor aRecord, uint8 aVersion, qvVideoFacts& aFacts);
bool qvVP9_ReadWebMCodecPrivate(qvByteCursor aFeatures, qvVideoFacts& aFacts);
bool qvDolbyVision_ReadConfig(qvByteCursor aRecord, qvVideoFacts& aFacts);
bool qvColr_Read(qvByteCursor aPayload, qvVideoFacts& aFacts);

// The Dolby Vision configuration types as four-character codes (the "dvcC",
// "dvvC" and "dvwC" boxes, and Matroska's BlockAddIDType).
bool qvDolbyVision_IsConfigType(uint32 aFourCC);
