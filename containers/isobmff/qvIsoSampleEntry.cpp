/*
 * Reads the entries of an "stsd" box into sample descriptions. Each entry goes through ParseEntry,
 * which reads the fixed fields that suit the track's media type and then walks the child boxes
 * behind them. The field readers take the entry's cursor by reference and must leave it at the
 * first child; the child readers work on copies. Children come second because some correct what
 * the fixed fields said, such as rate and channel count. Damage in an entry leaves a partly filled
 * description in the list, and the getters judge it by the flags that were set.
 */
#include "containers/isobmff/qvIsoSampleEntry.h"

#include <cstring>

#include "audio/aac/AACAudioConfig.h"
#include "containers/isobmff/qvIsoBox.h"
#include "containers/isobmff/qvIsoVideoBoxes.h"
#include "platform/util/qvBitString.h"

namespace {

// More entries than this in one "stsd" is not a real file; the rest are ignored.
constexpr uint32 kMaxSampleDescriptions = 16;

// Descriptor tags inside "esds". They nest: the decoder configuration lies in the ES descriptor,
// the decoder specific info in the configuration.
constexpr uint8 kTag_ES = 0x03;
constexpr uint8 kTag_DecoderConfig = 0x04;
constexpr uint8 kTag_DecoderSpecificInfo = 0x05;

// These lengths decide where the child boxes start. One that is off by a few bytes would make the
// box walk begin in the middle of a field.
constexpr uint32 kAudioEntryFields = 20;  // after the 8 common bytes
constexpr uint32 kQtSoundV1Extra = 16;    // QuickTime sound description version 1
constexpr uint32 kQtSoundV2Extra = 36;    // version 2
constexpr uint32 kVisualEntryFields = 70;

struct qvAudioObjectName {
    uint8 mType;
    const char* mName;
};

// Types missing from this table are reported as "Unknown".
constexpr qvAudioObjectName sAudioObjectNames[] = {
    {1, "AAC Main"},
    {2, "AAC Low Complexity"},
    {3, "AAC Scalable Sample Rate"},
    {4, "AAC Long Term Prediction"},
    {5, "Spectral Band Replication"},
    {6, "AAC Scalable"},
    {7, "TwinVQ"},
    {8, "CELP"},
    {9, "HVXC"},
    {17, "Error Resilient AAC Low Complexity"},
    {19, "Error Resilient AAC Long Term Prediction"},
    {20, "Error Resilient AAC Scalable"},
    {22, "Error Resilient BSAC"},
    {23, "Error Resilient AAC Low Delay"},
    {29, "Parametric Stereo"},
    {32, "MPEG Layer 1"},
    {33, "MPEG Layer 2"},
    {34, "MPEG Layer 3"},
    {36, "Audio Lossless"},
    {39, "Error Resilient AAC Enhanced Low Delay"},
};

// Expandable descriptor size of ISO/IEC 14496-1 8.3.3: at most four bytes of 7 bits.
bool ReadDescriptorSize(qvByteCursor& aCursor, uint32& aSize) {
    aSize = 0;
    // The high bit of a byte says that another follows: 0x81 0x05 gives 1 * 128 + 5 = 133. Writers
    // may pad, so 0x80 0x80 0x80 0x22 is 34. After a fourth byte the size is taken as complete
    // whatever its high bit says.
    for (int i = 0; i < 4; ++i) {
        uint8 byte = 0;
        if (!aCursor.U8(byte)) return false;
        aSize = (aSize << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80u)) return true;
    }
    return true;
}

// The next descriptor: its tag and a cursor over its body, which must fit.
bool NextDescriptor(qvByteCursor& aParent, uint8& aTag, qvByteCursor& aBody) {
    uint32 size = 0;
    if (!aParent.U8(aTag) || !ReadDescriptorSize(aParent, size)) return false;
    // Also moves aParent behind the body, so the next call reads the sibling.
    return aParent.Sub(size, aBody);
}

bool ParseDecoderConfig(qvByteCursor aBody, qvIsoSampleDescription& aDesc) {
    uint8 streamType = 0;
    uint32 bufferSize = 0;
    if (!aBody.U8(aDesc.mObjectTypeId) || !aBody.U8(streamType) || !aBody.BE24(bufferSize) ||
        !aBody.BE32(aDesc.mMaxBitrate) || !aBody.BE32(aDesc.mAvgBitrate))
        return false;
    uint8 tag = 0;
    qvByteCursor info;
    // A missing or broken inner descriptor ends the loop without failing, so the object type and
    // bitrates stand even without decoder info.
    while (!aBody.AtEnd() && NextDescriptor(aBody, tag, info)) {
        if (tag != kTag_DecoderSpecificInfo) continue;
        // Longer info is cut to kMaxDecoderInfo. mDecoderInfoSize then holds the count kept, not
        // the descriptor's own length.
        size_t keep = info.Size() < qvIsoSampleDescription::kMaxDecoderInfo
                          ? info.Size()
                          : static_cast<size_t>(qvIsoSampleDescription::kMaxDecoderInfo);
        if (!info.Bytes(aDesc.mDecoderInfo, keep)) return false;
        aDesc.mDecoderInfoSize = static_cast<uint32>(keep);
        break;
    }
    return true;
}

// ES_Descriptor of ISO/IEC 14496-1 7.2.6.5; a length that overruns its parent
// leaves the description without decoder configuration.
bool ParseEsds(qvByteCursor aPayload, qvIsoSampleDescription& aDesc) {
    uint8 version = 0;
    uint32 flags = 0;
    uint8 tag = 0;
    qvByteCursor es;
    if (!qvIsoFullBoxHeader(aPayload, version, flags)) return false;
    if (!NextDescriptor(aPayload, tag, es) || tag != kTag_ES) return false;
    uint16 esId = 0;
    uint8 esFlags = 0;
    if (!es.BE16(esId) || !es.U8(esFlags)) return false;
    // The optional fields come in the order of their flag bits and must be passed to reach the
    // decoder configuration. With flags 0xC0 and a URL of 5 bytes that is 2 + 1 + 5 = 8 bytes.
    if (esFlags & 0x80u && !es.Skip(2)) return false;  // dependsOn_ES_ID
    if (esFlags & 0x40u) {
        uint8 urlLength = 0;
        if (!es.U8(urlLength) || !es.Skip(urlLength)) return false;
    }
    if (esFlags & 0x20u && !es.Skip(2)) return false;  // OCR_ES_Id
    qvByteCursor config;
    // The decoder configuration has to be the first descriptor after the optional fields; others
    // are not searched.
    if (!NextDescriptor(es, tag, config) || tag != kTag_DecoderConfig) return false;
    // Parsed into a copy, so a configuration cut halfway leaves no stray object type or bitrate in
    // aDesc.
    qvIsoSampleDescription parsed = aDesc;
    if (!ParseDecoderConfig(config, parsed)) return false;
    aDesc = parsed;
    aDesc.mfHasEsds = true;
    return true;
}

void ParseAvcC(qvByteCursor aPayload, qvIsoSampleDescription& aDesc) {
    uint8 version = 0, profile = 0, compatibility = 0, level = 0;
    if (!aPayload.U8(version) || !aPayload.U8(profile) || !aPayload.U8(compatibility) ||
        !aPayload.U8(level))
        return;
    // Set once all four leading bytes were read. GetType() needs this flag as well as an AVC
    // format code to answer TYPE_AVC.
    aDesc.mfHasAvcC = true;
    aDesc.mAvcProfile = profile;
    aDesc.mAvcLevel = level;
}

void ParseSinf(qvByteCursor aPayload, qvIsoSampleDescription& aDesc) {
    qvByteCursor frma, schm;
    uint32 original = 0;
    // Without the original format the entry is not marked as protected, since
    // GetOriginalSampleDescription() would have nothing to restore.
    if (!qvIsoFindChild(aPayload, qvIsoFourCC("frma"), frma) || !frma.BE32(original)) return;
    aDesc.mfProtected = true;
    aDesc.mOriginalFormat = original;
    uint8 version = 0;
    uint32 flags = 0;
    // The scheme is optional: without a readable "schm" the entry still counts as protected.
    if (qvIsoFindChild(aPayload, qvIsoFourCC("schm"), schm) &&
        qvIsoFullBoxHeader(schm, version, flags)) {
        uint32 scheme = 0;
        if (schm.BE32(scheme)) aDesc.mSchemeType = scheme;
    }
}

// FLAC in ISO BMFF 3.3.2: a full box holding FLAC metadata blocks, the
// first of them STREAMINFO. The sample entry's 16.16 rate cannot hold rates
// above 65535 Hz (writers put 0 there): the stream's own fields stand.
void ParseDfLa(qvByteCursor aPayload, qvIsoSampleDescription& aDesc) {
    constexpr uint32 kStreamInfoSize = 34;
    uint8 version = 0, type = 0;
    uint32 flags = 0, length = 0;
    qvByteCursor info;
    // The top bit of the type byte marks the last metadata block and is masked off. A block longer
    // than 34 bytes is accepted and its first 34 are used. The 10 bytes skipped are the block and
    // frame size limits ahead of the rate.
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || version != 0 || !aPayload.U8(type) ||
        (type & 0x7F) != 0 || !aPayload.BE24(length) || length < kStreamInfoSize ||
        !aPayload.Sub(kStreamInfoSize, info) || !info.Skip(10))
        return;
    // Rate (20 bits), channels - 1 (3), bits per sample - 1 (5).
    qvuint64 fields = 0;
    // For example 0x0AC442F0 is a rate of 0xAC44 = 44100, channel bits 1 for 2 channels and depth
    // bits 15 for 16 bits. The lowest four bits belong to the next field.
    if (!info.BEN(4, fields)) return;
    uint32 rate = static_cast<uint32>(fields >> 12);
    // Leaves the values of the sample entry in place, as do the failures above.
    if (rate == 0) return;
    aDesc.mSampleRate = rate;
    aDesc.mChannelCount = static_cast<uint16>(((fields >> 9) & 0x7) + 1);
    aDesc.mSampleSize = static_cast<uint16>(((fields >> 4) & 0x1F) + 1);
}

// Opus in ISO BMFF 4.3.2: the output channel count; the decoder always
// runs at 48 kHz.
void ParseDOps(qvByteCursor aPayload, qvIsoSampleDescription& aDesc) {
    constexpr uint32 kOpusRate = 48000;
    uint8 version = 0, channels = 0;
    if (!aPayload.U8(version) || version != 0 || !aPayload.U8(channels) || channels == 0) return;
    aDesc.mChannelCount = channels;
    // A rate given by the sample entry is kept; this fills in a missing one.
    if (aDesc.mSampleRate == 0) aDesc.mSampleRate = kOpusRate;
}

// Relies on mfAudio and mfVideo being set already, as they decide which boxes are read. A box that
// turns out damaged does not stop the walk.
void ParseEntryChildren(qvByteCursor aChildren, qvIsoSampleDescription& aDesc) {
    qvIsoBoxHeader header;
    qvByteCursor payload;
    while (qvIsoNextBox(aChildren, header, payload)) {
        if (header.mType == qvIsoFourCC("esds")) {
            ParseEsds(payload, aDesc);
        } else if (header.mType == qvIsoFourCC("avcC")) {
            ParseAvcC(payload, aDesc);
            // The box serves two readers. It has to be passed on here because this branch keeps it
            // from reaching the general video case at the end.
            qvIsoReadVideoBox(header.mType, payload, aDesc.mVideoFacts);
        } else if (header.mType == qvIsoFourCC("sinf")) {
            ParseSinf(payload, aDesc);
        } else if (header.mType == qvIsoFourCC("dfLa") && aDesc.mfAudio) {
            ParseDfLa(payload, aDesc);
        } else if (header.mType == qvIsoFourCC("dOps") && aDesc.mfAudio) {
            ParseDOps(payload, aDesc);
        } else if (header.mType == qvIsoFourCC("wave")) {
            // QuickTime sound descriptions keep their "esds" inside "wave".
            qvByteCursor esds;
            // An "esds" already read from the entry itself is not overwritten by the one inside
            // "wave".
            if (!aDesc.mfHasEsds && qvIsoFindChild(payload, qvIsoFourCC("esds"), esds))
                ParseEsds(esds, aDesc);
        } else if (aDesc.mfVideo) {
            qvIsoReadVideoBox(header.mType, payload, aDesc.mVideoFacts);
        }
    }
}

bool ParseAudioFields(qvByteCursor& aEntry, qvIsoSampleDescription& aDesc) {
    uint16 version = 0, revision = 0, channels = 0, sampleSize = 0, compression = 0, packet = 0;
    uint32 vendor = 0, rate = 0;
    if (!aEntry.BE16(version) || !aEntry.BE16(revision) || !aEntry.BE32(vendor) ||
        !aEntry.BE16(channels) || !aEntry.BE16(sampleSize) || !aEntry.BE16(compression) ||
        !aEntry.BE16(packet) || !aEntry.BE32(rate))
        return false;
    aDesc.mChannelCount = channels;
    aDesc.mSampleSize = sampleSize;
    // 16.16 fixed point: 0xBB800000 gives 48000, and the fraction is dropped.
    aDesc.mSampleRate = rate >> 16;
    // The four extra fields are not needed, but the children start behind them.
    if (version == 1) return aEntry.Skip(kQtSoundV1Extra);
    if (version == 2) {
        uint32 structSize = 0, numChannels = 0, always7F = 0, bitsPerChannel = 0;
        qvuint64 rateBits = 0;
        // The five fields read here take 4 + 8 + 4 + 4 + 4 = 24 bytes; the rest of the extension
        // is skipped to reach the children.
        if (!aEntry.BE32(structSize) || !aEntry.BE64(rateBits) || !aEntry.BE32(numChannels) ||
            !aEntry.BE32(always7F) || !aEntry.BE32(bitsPerChannel) ||
            !aEntry.Skip(kQtSoundV2Extra - 24))
            return false;
        double sampleRate = 0;
        static_assert(sizeof sampleRate == sizeof rateBits, "IEEE double expected");
        // The rate is stored as a big-endian double. BE64 has put its bytes in order, and the copy
        // reinterprets the bits without breaking aliasing rules.
        std::memcpy(&sampleRate, &rateBits, sizeof sampleRate);
        // Converting a double outside the range of uint32 is undefined, so such rates become 0. A
        // NaN fails both comparisons and becomes 0 too.
        aDesc.mSampleRate =
            sampleRate > 0 && sampleRate < 4294967295.0 ? static_cast<uint32>(sampleRate) : 0;
        // Values too large for 16 bits become 0, for unknown, as cutting them would invent a
        // plausible number: 0x10002 channels would read as 2.
        aDesc.mChannelCount = numChannels > 0xFFFF ? 0 : static_cast<uint16>(numChannels);
        aDesc.mSampleSize = bitsPerChannel > 0xFFFF ? 0 : static_cast<uint16>(bitsPerChannel);
    }
    return true;
}

bool ParseVisualFields(qvByteCursor& aEntry, qvIsoSampleDescription& aDesc) {
    // 16 bytes skipped plus width and height make 20 of the 70, so 50 remain before the children.
    if (!aEntry.Skip(16) || !aEntry.BE16(aDesc.mWidth) || !aEntry.BE16(aDesc.mHeight) ||
        !aEntry.Skip(kVisualEntryFields - 20))
        return false;
    return true;
}

qvIsoSampleDescription ParseEntry(uint32 aFormat, qvByteCursor aEntry, bool afAudio, bool afVideo) {
    // Returned on the early exits as well, so a damaged entry keeps its place and later
    // descriptions keep their index.
    qvIsoSampleDescription desc;
    // Both start as the entry's own code; "sinf" replaces the original format in a protected
    // entry.
    desc.mFormat = desc.mOriginalFormat = aFormat;
    if (!aEntry.Skip(8)) return desc;  // reserved, data_reference_index
    if (afAudio) {
        if (aEntry.Remaining() < kAudioEntryFields || !ParseAudioFields(aEntry, desc)) return desc;
        // Set after the fields were read in full. If they are cut, the flag stays false and the
        // children are not read, as their start is unknown.
        desc.mfAudio = true;
    } else if (afVideo) {
        if (!ParseVisualFields(aEntry, desc)) return desc;
        desc.mfVideo = true;
    } else if (aFormat != qvIsoFourCC("mp4s")) {
        // Entries of other handlers have fields of their own before any
        // children; only the MPEG-4 system entry (ISO/IEC 14496-14 5.6) is read.
        return desc;
    }
    ParseEntryChildren(aEntry, desc);
    return desc;
}

}  // namespace

qvIsoSampleDescription::Type qvIsoSampleDescription::GetType() const {
    // Comes first because a protected entry may also carry "avcC" or "esds", which would otherwise
    // decide the type.
    if (mfProtected) return TYPE_PROTECTED;
    if (mfHasAvcC &&
        (mOriginalFormat == qvIsoFourCC("avc1") || mOriginalFormat == qvIsoFourCC("avc2") ||
         mOriginalFormat == qvIsoFourCC("avc3") || mOriginalFormat == qvIsoFourCC("avc4")))
        return TYPE_AVC;
    if (mfHasEsds) return TYPE_MPEG;
    return TYPE_UNKNOWN;
}

qvIsoSampleDescription qvIsoSampleDescription::GetOriginalSampleDescription() const {
    qvIsoSampleDescription original = *this;
    // With the flag cleared, GetType() goes by the codec boxes again: an "encv" entry whose
    // original format is "avc1" becomes TYPE_AVC if it has an "avcC".
    original.mfProtected = false;
    original.mFormat = mOriginalFormat;
    return original;
}

uint8 qvIsoSampleDescription::GetMpeg4AudioObjectType() const {
    if (mDecoderInfoSize == 0) return 0;
    qvBitString bits(mDecoderInfo, mDecoderInfoSize);
    uint32 type = qvAAC_ReadObjectType(bits);
    // Decoder info too short to hold the type gives 0, the same answer as no info at all.
    return bits.IsOverrun() ? 0 : static_cast<uint8>(type);
}

const char* qvIsoAudioObjectTypeName(uint8 aObjectType) {
    for (const qvAudioObjectName& row : sAudioObjectNames) {
        if (row.mType == aObjectType) return row.mName;
    }
    return "Unknown";
}

// Appends to aOut without clearing it. False means that the box header or the count was unusable,
// and nothing was added.
bool qvIsoParseSampleDescriptions(qvByteCursor aStsd, bool afAudio, bool afVideo,
                                  std::vector<qvIsoSampleDescription>& aOut) {
    uint8 version = 0;
    uint32 flags = 0, count = 0;
    if (!qvIsoFullBoxHeader(aStsd, version, flags) || !aStsd.BE32(count)) return false;
    // Each entry is a box of at least 8 bytes.
    if (count > aStsd.Remaining() / 8) return false;
    if (count > kMaxSampleDescriptions) count = kMaxSampleDescriptions;
    qvIsoBoxHeader header;
    qvByteCursor entry;
    // Stops early if the boxes run out before the count does; the entries read so far are kept and
    // the result is still true.
    for (uint32 i = 0; i < count && qvIsoNextBox(aStsd, header, entry); ++i)
        aOut.push_back(ParseEntry(header.mType, entry, afAudio, afVideo));
    return true;
}
