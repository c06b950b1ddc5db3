// A parser's cheap first look at a file: the registry reads one head block per
// file and asks every parser's probe about it before running any full parse.
// A probe may answer "no" only where its parser would refuse the file anyway;
// when the head is too short to tell (a sync search that runs past it, a tag
// whose end lies beyond it), it answers "maybe".
#pragma once

#include "frame/qvByteCursor.h"

enum qvProbeScore {
    kqvProbe_No = 0,     // the parser would refuse this file
    kqvProbe_Maybe = 1,  // only a full parse can tell
    kqvProbe_Yes = 2,    // the head carries the parser's own signature
    // The parser's search runs past the head, which shows nothing of the
    // format yet: asked again over the deep head when no parser claims the
    // file on its head alone (frame-sync searches over a file of junk).
    kqvProbe_Beyond = 3,
};

// The head block: the first bytes of the file, at most this many. Large
// enough for the first read of every parser (the Matroska reader reads 8 KiB,
// the ASF header search 16 KiB), so that read costs no second round trip.
constexpr uint32 kqvProbe_HeadSize = 16384;

// The deep head: read (in one call) only when every probe said "no" or
// "beyond" on the head; it covers the searches of the frame-sync parsers.
constexpr uint32 kqvProbe_DeepSize = 256 * 1024;

// aHead holds the first min(kqvProbe_HeadSize, size) bytes; aMediaSize is the
// file's size, 0 when unknown.
typedef qvProbeScore (*qvParserProbe)(qvByteCursor aHead, qvuint64 aMediaSize);
