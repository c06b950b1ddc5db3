// The PES packet header of MPEG-1 and MPEG-2 systems (ISO/IEC 11172-1
// 2.4.3.6, ISO/IEC 13818-1 2.4.3.6), and the headers that share its start
// code prefix in a program stream (pack, system, program end).
#pragma once

#include "platform/util/qvTypes.h"

struct qvPESHeader {
    uint8 mStreamID = 0;       // the byte after the 00 00 01 prefix
    uint32 mPacketLength = 0;  // the whole packet with its 6-byte prefix; 0: not given
    bool mIsAligned = false;   // data_alignment_indicator
};

// Stream ids 0xBA (pack header) and 0xB9 (program end code).
constexpr uint8 kPES_PackHeaderID = 0xBA;
constexpr uint8 kPES_ProgramEndID = 0xB9;

// Decodes the header at aData, of which aAvailable bytes are there, into
// aHeader, and its presentation time stamp into aPTS (the 33-bit value shifted
// right by one, 45 kHz units; 0 when there is none). Gives the number of
// header bytes, 0 when aData does not start with 00 00 01 and a stream id.
// A field that lies past aAvailable is not read: a header whose length is not
// inside the bytes takes all aAvailable of them. A length that is inside is
// returned as read, so it may be larger than aAvailable; the caller compares.
// aHasPTS, when given, says whether a stamp was read (a stamp of 0 is one).
uint32 qvPES_ParseHeader(const uint8* aData, uint32 aAvailable, qvPESHeader& aHeader, uint32& aPTS,
                         bool* aHasPTS = nullptr);
