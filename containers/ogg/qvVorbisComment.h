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

// One piece of a packet that runs over several Ogg pages: mSize bytes at
// mOffset (window-relative) in the payload of the page at mPageOffset, whose
// payload starts at mPayloadOffset.
struct qvOggPacketSpan {
    qvuint64 mOffset = 0;
    qvuint64 mSize = 0;
    qvuint64 mPageOffset = 0;
    qvuint64 mPayloadOffset = 0;
};

// Reads a comment list whose packet runs over the pages of aSpans. Comments
// inside one page are read as qvVorbisComment_Parse reads them; a
// METADATA_BLOCK_PICTURE that crosses pages is located by its first page
// (encoding kqvPictureEncoding_Base64OggPages); other comments that cross
// pages are gathered when short (4 KiB), else skipped.
bool qvVorbisComment_ParseSpans(qvBlockCache& aCache, const qvOggPacketSpan* aSpans, uint32 aCount,
                                qvMediaInfo* aInfo);

// The record's picture encodings: the bytes as stored, base64 text of a FLAC
// picture block stored in one piece, and that text spread over Ogg pages
// (offset: the page holding its first byte; data offset: where it starts in
// that page's payload; size: the text's length).
constexpr uint32 kqvPictureEncoding_None = 0;
constexpr uint32 kqvPictureEncoding_Base64PictureBlock = 1;
constexpr uint32 kqvPictureEncoding_Base64OggPages = 2;

// Steps over a comment list of at most aAvailable bytes without recording
// anything (Theora's comment header), with the same checks as the reader.
bool qvVorbisComment_Skip(qvBlockCache& aCache, qvuint64 aOffset, qvuint64 aAvailable);
