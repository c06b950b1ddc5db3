/*
 * Turns the codec configuration records that containers carry into qvVideoFacts. Each reader takes
 * its record as a bounded cursor, checks every read and returns false when the part it depends on
 * is too short or of another kind. The HEVC, AV1 and VP9 readers gather values in a local
 * qvVideoFacts and merge it at the end, so a refused record leaves the caller's facts untouched.
 * The colour box reader instead overwrites the colour values it knows.
 */
#include "video/qvCodecConfig.h"

#include "video/avc/qvAVC_SPS.h"
#include "video/avc/qvAVC_SpsFacts.h"
#include "video/hevc/qvHEVC_SPS.h"

namespace {

// Bounds on the parameter-set arrays of an HEVC record: real ones hold one
// array per type (VPS, SPS, PPS, SEI) with one or two units each.
constexpr uint32 kMaxHEVCArrays = 16;
constexpr uint32 kMaxHEVCNalus = 16;
constexpr uint32 kHEVCFixedBytes = 23;  // up to numOfArrays
constexpr uint32 kNALHeaderBytes = 2;
constexpr uint32 kAvcCFixedBytes = 5;  // up to numOfSequenceParameterSets
constexpr uint32 kMaxAvcSpsBytes = 256;

// WebM's VP9 CodecPrivate features (WebM codec mapping "V_VP9").
constexpr uint8 kVP9Feature_Profile = 1;
constexpr uint8 kVP9Feature_Level = 2;
constexpr uint8 kVP9Feature_BitDepth = 3;
constexpr uint32 kMaxVP9Features = 16;

// Packs the characters with the first in the high byte, matching a big-endian read. The casts to
// uint8 keep a signed char above 0x7F from spreading ones over the other bytes.
constexpr uint32 FourCC(char a, char b, char c, char d) {
    return static_cast<uint32>(static_cast<uint8>(a)) << 24 |
           static_cast<uint32>(static_cast<uint8>(b)) << 16 |
           static_cast<uint32>(static_cast<uint8>(c)) << 8 |
           static_cast<uint32>(static_cast<uint8>(d));
}

// Takes only the colour description from an SPS, since the fixed part of the record supplies
// profile, level and bit depth. Units too short for a header, of other types or not decodable
// change nothing.
void ReadHEVCUnit(qvByteCursor aUnit, qvVideoFacts& aFacts) {
    uint8 header[kNALHeaderBytes] = {};
    if (!aUnit.Bytes(header, kNALHeaderBytes)) return;
    uint8 body[kHEVC_MaxSpsBytes];
    // Longer units are cut to the buffer, which is as much as the SPS decoder reads.
    size_t count = aUnit.Remaining() < kHEVC_MaxSpsBytes ? aUnit.Remaining() : kHEVC_MaxSpsBytes;
    if (!aUnit.Bytes(body, count)) return;
    int type = qvHEVC_NALType(header[0]);
    if (type == kHEVC_NAL_SPS) {
        qvHEVC_Sps sps;
        if (!qvHEVC_DecodeSps(body, static_cast<uint32>(count), sps)) return;
        aFacts.Fill(sps.mColour);
    } else if (type == kHEVC_NAL_PrefixSEI) {
        if (qvHEVC_IsHDRSei(body, static_cast<uint32>(count))) aFacts.mfHDRMetadata = true;
    }
}

}  // namespace

bool qvAVC_ReadDecoderConfig(qvByteCursor aRecord, qvVideoFacts& aFacts) {
    uint8 fixed[kAvcCFixedBytes] = {};
    uint8 count = 0;
    uint16 length = 0;
    qvByteCursor sps;
    // The low five bits count the sequence parameter sets, so 0xE1 means one. Only the first is
    // read, and Skip(1) passes its NAL unit header.
    if (!aRecord.Bytes(fixed, kAvcCFixedBytes) || fixed[0] != 1 || !aRecord.U8(count) ||
        (count & 0x1F) == 0 || !aRecord.BE16(length) || !aRecord.Sub(length, sps) || !sps.Skip(1))
        return false;
    uint8 body[kMaxAvcSpsBytes];
    size_t size = sps.Remaining() < sizeof body ? sps.Remaining() : sizeof body;
    return sps.Bytes(body, size) && qvAVC_GetSpsFacts(body, static_cast<uint32>(size), aFacts);
}

bool qvHEVC_ReadDecoderConfig(qvByteCursor aRecord, qvVideoFacts& aFacts) {
    uint8 fixed[kHEVCFixedBytes] = {};
    if (!aRecord.Bytes(fixed, kHEVCFixedBytes) || fixed[0] != 1) return false;
    qvVideoFacts facts;
    facts.mProfile = fixed[1] & 0x1F;          // general_profile_idc
    facts.mLevel = fixed[12];                  // general_level_idc
    // The low three bits hold the depth less 8: 0xFA gives 2 + 8 = 10.
    facts.mBitDepth = (fixed[17] & 0x07) + 8;  // bitDepthLumaMinus8
    uint32 arrays = fixed[22];
    for (uint32 i = 0; i < arrays && i < kMaxHEVCArrays; ++i) {
        uint8 type = 0;
        uint16 units = 0;
        // The array's type byte is read only to move past it; each unit's own header decides how
        // it is treated.
        if (!aRecord.U8(type) || !aRecord.BE16(units)) break;
        // Units beyond the limit are still stepped over, or the next array would be read from the
        // wrong place. A failed read leaves only this loop, and the Failed test below ends the
        // outer one.
        for (uint32 j = 0; j < units; ++j) {
            uint16 length = 0;
            qvByteCursor unit;
            if (!aRecord.BE16(length) || !aRecord.Sub(length, unit)) break;
            if (j < kMaxHEVCNalus) ReadHEVCUnit(unit, facts);
        }
        if (aRecord.Failed()) break;
    }
    aFacts.Fill(facts);
    // A record cut off inside its arrays still succeeds with the facts gathered so far, as the
    // fixed bytes were complete.
    return true;
}

bool qvAV1_ReadCodecConfig(qvByteCursor aRecord, qvVideoFacts& aFacts) {
    uint8 marker = 0, profileLevel = 0, flags = 0;
    if (!aRecord.U8(marker) || !aRecord.U8(profileLevel) || !aRecord.U8(flags)) return false;
    // marker 1 and version 1.
    if (marker != 0x81) return false;
    qvVideoFacts facts;
    // 0x4D, for example, splits into profile 2 and level index 13.
    facts.mProfile = profileLevel >> 5;  // seq_profile
    facts.mLevel = profileLevel & 0x1F;  // seq_level_idx_0
    bool highBitDepth = (flags & 0x40) != 0;
    bool twelveBit = (flags & 0x20) != 0;
    // AV1 5.5.2 color_config: twelve_bit only counts in the professional profile.
    facts.mBitDepth = highBitDepth ? (facts.mProfile == 2 && twelveBit ? 12 : 10) : 8;
    aFacts.Fill(facts);
    return true;
}

bool qvVP9_ReadCodecConfig(qvByteCursor aRecord, uint8 aVersion, qvVideoFacts& aFacts) {
    uint8 profile = 0, level = 0, depthChroma = 0;
    if (aVersion > 1 || !aRecord.U8(profile) || !aRecord.U8(level) || !aRecord.U8(depthChroma))
        return false;
    qvVideoFacts facts;
    facts.mProfile = profile;
    facts.mLevel = level;
    // The high four bits are the depth itself, not an offset from 8: 0xA2 gives 10.
    facts.mBitDepth = depthChroma >> 4;
    // Version 0 coded its colour space in fields of its own; only version 1
    // has the ISO/IEC 23091-2 code points.
    uint8 primaries = 0, transfer = 0, matrix = 0;
    // Missing colour bytes do not refuse the record; it just gives no colour.
    if (aVersion == 1 && aRecord.U8(primaries) && aRecord.U8(transfer) && aRecord.U8(matrix))
        facts.SetColour(primaries, transfer, matrix);
    aFacts.Fill(facts);
    return true;
}

bool qvVP9_ReadWebMCodecPrivate(qvByteCursor aFeatures, qvVideoFacts& aFacts) {
    qvVideoFacts facts;
    // Features are triples of id, length and value: 01 01 02 03 01 0A gives profile 2 and 10 bits.
    // An unknown id is skipped, but a length other than 1 refuses the whole record. Empty input
    // succeeds without setting a feature.
    for (uint32 i = 0; i < kMaxVP9Features && !aFeatures.AtEnd(); ++i) {
        uint8 id = 0, length = 0, value = 0;
        if (!aFeatures.U8(id) || !aFeatures.U8(length) || length != 1 || !aFeatures.U8(value))
            return false;
        if (id == kVP9Feature_Profile) facts.mProfile = value;
        if (id == kVP9Feature_Level) facts.mLevel = value;
        if (id == kVP9Feature_BitDepth) facts.mBitDepth = value;
    }
    aFacts.Fill(facts);
    return true;
}

bool qvDolbyVision_ReadConfig(qvByteCursor aRecord, qvVideoFacts& aFacts) {
    uint8 major = 0, minor = 0;
    uint16 fields = 0;
    if (!aRecord.U8(major) || !aRecord.U8(minor) || !aRecord.BE16(fields)) return false;
    // dv_profile (7 bits), dv_level (6), rpu, el and bl present flags.
    aFacts.mDolbyVisionProfile = fields >> 9;
    return true;
}

bool qvDolbyVision_IsConfigType(uint32 aFourCC) {
    return aFourCC == FourCC('d', 'v', 'c', 'C') || aFourCC == FourCC('d', 'v', 'v', 'C') ||
           aFourCC == FourCC('d', 'v', 'w', 'C');
}

bool qvColr_Read(qvByteCursor aPayload, qvVideoFacts& aFacts) {
    uint32 type = 0;
    uint16 primaries = 0, transfer = 0, matrix = 0;
    if (!aPayload.BE32(type)) return false;
    // "nclx" (ISO/IEC 14496-12 12.1.5) and QuickTime's "nclc", which lacks
    // the full-range flag that follows; ICC profiles give no code points.
    if (type != FourCC('n', 'c', 'l', 'x') && type != FourCC('n', 'c', 'l', 'c')) return false;
    if (!aPayload.BE16(primaries) || !aPayload.BE16(transfer) || !aPayload.BE16(matrix))
        return false;
    qvVideoFacts said;
    said.SetColour(primaries, transfer, matrix);
    // What the container says stands over what the bitstream said.
    if (said.mColourPrimaries != qvVideoFacts::kUnknown)
        aFacts.mColourPrimaries = said.mColourPrimaries;
    // A value SetColour leaves unknown does not erase what aFacts already holds, so each of the
    // three is replaced on its own.
    if (said.mTransfer != qvVideoFacts::kUnknown) aFacts.mTransfer = said.mTransfer;
    if (said.mMatrix != qvVideoFacts::kUnknown) aFacts.mMatrix = said.mMatrix;
    return true;
}
