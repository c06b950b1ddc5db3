// MPEG-1, MPEG-2 and MPEG-2.5 audio frame headers (ISO/IEC 11172-3 2.4.1.3,
// ISO/IEC 13818-3 2.4.1.3): the tables indexed by the raw header fields and
// one decoder, shared by the MP3 file parser, the raw MPEG audio parser and
// the MPEG audio elementary-stream parser.
#pragma once

#include "platform/util/qvTypes.h"

// Version ids (header bits 20-19) and layer ids (bits 18-17) as stored.
enum {
    kqvMPEGAudio_Version25 = 0,
    kqvMPEGAudio_VersionReserved = 1,
    kqvMPEGAudio_Version2 = 2,
    kqvMPEGAudio_Version1 = 3,
};
enum {
    kqvMPEGAudio_LayerReserved = 0,
    kqvMPEGAudio_Layer3 = 1,
    kqvMPEGAudio_Layer2 = 2,
    kqvMPEGAudio_Layer1 = 3,
};
constexpr uint32 kqvMPEGAudio_ChannelModeMono = 3;

// Bit rates in kbit/s by version id, layer id and bit-rate index; 0 for free
// format, index 15 and the reserved version and layer. MPEG-2.5 uses the
// MPEG-2 rows.
extern const uint32 MPEGAudioParser_BitRate[4][4][16];
// Hz by version id and sampling-frequency index; 0 where reserved.
extern const uint32 MPEGAudioParser_SamplingRate[4][4];
// Channel count by channel mode: stereo, joint stereo, dual channel, mono.
extern const uint32 MPEGAudioParser_Channels[4];
// Codec name by layer id.
extern const char* const MPEGAudioParser_Codec[4];
// Version and layer name by version id × 4 + layer id.
extern const char* const MPEGAudioParser_Layer[16];
// Channel-mode name by channel mode, for callers of the library.
extern QV_EXPORT const char* const MPEGAudioParser_Codec_Profile[4];
// Kept for callers of the library; this library does not read it.
extern const uint32 MPEGAudioParser_Divider[4][4];

struct qvMPEGAudioHeader {
    uint32 mVersion = 0;
    uint32 mLayer = 0;
    uint32 mBitRateIndex = 0;
    uint32 mSamplingIndex = 0;
    uint32 mPadding = 0;
    uint32 mChannelMode = 0;
    uint32 mEmphasis = 0;
    uint32 mBitRate = 0;       // kbit/s from the table, 0 when it gives none
    uint32 mSamplingRate = 0;  // Hz, 0 when reserved
};

// The 32-bit big-endian header word of four bytes.
inline uint32 qvMPEGAudio_Word(const uint8* aBytes) {
    return static_cast<uint32>(aBytes[0]) << 24 | static_cast<uint32>(aBytes[1]) << 16 |
           static_cast<uint32>(aBytes[2]) << 8 | aBytes[3];
}

// The 11-bit frame sync.
inline bool qvMPEGAudio_HasSync(uint32 aWord) {
    return (aWord & 0xFFE00000u) == 0xFFE00000u;
}

qvMPEGAudioHeader qvMPEGAudio_Decode(uint32 aWord);

// True when the table gives a bit rate and a sampling rate: neither version
// nor layer is reserved, the bit-rate index is neither free format nor 15,
// the sampling index is not 3.
inline bool qvMPEGAudio_IsComplete(const qvMPEGAudioHeader& aHeader) {
    return aHeader.mBitRate != 0 && aHeader.mSamplingRate != 0;
}

// Frame length in bytes: Layer I (12 × bit rate / rate + padding) × 4,
// Layer II and MPEG-1 Layer III 144 × bit rate / rate + padding, Layer III of
// MPEG-2 and MPEG-2.5 72 × bit rate / rate + padding. 0 for a header that is
// not complete.
uint32 qvMPEGAudio_FrameLength(const qvMPEGAudioHeader& aHeader);

// Audio samples per channel in one frame: 384 (Layer I), 1152 (Layer II and
// MPEG-1 Layer III), 576 (Layer III of MPEG-2 and MPEG-2.5); 0 for a reserved
// layer.
uint32 qvMPEGAudio_SamplesPerFrame(const qvMPEGAudioHeader& aHeader);

// Where a Xing or Info tag starts, from the header's first byte: after the
// Layer III side information, 32 or 17 bytes for MPEG-1 stereo or mono, 17 or
// 9 for MPEG-2 and MPEG-2.5.
uint32 qvMPEGAudio_XingOffset(const qvMPEGAudioHeader& aHeader);
// Where a VBRI tag starts, from the header's first byte.
constexpr uint32 kqvMPEGAudio_VBRIOffset = 36;

inline uint32 qvMPEGAudio_ChannelCount(const qvMPEGAudioHeader& aHeader) {
    return MPEGAudioParser_Channels[aHeader.mChannelMode & 3];
}
