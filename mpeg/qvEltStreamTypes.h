// The elementary-stream parsers of the MPEG multiplexes and the tables that
// choose one for a stream: by transport-stream stream_type (ISO/IEC 13818-1
// table 2-34, with the ATSC and private values DLNA streams use), by
// program-stream stream id (with the sub-stream ids of private stream 1), and
// by the format identifier of a registration descriptor.
#pragma once

#include <cstddef>

#include "platform/framework/qvElementaryStreamParser.h"

// Makes a parser over the stream's info and a record it then owns; NULL when
// out of memory.
typedef qvElementaryStreamParser* (*qvEltStreamCreate)(qvElementaryStreamInfo* aInfo,
                                                       qvMediaInfo* aMediaInfo);

struct qvEltStreamParserEntry {
    const char* mName;
    qvEltStreamCreate mCreate;
};

// Every elementary-stream parser that is linked in (the fuzz target and the
// tests feed each of them).
const qvEltStreamParserEntry* qvEltStreamRegistry_Entries(size_t* aCount);

struct qvTSStreamTypeEntry {
    uint8 mStreamType;
    qvEltStreamCreate mCreate;  // NULL: no parser for it is linked in
    bool mfATSCHint;            // a type only ATSC broadcasts use
};

// The row of a transport-stream stream_type, or NULL for a type no parser
// reads (the transport-stream parser gives those its null parser).
const qvTSStreamTypeEntry* qvEltStreamTypes_FindTS(uint32 aStreamType);

// Program-stream stream types: the stream id, or for private stream 1
// (0xBD) 0xBD << 8 | the sub-stream id that follows the PES header.
struct qvPSStreamTypeEntry {
    uint32 mFirst;
    uint32 mLast;
    qvEltStreamCreate mCreate;
};

// The row whose range holds aStreamType, or NULL: the stream is ignored.
const qvPSStreamTypeEntry* qvEltStreamTypes_FindPS(uint32 aStreamType);

// The parser of a registration descriptor's format identifier (four
// characters read big-endian: "AC-3", "DTS1", "DTS2", "DTS3", "DTSH"), or NULL
// when it names none (or its parser is not linked in).
qvEltStreamCreate qvEltStreamTypes_ForRegistration(uint32 aFormatId);

// The parser of a program-stream video stream whose stream map gives it
// aStreamType (ISO/IEC 13818-1 Table 2-34), where the stream id alone would
// take it for MPEG video; NULL for the types the id already tells.
qvEltStreamCreate qvEltStreamTypes_ForPSMap(uint32 aStreamType);

// A new parser from a row's constructor, with a new empty record. NULL when
// aCreate is NULL or memory runs out (nothing leaks).
qvElementaryStreamParser* qvEltStreamTypes_Create(qvEltStreamCreate aCreate,
                                                  qvElementaryStreamInfo* aInfo);
