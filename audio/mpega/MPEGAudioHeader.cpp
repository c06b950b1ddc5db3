/*
 * Splits the 32-bit header word of an MPEG audio frame into fields and derives the frame's layout
 * from them. qvMPEGAudio_Decode looks up the rates in tables indexed by the raw header bits; the
 * other functions take its result and give the frame's length, its sample count and the position
 * of a Xing or Info tag. Reserved values land on table entries of 0.
 */
#include "audio/mpega/MPEGAudioHeader.h"

// ISO/IEC 11172-3 2.4.2.3 (MPEG-1) and ISO/IEC 13818-3 2.4.2.3 (MPEG-2, also
// used by MPEG-2.5).
const uint32 MPEGAudioParser_BitRate[4][4][16] = {
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{0}, {0}, {0}, {0}},
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
};

// In Hz, by raw version bits, then sampling index: row 0 is MPEG-2.5, 1 reserved, 2 MPEG-2 and 3
// MPEG-1.
const uint32 MPEGAudioParser_SamplingRate[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

const uint32 MPEGAudioParser_Channels[4] = {2, 2, 2, 1};

// Layer bits count downwards: 1 is Layer III and 3 is Layer I.
const char* const MPEGAudioParser_Codec[4] = {"", "MP3", "MP2", "MP1"};

// Laid out as version * 4 + layer, so MPEG-1 Layer III is 3 * 4 + 1 = 13.
const char* const MPEGAudioParser_Layer[16] = {
    "", "MPEG2.5-L3", "MPEG2.5-L2", "MPEG2.5-L1", "", "",         "",         "",
    "", "MPEG2-L3",   "MPEG2-L2",   "MPEG2-L1",   "", "MPEG1-L3", "MPEG1-L2", "MPEG1-L1"};

const char* const MPEGAudioParser_Codec_Profile[4] = {"", "Joint stereo", "Dual mono", ""};

const uint32 MPEGAudioParser_Divider[4][4] = {
    {144, 72, 144, 144}, {144, 144, 144, 144}, {72, 72, 72, 72}, {144, 144, 144, 48}};

// For 0xFFFB9064 this gives version 3, layer 1, bit-rate index 9 and sampling index 0, hence 128
// kbit/s and 44100 Hz. Two-bit and four-bit masks keep each index inside its table.
qvMPEGAudioHeader qvMPEGAudio_Decode(uint32 aWord) {
    qvMPEGAudioHeader header;
    header.mVersion = (aWord >> 19) & 3;
    header.mLayer = (aWord >> 17) & 3;
    header.mBitRateIndex = (aWord >> 12) & 15;
    header.mSamplingIndex = (aWord >> 10) & 3;
    header.mPadding = (aWord >> 9) & 1;
    header.mChannelMode = (aWord >> 6) & 3;
    header.mEmphasis = aWord & 3;
    header.mBitRate = MPEGAudioParser_BitRate[header.mVersion][header.mLayer][header.mBitRateIndex];
    header.mSamplingRate = MPEGAudioParser_SamplingRate[header.mVersion][header.mSamplingIndex];
    return header;
}

uint32 qvMPEGAudio_FrameLength(const qvMPEGAudioHeader& aHeader) {
    // Leaves before the sampling rate is used as a divisor.
    if (!qvMPEGAudio_IsComplete(aHeader)) return 0;
    const uint32 bitRate = aHeader.mBitRate * 1000;
    if (aHeader.mLayer == kqvMPEGAudio_Layer1)
        return (12 * bitRate / aHeader.mSamplingRate + aHeader.mPadding) * 4;
    // Samples per frame divided by 8 bits: 1152 / 8 = 144 and 576 / 8 = 72. At 128 kbit/s and
    // 44100 Hz, 144 gives 417 bytes, or 418 with padding.
    const uint32 coefficient =
        (aHeader.mLayer == kqvMPEGAudio_Layer3 && aHeader.mVersion != kqvMPEGAudio_Version1) ? 72
                                                                                             : 144;
    return coefficient * bitRate / aHeader.mSamplingRate + aHeader.mPadding;
}

uint32 qvMPEGAudio_SamplesPerFrame(const qvMPEGAudioHeader& aHeader) {
    switch (aHeader.mLayer) {
        case kqvMPEGAudio_Layer1:
            return 384;
        case kqvMPEGAudio_Layer2:
            return 1152;
        case kqvMPEGAudio_Layer3:
            return aHeader.mVersion == kqvMPEGAudio_Version1 ? 1152 : 576;
        default:
            return 0;
    }
}

// Counted from the frame's start: the 4 header bytes plus the Layer III side information, whose
// size depends on version and channel mode.
uint32 qvMPEGAudio_XingOffset(const qvMPEGAudioHeader& aHeader) {
    const bool mono = aHeader.mChannelMode == kqvMPEGAudio_ChannelModeMono;
    if (aHeader.mVersion == kqvMPEGAudio_Version1) return mono ? 4 + 17 : 4 + 32;
    return mono ? 4 + 9 : 4 + 17;
}
