// ID3v2 tags inside files of other formats (an AIFF "ID3 " chunk, the
// metadata block of a DSF or DFF file, a tag in front of a FLAC stream), and
// the one writer of what a tag gave into a record.
#pragma once

#include "audio/id3/ID3TagReader.h"
#include "platform/framework/qvMediaInfo.h"
#include "platform/framework/qvMediaParserStream.h"

// The offset just past a tag at offset 0 with this header: the header, the
// frames and, in ID3v2.4, the footer its flag announces.
qvuint64 qvID3_TagEnd(const qvID3TagHeader& aHeader);

// Reads the ID3v2 tag that starts at aOffset and lies within aSize bytes (cut
// to the stream's end). The picture location is absolute. False when no tag
// of an accepted version starts there.
bool qvID3_ReadTagAt(qvMediaParserStream& aStream, qvuint64 aOffset, qvuint64 aSize,
                     qvID3Tags& aTags);

// Title, artist, album, genre, date, track and disc numbers and the picture
// location into aInfo; with afReplace false a field the record already holds
// is kept.
void qvID3Tags_Write(const qvID3Tags& aTags, qvMediaInfo& aInfo, bool afReplace);
