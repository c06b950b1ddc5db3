// AC-3 and E-AC-3 sync frames (ATSC A/52 5.3 and Annex E): the one header
// decoder shared by the raw file parser, the elementary-stream parser and the
// transport-stream descriptor reader.
#pragma once

#include "audio/ac3/AC3Tables.h"
#include "platform/framework/qvMediaInfo.h"

constexpr uint16 kAC3SyncWord = 0x0B77;
// The bytes after the sync word that the decoder reads.
constexpr uint32 kAC3FrameHeaderSize = 5;
constexpr const char* kAC3MimeType = "audio/vnd.dolby.dd-raw";

// Bytes of an AC-3 sync frame, sync word included; 0 for a code outside the tables.
uint16 GetFrameSize(uint32 aFrameSizeCode, uint32 aSampleRateCode);

// Decodes the kAC3FrameHeaderSize bytes after a sync word into anInfo.
// Returns the frame size in bytes including the sync word, or 0 when the bytes
// are no AC-3 or E-AC-3 header, in which case nothing is written.
uint16 ParseAC3PacketHeader(const uint8* aHeader, qvMediaInfo* anInfo);
