// The fields of an ID3 tag as the audio parsers write them into a record:
// the MP3 parser after its walk, and the raw MPEG audio and ADTS parsers for
// a tag in front of their frames.
#pragma once

#include "audio/id3/ID3TagReader.h"
#include "platform/framework/qvMediaInfo.h"

// Title, artist, album, genre, date, track and disc numbers and the picture
// location of aTags, each where the tag gave it.
void qvID3_WriteTags(const qvID3Tags& aTags, qvMediaInfo* anInfo);

// Reads the ID3v2 tag at the start of aStream, when it has one of a version
// the reader walks, and writes its fields into anInfo; false without one.
bool qvID3_ReadLeadingTag(qvMediaParserStream& aStream, qvMediaInfo* anInfo);
