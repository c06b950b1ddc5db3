// Frames and headers of the audio elementary-stream formats, built from their
// fields for fixtures: ADTS (ISO/IEC 13818-7), LOAS/LATM (ISO/IEC 14496-3
// 1.7), AC-3 and E-AC-3 (ATSC A/52 and its Annex E), DTS core and substream
// (ETSI TS 102 114) and the DVD and transport LPCM headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/AvcSpsBuilder.h"

using EsBytes = std::vector<uint8_t>;

inline void Append(EsBytes& aTo, const EsBytes& aFrom) {
    aTo.insert(aTo.end(), aFrom.begin(), aFrom.end());
}

struct AdtsForm {
    uint32_t mProfile = 1;  // 0 Main, 1 LC, 2 SSR, 3 LTP
    uint32_t mSamplingIndex = 4;
    uint32_t mChannels = 2;
    uint32_t mFrameLength = 371;  // header included
    uint32_t mFullness = 0x7FF;
    uint32_t mBlocks = 0;
    uint32_t mLayer = 0;
    uint32_t mSync = 0xFFF;
};

// The 7 header bytes, then zeros up to the frame length (aHeaderOnly: none).
inline EsBytes AdtsFrame(const AdtsForm& aForm, bool afHeaderOnly = false) {
    BitWriter bits;
    bits.U(12, aForm.mSync).U(1, 0).U(2, aForm.mLayer).U(1, 1).U(2, aForm.mProfile);
    bits.U(4, aForm.mSamplingIndex).U(1, 0).U(3, aForm.mChannels).U(1, 0).U(1, 0);
    bits.U(2, 0).U(13, aForm.mFrameLength).U(11, aForm.mFullness).U(2, aForm.mBlocks);
    EsBytes frame = bits.Bytes();
    if (!afHeaderOnly && aForm.mFrameLength > frame.size()) frame.resize(aForm.mFrameLength, 0);
    return frame;
}

struct LatmConfig {
    bool mfSameStreamMux = false;
    uint32_t mVersion = 0;
    uint32_t mVersionA = 0;
    uint32_t mObjectType = 2;  // 31 and above are written with the escape
    uint32_t mSamplingIndex = 3;
    uint32_t mExplicitRate = 0;  // with index 15
    uint32_t mChannels = 2;
    uint32_t mExtensionIndex = 3;  // for object types 5 and 29
};

// LatmGetValue of a one-byte value.
inline void LatmValue(BitWriter& aBits, uint32_t aValue) {
    aBits.U(2, 0).U(8, aValue);
}

// An AudioMuxElement: the StreamMuxConfig with one program and layer, then
// aPayload zero bytes.
inline EsBytes LatmElement(const LatmConfig& aConfig, size_t aPayload = 8) {
    BitWriter bits;
    bits.Flag(aConfig.mfSameStreamMux);
    if (!aConfig.mfSameStreamMux) {
        bits.U(1, aConfig.mVersion);
        if (aConfig.mVersion == 1) {
            bits.U(1, aConfig.mVersionA);
            if (aConfig.mVersionA == 0) LatmValue(bits, 0xFF);  // taraBufferFullness
        }
        bits.U(1, 1).U(6, 0).U(4, 0).U(3, 0);
        if (aConfig.mVersion == 1) LatmValue(bits, 2);  // ascLen
        if (aConfig.mObjectType >= 31) {
            bits.U(5, 31).U(6, aConfig.mObjectType - 32);
        } else {
            bits.U(5, aConfig.mObjectType);
        }
        bits.U(4, aConfig.mSamplingIndex);
        if (aConfig.mSamplingIndex == 15) bits.U(24, aConfig.mExplicitRate);
        bits.U(4, aConfig.mChannels);
        if (aConfig.mObjectType == 5 || aConfig.mObjectType == 29)
            bits.U(4, aConfig.mExtensionIndex);
    }
    bits.U(8, 0);
    EsBytes element = bits.Bytes();
    element.resize(element.size() + aPayload, 0);
    return element;
}

// The LOAS header (sync 0x2B7, 13-bit length) and the element.
inline EsBytes LoasFrame(const EsBytes& anElement) {
    uint32_t length = static_cast<uint32_t>(anElement.size());
    EsBytes frame = {0x56, static_cast<uint8_t>(0xE0 | (length >> 8)),
                     static_cast<uint8_t>(length & 0xFF)};
    Append(frame, anElement);
    return frame;
}

struct Ac3Form {
    uint32_t mFscod = 0;
    uint32_t mFrmsizecod = 28;
    uint32_t mBsid = 8;
    uint32_t mAcmod = 7;
    uint32_t mLfeon = 1;
};

// Sync word, crc1 and the bsi fields to lfeon (7 bytes), then zeros up to
// aSize bytes.
inline EsBytes Ac3Frame(const Ac3Form& aForm, size_t aSize = 7) {
    BitWriter bits;
    bits.U(16, 0x0B77).U(16, 0).U(2, aForm.mFscod).U(6, aForm.mFrmsizecod).U(5, aForm.mBsid);
    bits.U(3, 0).U(3, aForm.mAcmod);
    if ((aForm.mAcmod & 1) && aForm.mAcmod != 1) bits.U(2, 0);
    if (aForm.mAcmod & 4) bits.U(2, 0);
    if (aForm.mAcmod == 2) bits.U(2, 0);
    bits.U(1, aForm.mLfeon);
    EsBytes frame = bits.Bytes();
    frame.resize(aSize > 7 ? aSize : 7, 0);
    return frame;
}

struct Eac3Form {
    uint32_t mStrmtyp = 0;
    uint32_t mFrmsiz = 767;  // frame of (frmsiz + 1) * 2 bytes
    uint32_t mFscod = 0;
    uint32_t mFscod2 = 3;  // numblkscod when fscod is not 3
    uint32_t mAcmod = 7;
    uint32_t mLfeon = 1;
    uint32_t mBsid = 16;
};

inline EsBytes Eac3Frame(const Eac3Form& aForm, bool afWhole = true) {
    BitWriter bits;
    bits.U(16, 0x0B77).U(2, aForm.mStrmtyp).U(3, 0).U(11, aForm.mFrmsiz).U(2, aForm.mFscod);
    bits.U(2, aForm.mFscod2).U(3, aForm.mAcmod).U(1, aForm.mLfeon).U(5, aForm.mBsid).U(3, 0);
    EsBytes frame = bits.Bytes();
    if (afWhole) frame.resize((aForm.mFrmsiz + 1) * 2, 0);
    return frame;
}

struct DtsCoreForm {
    uint32_t mFsize = 2012;  // frame bytes - 1
    uint32_t mAmode = 9;
    uint32_t mSfreq = 13;
    uint32_t mRate = 15;
    uint32_t mFixedBit = 0;
    uint32_t mExtAudioId = 0;
    uint32_t mExtAudio = 0;
    uint32_t mLff = 1;
    uint32_t mPcmr = 0;
    uint32_t mCpf = 0;
};

// The sync word and the 11 header bytes, then zeros to the rounded frame size
// (aHeaderOnly: none).
inline EsBytes DtsCoreFrame(const DtsCoreForm& aForm, bool afHeaderOnly = false) {
    BitWriter bits;
    bits.U(32, 0x7FFE8001).U(1, 1).U(5, 31).U(1, aForm.mCpf).U(7, 15).U(14, aForm.mFsize);
    bits.U(6, aForm.mAmode).U(4, aForm.mSfreq).U(5, aForm.mRate).U(1, aForm.mFixedBit);
    bits.U(4, 0).U(3, aForm.mExtAudioId).U(1, aForm.mExtAudio).U(1, 0).U(2, aForm.mLff).U(1, 0);
    if (aForm.mCpf) bits.U(16, 0);
    bits.U(1, 0).U(4, 7).U(2, 0).U(3, aForm.mPcmr).U(1, 0).U(1, 0).U(4, 0);
    EsBytes frame = bits.Bytes();
    frame.resize(15, 0);
    if (!afHeaderOnly) frame.resize((aForm.mFsize + 1 + 3) / 4 * 4, 0);
    return frame;
}

struct DtsAsset {
    uint32_t mBitResolution = 24;
    uint32_t mMaxSampleRate = 12;
    uint32_t mChannels = 8;
    std::string mLanguage = "eng";  // empty: none
    EsBytes mData;                  // the asset's components
};

struct DtsSubstreamForm {
    bool mfStatic = true;
    bool mfLongSizes = false;
    uint32_t mHeaderPadding = 0;  // zero bytes after the fields, inside the header
    std::vector<DtsAsset> mAssets = {DtsAsset()};
    // Written in place of the real sizes when not 0 (each with the sync word).
    uint32_t mHeaderSizeField = 0;
    uint32_t mFrameSizeField = 0;
};

// An extension substream: sync word, header with asset descriptors, then the
// assets' data. Sizes are the real ones unless the form says otherwise.
inline EsBytes DtsSubstream(const DtsSubstreamForm& aForm, uint32_t* aHeaderSize = nullptr) {
    const uint32_t assets = static_cast<uint32_t>(aForm.mAssets.size());
    const uint32_t sizeBits = aForm.mfLongSizes ? 20 : 16;
    // The header after nuExtSSFsize; run twice, to count its bits and to write it.
    auto writeBody = [&](BitWriter& aBits, uint64_t& aCount) {
        auto put = [&](uint32_t aWidth, uint64_t aValue) {
            aCount += aWidth;
            // Zero fill may be wider than the writer's 64-bit field.
            for (; aWidth > 32; aWidth -= 32) aBits.U(32, 0);
            aBits.U(aWidth, aValue);
        };
        put(1, aForm.mfStatic ? 1 : 0);
        if (aForm.mfStatic) {
            put(2, 0);           // nuRefClockCode
            put(3, 0);           // frame duration
            put(1, 0);           // bTimeStampFlag
            put(3, 0);           // one presentation
            put(3, assets - 1);  // nuNumAssets
            put(1, 1);           // nuActiveExSSMask: substream 0
            put(8, (1u << assets) - 1);
            put(1, 0);  // bMixMetadataEnbl
        }
        for (const DtsAsset& asset : aForm.mAssets)
            put(sizeBits, asset.mData.empty() ? 0 : asset.mData.size() - 1);
        for (const DtsAsset& asset : aForm.mAssets) {
            // A descriptor of a fixed 12 bytes.
            uint64_t start = aCount;
            put(9, 11);
            put(3, 0);
            if (aForm.mfStatic) {
                put(1, 0);
                put(1, asset.mLanguage.empty() ? 0 : 1);
                for (char c : asset.mLanguage) put(8, static_cast<uint8_t>(c));
                put(1, 0);
                put(5, asset.mBitResolution - 1);
                put(4, asset.mMaxSampleRate);
                put(8, asset.mChannels - 1);
            }
            put(static_cast<uint32_t>(12 * 8 - (aCount - start)), 0);
        }
        put(1, 0);  // bBcCorePresent
        put(8 * aForm.mHeaderPadding, 0);
    };
    BitWriter scratch;
    uint64_t bodyBits = 0;
    writeBody(scratch, bodyBits);
    uint64_t headerBits = 32 + 8 + 2 + 1 + (aForm.mfLongSizes ? 12 : 8) + sizeBits + bodyBits;
    uint32_t headerSize = static_cast<uint32_t>((headerBits + 7) / 8);
    if (aHeaderSize) *aHeaderSize = headerSize;
    EsBytes data;
    for (const DtsAsset& asset : aForm.mAssets) Append(data, asset.mData);
    uint32_t frameSize = headerSize + static_cast<uint32_t>(data.size());
    uint32_t headerField = aForm.mHeaderSizeField ? aForm.mHeaderSizeField : headerSize;
    uint32_t frameField = aForm.mFrameSizeField ? aForm.mFrameSizeField : frameSize;
    BitWriter bits;
    bits.U(32, 0x64582025).U(8, 0).U(2, 0).Flag(aForm.mfLongSizes);
    bits.U(aForm.mfLongSizes ? 12 : 8, headerField - 1).U(sizeBits, frameField - 1);
    uint64_t ignored = 0;
    writeBody(bits, ignored);
    EsBytes frame = bits.Bytes();
    frame.resize(headerSize, 0);
    Append(frame, data);
    // Substreams are padded to a multiple of 4 bytes.
    frame.resize((frame.size() + 3) / 4 * 4, 0);
    return frame;
}

// A coding component of an asset: its sync word, a header-size field where
// the component has one, and zeros to aSize bytes in all.
inline EsBytes DtsComponent(uint32_t aSyncWord, uint32_t aHeaderSizeField, size_t aSize) {
    BitWriter bits;
    bits.U(32, aSyncWord);
    if (aSyncWord == 0x41A29547) bits.U(4, 0).U(8, aHeaderSizeField - 1);  // XLL
    if (aSyncWord == 0x1D95F262) bits.U(6, aHeaderSizeField - 1);          // X96
    EsBytes component = bits.Bytes();
    component.resize(aSize, 0);
    return component;
}

// The DVD LPCM header after the sub-stream id: frame count, first access
// unit, frame number, the format byte and the dynamic range byte.
inline EsBytes DvdLpcmHeader(uint8_t aFormat, uint8_t aDynamicRange = 0x80) {
    return {0x01, 0x00, 0x04, 0x00, aFormat, aDynamicRange};
}

// A transport-stream LPCM frame: 4-byte header, then aSize payload bytes.
inline EsBytes TsLpcmFrame(uint32_t aSize, uint32_t anAssignment, uint32_t aFreqCode,
                           uint32_t aSizeCode, bool afWithPayload = true) {
    EsBytes frame = {static_cast<uint8_t>(aSize >> 8), static_cast<uint8_t>(aSize & 0xFF),
                     static_cast<uint8_t>((anAssignment << 4) | aFreqCode),
                     static_cast<uint8_t>(aSizeCode << 6)};
    if (afWithPayload) frame.resize(4 + aSize, 0x55);
    return frame;
}
