// DTS Coherent Acoustics core frame headers and DTS-HD extension substream
// headers (ETSI TS 102 114), with the coding components an asset
// of a substream starts with. Shared by the DTS elementary-stream parser and
// any reader of DTS frames.
#pragma once

#include "platform/framework/qvMediaInfo.h"

constexpr uint32 kDTSSyncWordSize = 4;
constexpr uint32 kDTSSyncWordCoreStream = 0x7FFE8001;
constexpr uint32 kDTSSyncWordEltStream = 0x64582025;
constexpr uint32 kDTSSyncWordEltStreamCore = 0x02B09261;
constexpr uint32 kDTSSyncWordExtX96 = 0x1D95F262;
constexpr uint32 kDTSSyncWordExtXBR = 0x655E315E;
constexpr uint32 kDTSSyncWordExtXCh = 0x5A5A5A5A;
constexpr uint32 kDTSSyncWordExtXXCh = 0x47004A03;
constexpr uint32 kDTSSyncWordExtLBR = 0x0A801921;
constexpr uint32 kDTSSyncWordExtXLL = 0x41A29547;
constexpr uint32 kDTSCoreFrameHeaderSize = 11;
constexpr uint32 kDTSExtendedFrameHeaderMinSize = 6;
// What ParseDTSExtendedPacketHeader gives for a substream whose sizes cannot
// be those of a real one.
constexpr uint32 kDTSExtendedFrameBroken = 0xFFFFFFFFu;

extern const uint32 kDTSCoreAudioChannels[16];
extern const uint32 kDTSCoreSamplingFreq[16];
extern const uint32 kDTSHDSamplingFreq[16];
extern const uint32 kDTSCoreTargetBitRate[32];
extern const uint32 kDTSCoreSampleSize[8];

// Decodes the kDTSCoreFrameHeaderSize bytes after a core sync word. Returns
// the bytes of the frame after them, or 0 (nothing written) for an invalid
// header.
uint32 ParseDTSCorePacketHeader(const uint8* aHeader, qvMediaInfo* anInfo);

// Decodes a substream header from the aSize (at least 6) bytes after its sync
// word. Returns the bytes of the substream after those aSize, or
// kDTSExtendedFrameBroken. When the header is longer than aSize,
// anAdditionalSize is the count of bytes missing and nothing else is decoded.
uint32 ParseDTSExtendedPacketHeader(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo,
                                    uint32& anAdditionalSize, uint32& anAssetCount);

// The coding components: each decodes the aSize bytes after its sync word and
// returns the bytes to advance past them.
uint32 ParseDTSExtSSCore(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtX96(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtXBR(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtXCh(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtXXCh(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtLBR(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
uint32 ParseDTSExtXLL(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);
