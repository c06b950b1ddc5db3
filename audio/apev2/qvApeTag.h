// APE tags, versions 1 and 2, at the end of a file (before an ID3v1 block
// when one follows): a 32-byte footer ("APETAGEX", version, tag size, item
// count, flags) after items of a 32-bit value size, 32-bit flags, a
// NUL-terminated key and the value. WavPack, Monkey's Audio and many MP3
// files carry them. The values read are the tag values of the ID3 reader, so
// one writer puts either into a record.
#pragma once

#include "audio/id3/ID3TagReader.h"
#include "frame/qvBlockCache.h"

// The tail that one read brings in: the ID3v1 block, the footer and a tag of
// a few text items before them, as an ID3v1 look alone read before; a larger
// tag costs a read where its items lie beyond it. Files with no tag pay one
// read of this size.
constexpr uint32 kqvApeTag_TailBlockSize = 1024;

struct qvApeTagFooter {
    uint32 mVersion = 0;     // 1000 or 2000
    qvuint64 mItems = 0;     // offset of the first item
    qvuint64 mItemsEnd = 0;  // offset of the footer
    uint32 mItemCount = 0;
};

// Looks for the footer ending at aEnd, or at aEnd - 128 when an ID3v1 block
// ends there; aCache's window is the whole file. The first look places the
// block so that it ends at aEnd (one read of the tail). False when there is
// no tag, or its sizes do not fit the file.
bool qvApeTag_FindFooter(qvBlockCache& aCache, qvuint64 aEnd, qvApeTagFooter& aFooter);

// Reads the items of the tag aFooter found: title, artist, album, genre,
// year, track and disc numbers and the front cover's location (absolute).
// Item sizes are checked against the tag; a damaged item ends the walk and
// keeps what came before it.
void qvApeTag_ReadItems(qvBlockCache& aCache, const qvApeTagFooter& aFooter, qvID3Tags& aTags);

// Both: true when a tag was found.
bool qvApeTag_Read(qvBlockCache& aCache, qvuint64 aEnd, qvID3Tags& aTags);
