// Sample descriptions of the "stsd" box: audio and visual sample entries
// (ISO/IEC 14496-12 8.5.2, with the QuickTime sound versions 1 and 2), the
// elementary stream descriptor "esds" (ISO/IEC 14496-1 7.2.6) with its MPEG-4
// AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1), the AVC configuration "avcC"
// (ISO/IEC 14496-15 5.2.4) and the protection scheme boxes "sinf"/"frma"/"schm".
#pragma once

#include <vector>

#include "audio/aac/AACAudioConfig.h"
#include "frame/qvByteCursor.h"
#include "video/qvVideoFacts.h"

// The MPEG-4 AudioSpecificConfig of a decoder-specific info descriptor.
using qvIsoAudioDecoderConfig = qvAACAudioSpecificConfig;

struct qvIsoSampleDescription {
    enum Type { TYPE_UNKNOWN = 0, TYPE_MPEG = 1, TYPE_PROTECTED = 2, TYPE_AVC = 3 };
    enum { kMaxDecoderInfo = 64 };

    uint32 mFormat = 0;          // the entry's own type, e.g. "mp4a" or "encv"
    uint32 mOriginalFormat = 0;  // from "frma" in a protected entry, else mFormat
    bool mfProtected = false;
    uint32 mSchemeType = 0;

    bool mfAudio = false;  // an audio sample entry layout was read
    uint16 mChannelCount = 0;
    uint32 mSampleRate = 0;
    uint16 mSampleSize = 0;
    bool mfVideo = false;  // a visual sample entry layout was read
    uint16 mWidth = 0;
    uint16 mHeight = 0;

    bool mfHasEsds = false;
    uint8 mObjectTypeId = 0;
    uint32 mMaxBitrate = 0;
    uint32 mAvgBitrate = 0;
    uint8 mDecoderInfo[kMaxDecoderInfo] = {};
    uint32 mDecoderInfoSize = 0;  // bytes held, at most kMaxDecoderInfo

    bool mfHasAvcC = false;
    uint8 mAvcProfile = 0;
    uint8 mAvcLevel = 0;

    // Profile, bit depth, colour, HDR and Dolby Vision facts of the entry's
    // codec configuration and colour boxes.
    qvVideoFacts mVideoFacts;

    // The description as seen from outside: protected first, then by content.
    Type GetType() const;
    // This description with the protection taken off: the format becomes the
    // one "frma" names.
    qvIsoSampleDescription GetOriginalSampleDescription() const;
    // First audio object type of the decoder information, 0 without one.
    uint8 GetMpeg4AudioObjectType() const;
};

// Reads the entries of an "stsd" payload, which begins with its full-box
// header and entry count; at most 16 entries are kept. afAudio / afVideo
// select the entry layout from the track handler. False when the header is
// short or the count claims more entries than the payload could hold.
bool qvIsoParseSampleDescriptions(qvByteCursor aStsd, bool afAudio, bool afVideo,
                                  std::vector<qvIsoSampleDescription>& aOut);

// Name of an MPEG-4 audio object type for log lines.
const char* qvIsoAudioObjectTypeName(uint8 aObjectType);
