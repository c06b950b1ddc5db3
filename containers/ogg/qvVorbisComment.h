// The Vorbis comment list (Vorbis I, section 5): a vendor
// string and "NAME=value" comments, each preceded by its 32-bit little-endian
// length. Ogg Vorbis, Ogg Opus ("OpusTags") and native FLAC (VORBIS_COMMENT
// blocks) carry the same list; one reader maps it to the record for all three.
#pragma once

#include "frame/qvBlockCache.h"
#include "platform/framework/qvMediaInfo.h"

// Reads the list at aOffset (relative to aCache's window) from at most
// aAvailable bytes: the rest of an Ogg page's payload or a FLAC block. False
// (with a warning) when a length does not fit in the bytes left, or a read
// fails; the comments read before it are kept.
bool qvVorbisComment_Parse(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable,
                           qvMediaInfo* aInfo);

// Maps one comment to the record. aOffset is the file offset of the
// comment's first byte (its name).
void qvVorbisComment_FoundNewComment(qvMediaInfo* aInfo, const qvCString& aName,
                                     const qvCString& aValue, qvuint64 aOffset);

// Steps over a comment list of at most aAvailable bytes without recording
// anything (Theora's comment header), with the same checks as the reader.
bool qvVorbisComment_Skip(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable);
