// What the raw file walk needs of an AC-3 or E-AC-3 sync frame: its length,
// its sampling rate, the audio samples it carries and whether it starts a
// new period of audio (an AC-3 frame, or independent substream 0 of E-AC-3).
#pragma once

#include "frame/qvByteCursor.h"
#include "platform/util/qvTypes.h"

struct qvAC3Frame {
    uint32 mSize = 0;  // bytes, sync word included
    uint32 mSamplingRate = 0;
    uint32 mSamples = 0;  // audio samples per channel
    bool mfStartsPeriod = false;
    bool mfEAC3 = false;
};

// The sync word and the kAC3FrameHeaderSize bytes after it; false when the
// bytes are not there, carry no sync word, or are no frame of a known size.
bool qvAC3_DecodeFrame(qvByteCursor aFrame, qvAC3Frame& aOut);

// The bytes of an MLP or Dolby TrueHD major sync at aHead (the 4-byte
// access-unit header, then 0xF8726FBA or 0xF8726FBB).
bool qvAC3_IsMLPMajorSync(qvByteCursor aHead);
